// The shipped tracks, each a road round the map through the six checkpoint
// areas with its lap line in the sixth, and the scenery that gives it its
// character. The first is a gravel rally stage with an asphalt straight, a
// ford, a farm inside the loop, run-off sand and tyre walls outside the
// corners, and forest round it.
//
// Every road is laid on the corners of the cells: a cell corner is road when it
// lies within 0.75 cells of the centre line, and each cell takes the road
// tile that matches its four corners (full, edge, one corner, three corners).
// The tiles' edges meet at the cell corners or edge midpoints, so neighbouring
// road tiles always join.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <span>

#include "assets/art.h"
#include "rules/checkpoints.h"
#include "rules/ground.h"
#include "rules/map.h"

namespace qv::assets {
namespace {

// Corners of the first track's centre line, as car cells, in driving order
// from its top straight; the last is the first again.
constexpr Waypoint kRallyLine[] = {{40, 7},  {55, 7},  {58, 10}, {58, 18}, {53, 23}, {53, 28},
                                   {58, 33}, {58, 43}, {55, 46}, {36, 46}, {32, 50}, {32, 55},
                                   {29, 58}, {26, 58}, {22, 54}, {18, 54}, {14, 58}, {10, 58},
                                   {7, 55},  {7, 44},  {13, 38}, {13, 30}, {7, 24},  {7, 7},
                                   {12, 7},  {16, 11}, {22, 11}, {26, 7},  {40, 7}};

// Kinds by what they show.
enum Kind : std::uint8_t {
  kGrass = 1,
  kAsphalt = 2,
  kMud = 3,
  kFord = 4,
  kTyres = 5,
  kConcrete = 6,
  kGravel = 7,
  kEdge = 8,
  kRoundOuter = 9,
  kRoundInner = 10,
  kForest = 11,
  kRocks = 12,
  kCutOuter = 13,
  kCutInner = 14,
  kRuts = 15,
  kPotholes = 16,
  kRoof = 17,
  kBales = 18,
  kToAsphalt = 19,
  kTrackCross = 20,
  kTrackStraight = 21,
  kTrackBend = 22,
  kLake = 23,
  kRiver = 24,
  kBushes = 25,
  kTrackTee = 26,
  kSand = 27,
  kMeadow = 28,
  kStartLine = 29,
  kMarking = 30,
};

// Corner bits of a cell: top-left 1, top-right 2, bottom-right 4, bottom-left 8,
// clockwise, so a clockwise quarter turn shifts the bits left by one.
int turnCorners(int mask, int quarterTurns) {
  for (int i = 0; i < quarterTurns; ++i) mask = ((mask << 1) | (mask >> 3)) & 15;
  return mask;
}
// The rotation 1..4 that turns `canonical` into `mask`, or 0.
int rotationFor(int canonical, int mask) {
  for (int r = 0; r < 4; ++r)
    if (turnCorners(canonical, r) == mask) return r + 1;
  return 0;
}

double segmentDistance(double px, double py, Waypoint a, Waypoint b) {
  const double ax = a.x, ay = a.y, dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

using Line = std::span<const Waypoint>;

// The segment of the line nearest a point (in car-cell coordinates), the
// first of equally near ones: its start corner's index and the distance.
struct Nearest {
  std::size_t segment = 0;
  double distance = 1e9;
  // The segment's run across and down, in cells.
  int across(Line line) const { return std::abs(line[segment + 1].x - line[segment].x); }
  int down(Line line) const { return std::abs(line[segment + 1].y - line[segment].y); }
};
Nearest nearestSegment(Line line, double px, double py) {
  Nearest n;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double d = segmentDistance(px, py, line[i], line[i + 1]);
    if (d < n.distance) n = {i, d};
  }
  return n;
}

// Distance of a point from the centre line, and whether its nearest segment
// runs diagonally.
double lineDistance(Line line, double px, double py, bool* onDiagonal) {
  const Nearest n = nearestSegment(line, px, py);
  if (onDiagonal) *onDiagonal = n.across(line) != 0 && n.down(line) != 0;
  return n.distance;
}

// Whether the line runs more across than up and down at the segment nearest (x, y).
bool runsAcrossLine(Line line, int x, int y) {
  const Nearest n = nearestSegment(line, x, y);
  return n.across(line) > n.down(line);
}

struct Builder {
  explicit Builder(Line centre) : line(centre) {
    for (int y = 1; y <= rules::kMapCells; ++y)
      for (int x = 1; x <= rules::kMapCells; ++x) set(x, y, kGrass);
  }

  Line line;
  Track t;
  // Road corners: corner (i, j) is the top-left corner of cell (i + 1, j + 1),
  // i, j 0..64; its car-cell position is (i + 0.5, j + 0.5).
  bool corner[rules::kMapCells + 1][rules::kMapCells + 1] = {};
  int band[rules::kMapCells + 1][rules::kMapCells + 1] =
      {};  // corner mask of each cell, 0 off the road

  void set(int x, int y, int kind, int rotation = 1) {
    if (x < 1 || y < 1 || x > rules::kMapCells || y > rules::kMapCells) return;
    t.kind[x][y] = static_cast<std::uint8_t>(kind);
    t.rotation[x][y] = static_cast<std::uint8_t>(rotation);
  }
  int kind(int x, int y) const { return t.kind[x][y]; }
  bool onRoad(int x, int y) const {
    return x >= 1 && y >= 1 && x <= rules::kMapCells && y <= rules::kMapCells && band[x][y] != 0;
  }
  // Chebyshev distance in cells from the road band (0 on it), up to `limit`.
  int roadDistance(int x, int y, int limit) const {
    for (int d = 0; d <= limit; ++d)
      for (int dy = -d; dy <= d; ++dy)
        for (int dx = -d; dx <= d; ++dx)
          if ((std::abs(dx) == d || std::abs(dy) == d) && onRoad(x + dx, y + dy)) return d;
    return limit + 1;
  }

  // The road band: every cell with a corner within 0.75 cells of the centre
  // line, no cell with only two opposite road corners.
  void layBand() {
    for (int j = 0; j <= rules::kMapCells; ++j)
      for (int i = 0; i <= rules::kMapCells; ++i)
        corner[i][j] = lineDistance(line, i + 0.5, j + 0.5, nullptr) <= 0.75;
    // A cell with two opposite road corners only would have no tile: widen it.
    for (bool changed = true; changed;) {
      changed = false;
      for (int y = 1; y <= rules::kMapCells; ++y)
        for (int x = 1; x <= rules::kMapCells; ++x) {
          const int m = mask(x, y);
          if (m == 5 || m == 10) {
            corner[x][y - 1] = corner[x - 1][y] = true;  // fill top-right and bottom-left
            changed = true;
          }
        }
    }
    for (int y = 1; y <= rules::kMapCells; ++y)
      for (int x = 1; x <= rules::kMapCells; ++x) band[x][y] = mask(x, y);
  }

  // A gravel road on the band: full cells of gravel, `ruts` and `potholes` of
  // every 10 with ruts and potholes by the cell's roll; at its sides the edge,
  // outer and inner pieces onto grass, or with `verges` false full cells too.
  void layGravel(int ruts = 3, int potholes = 1, bool verges = true) {
    layBand();
    for (int y = 1; y <= rules::kMapCells; ++y)
      for (int x = 1; x <= rules::kMapCells; ++x) {
        const int m = band[x][y];
        if (m == 0) continue;
        bool diagonal = false;
        lineDistance(line, x, y, &diagonal);
        const int bits = verges ? __builtin_popcount(static_cast<unsigned>(m)) : 4;
        if (bits == 4) {
          // Ruts run along the road, so only where it runs straight up or across.
          const int r = art::roll(x, y, 7, 10);
          const int plain = 10 - ruts - potholes;
          const int k = r < plain || (diagonal && r < 10 - potholes) ? kGravel
                        : r < 10 - potholes                          ? kRuts
                                                                     : kPotholes;
          set(x, y, k, runsAcross(x, y) ? 2 : 1);
        } else if (bits == 2) {
          set(x, y, kEdge, rotationFor(12, m));
        } else if (bits == 1) {
          set(x, y, diagonal ? kCutOuter : kRoundOuter, rotationFor(8, m));
        } else {
          set(x, y, diagonal ? kCutInner : kRoundInner, rotationFor(13, m));
        }
      }
  }
  int mask(int x, int y) const {
    return (corner[x - 1][y - 1] ? 1 : 0) | (corner[x][y - 1] ? 2 : 0) | (corner[x][y] ? 4 : 0) |
           (corner[x - 1][y] ? 8 : 0);
  }
  // Whether the centre line's segment nearest (x, y) runs straight across or
  // up and down for at least `length` cells.
  bool besideAStraight(int x, int y, int length) const {
    const Nearest n = nearestSegment(line, x, y);
    const int across = n.across(line), down = n.down(line);
    return (across == 0 || down == 0) && across + down >= length;
  }

  // Whether the road through a full cell runs left-right (its ruts turned a quarter).
  bool runsAcross(int x, int y) const { return runsAcrossLine(line, x, y); }

  // An asphalt road on the band: asphalt has no edge pieces, so every band
  // cell is full asphalt, with the centre dashes down the straights.
  void layAsphalt() {
    layBand();
    for (int y = 1; y <= rules::kMapCells; ++y)
      for (int x = 1; x <= rules::kMapCells; ++x)
        if (band[x][y] != 0) set(x, y, kAsphalt, 1 + art::roll(x, y, 16, 4));
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const Waypoint a = line[i], b = line[i + 1];
      if (a.x != b.x && a.y != b.y) continue;
      const int sx = (b.x > a.x) - (b.x < a.x), sy = (b.y > a.y) - (b.y < a.y);
      int n = 0;
      for (Waypoint p = a; p.x != b.x || p.y != b.y; p.x += sx, p.y += sy, ++n)
        if (n >= 2 && n % 2 == 0 && std::abs(p.x - b.x) + std::abs(p.y - b.y) > 2)
          set(p.x, p.y, kMarking, sx != 0 ? 2 : 1);
    }
  }

  // The lap line where the game counts the laps: the road comes up column 7
  // into the sixth checkpoint area, whose first row it meets is row 8. On
  // gravel it is led in by two cells of asphalt.
  void layLapLine(bool onGravel) {
    set(7, 8, kStartLine, 1);
    if (onGravel) {
      set(7, 9, kAsphalt);
      set(7, 10, kToAsphalt, 1);  // asphalt on the upper half
    }
  }

  // The car just past the lap line, round the corner at (7, 7), facing right
  // along the road toward the first checkpoint.
  void startPastTheLapLine() {
    t.startColumn = 8 - rules::kCarCellOffsetX;
    t.startRow = 7 - rules::kCarCellOffsetY;
    t.startHeading = 64;
  }

  // The lap line, the walls round the map (`wallKind` of x, y), the start:
  // the track as shipped.
  template <typename WallKind>
  Track finish(bool onGravel, WallKind wallKind) {
    layLapLine(onGravel);
    closeWithWalls(wallKind);
    startPastTheLapLine();
    return t;
  }

  // Walls on every cell the car cannot reach (outside the car cells the view
  // allows), so the car meets a wall before the map's edge.
  template <typename WallKind>
  void closeWithWalls(WallKind wallKind) {
    for (int y = 1; y <= rules::kMapCells; ++y)
      for (int x = 1; x <= rules::kMapCells; ++x) {
        const bool outside = x <= rules::kCarCellOffsetX || y <= rules::kCarCellOffsetY ||
                             x > rules::kMaxViewCellX + rules::kCarCellOffsetX ||
                             y > rules::kMaxViewCellY + rules::kCarCellOffsetY;
        if (outside && !isWallKind(kind(x, y)))
          set(x, y, wallKind(x, y), 1 + art::roll(x, y, 17, 4));
      }
  }

  // A river three cells wide along `course`: a ford where the road crosses.
  void layRiver(Line course) {
    for (int y = 1; y <= rules::kMapCells; ++y)
      for (int x = 1; x <= rules::kMapCells; ++x) {
        if (lineDistance(course, x, y, nullptr) > 1.2) continue;
        if (onRoad(x, y))
          set(x, y, kFord);
        else
          set(x, y, kRiver, runsAcrossLine(course, x, y) ? 2 : 1);
      }
  }

  // Scenery on the grass left, by distance from the road and a noise field:
  // `pick` gives the kind (kGrass to leave it) of cell (x, y) at road
  // distance d (up to 4) with noise n 0..255.
  template <typename Pick>
  void layGround(std::uint32_t seed, Pick pick) {
    for (int y = 1; y <= rules::kMapCells; ++y)
      for (int x = 1; x <= rules::kMapCells; ++x) {
        if (kind(x, y) != kGrass) continue;
        const int d = roadDistance(x, y, 4);
        const int n = art::smoothNoise(x * 8, y * 8, 40, 64, seed);
        const int k = pick(x, y, d, n);
        if (k != kGrass) set(x, y, k, 1 + art::roll(x, y, seed + 1, 4));
      }
  }

  // ---- the first track's own pieces ----

  // The top straight on row 7: asphalt down the middle between gravel
  // shoulders, concrete walls.
  void layTopStraight() {
    set(29, 7, kToAsphalt, 2);  // asphalt on the right half
    set(47, 7, kToAsphalt, 4);
    for (int x = 30; x <= 46; ++x) set(x, 7, x % 2 == 0 ? kMarking : kAsphalt, 2);
    for (int x = 39; x <= 41; ++x) set(x, 7, kAsphalt);
    for (int x = 31; x <= 45; ++x) {
      set(x, 5, kConcrete, 2);
      set(x, 9, kConcrete, 2);
    }
  }

  // A stream from the map's left edge through a ford into the lake.
  void layWater() {
    for (int y = 45; y <= 51; ++y)
      for (int x = 17; x <= 23; ++x)
        if (!((y == 45 || y == 51) && (x == 17 || x == 23))) set(x, y, kLake);
    // The stream is three cells wide, so the splash through it is long
    // enough to wash some of the mud off.
    for (int y = 48; y <= 50; ++y)
      for (int x = 1; x <= 16; ++x)
        if (onRoad(x, y))
          set(x, y, kFord);
        else
          set(x, y, kRiver, 2);
  }

  // Run-off at the outside of bends: `inner` next to the road, and at the
  // fast ones `outer` behind it. A bend runs from centre-line corner `first`
  // to corner `last`; its outside is away from the way it turns.
  struct Bend {
    int first, last;
    bool outer;
  };
  void layRunOff(std::span<const Bend> bends, int inner = kSand, int outer = kTyres) {
    const int n = static_cast<int>(line.size()) - 1;  // the last corner is the first again
    const auto cornerAt = [&](int i) { return line[static_cast<std::size_t>((i % n + n) % n)]; };
    for (const Bend& bend : bends) {
      const Waypoint a = cornerAt(bend.first - 1), v1 = cornerAt(bend.first),
                     v2 = cornerAt(bend.last), b = cornerAt(bend.last + 1);
      const double inx = v1.x - a.x, iny = v1.y - a.y, outx = b.x - v2.x, outy = b.y - v2.y;
      const double li = std::hypot(inx, iny), lo = std::hypot(outx, outy);
      double ox = inx / li - outx / lo, oy = iny / li - outy / lo;  // toward the outside
      const double ol = std::hypot(ox, oy);
      ox /= ol;
      oy /= ol;
      const double mx = (v1.x + v2.x) / 2.0, my = (v1.y + v2.y) / 2.0;
      for (int y = static_cast<int>(my) - 6; y <= static_cast<int>(my) + 6; ++y)
        for (int x = static_cast<int>(mx) - 6; x <= static_cast<int>(mx) + 6; ++x) {
          if (x < 1 || y < 1 || x > rules::kMapCells || y > rules::kMapCells || onRoad(x, y))
            continue;
          const double rx = x - mx, ry = y - my;
          const double along = rx * ox + ry * oy, across = std::abs(rx * oy - ry * ox);
          if (along < 1.0 || across > 3.5 + along * 0.5) continue;
          const int d = roadDistance(x, y, 3);
          if (d == 1 && kind(x, y) == kGrass) set(x, y, inner, 1 + art::roll(x, y, 3, 4));
          if (d == 2 && bend.outer && kind(x, y) == kGrass)
            set(x, y, outer, 1 + art::roll(x, y, 4, 4));
        }
    }
  }

  // The farm inside the loop: buildings, straw bales, tracks between them,
  // a muddy yard and meadows.
  void layFarm() {
    const Waypoint roofs[] = {{34, 17}, {35, 17}, {36, 17}, {42, 21}, {42, 22},
                              {28, 31}, {29, 31}, {44, 37}, {45, 37}};
    for (auto p : roofs) set(p.x, p.y, kRoof, 1 + art::roll(p.x, p.y, 5, 2) * 2);
    const Waypoint bales[] = {{38, 16}, {39, 16}, {38, 17}, {46, 30},
                              {47, 30}, {46, 31}, {25, 24}, {26, 24}};
    for (auto p : bales) set(p.x, p.y, kBales, 1 + art::roll(p.x, p.y, 6, 2));
    // Tracks: cells joined to their track neighbours and to buildings.
    bool track[rules::kMapCells + 1][rules::kMapCells + 1] = {};
    auto run = [&](int x1, int y1, int x2, int y2) {
      for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) track[x][y] = true;
    };
    run(35, 18, 35, 34);  // north-south from the row of buildings
    run(28, 26, 41, 26);  // east-west through the crossing
    run(41, 22, 41, 25);  // up to the barn
    run(28, 27, 28, 30);  // down to the shed
    run(36, 34, 44, 34);  // east along to the far barn
    run(44, 35, 44, 36);
    run(29, 30, 34, 30);  // west to the shed
    auto joins = [&](int x, int y) { return track[x][y] || t.kind[x][y] == kRoof; };
    for (int y = 2; y <= rules::kMapCells - 1; ++y)
      for (int x = 2; x <= rules::kMapCells - 1; ++x) {
        if (!track[x][y]) continue;
        const bool n = joins(x, y - 1), e = joins(x + 1, y), s = joins(x, y + 1),
                   w = joins(x - 1, y);
        // Track bits in the order north 1, east 2, south 4, west 8 (clockwise).
        const int m = (n ? 1 : 0) | (e ? 2 : 0) | (s ? 4 : 0) | (w ? 8 : 0);
        const int c = __builtin_popcount(static_cast<unsigned>(m));
        if (c == 4)
          set(x, y, kTrackCross);
        else if (c == 3)
          set(x, y, kTrackTee, rotationFor(7, m));  // north, east, south
        else if (m == 5 || m == 10 || c < 2)
          set(x, y, kTrackStraight, (m & 10) && !(m & 5) ? 2 : 1);
        else
          set(x, y, kTrackBend, rotationFor(12, m));  // south and west
      }
    // The yard round the crossing is churned to mud.
    for (int y = 24; y <= 28; ++y)
      for (int x = 33; x <= 37; ++x)
        if (kind(x, y) == kGrass && art::roll(x, y, 8, 3) != 0) set(x, y, kMud);
  }

  void layScenery() {
    for (int y = 1; y <= rules::kMapCells; ++y)
      for (int x = 1; x <= rules::kMapCells; ++x) {
        if (kind(x, y) != kGrass) continue;
        const int d = roadDistance(x, y, 4);
        const bool border = x <= 3 || y <= 2 || x >= 62 || y >= 62;
        const int n = art::smoothNoise(x * 8, y * 8, 40, 64, 11);
        if (d >= 3 && (border || n > 170)) {
          set(x, y, kForest, 1 + art::roll(x, y, 9, 4));
        } else if (d >= 2 && n < 60) {
          set(x, y, kMeadow, 1 + art::roll(x, y, 10, 4));
        } else if (d >= 2 && art::roll(x, y, 12, 14) == 0) {
          set(x, y, kRocks, 1 + art::roll(x, y, 13, 4));
        } else if (d >= 2 && art::roll(x, y, 14, 6) == 0) {
          set(x, y, kBushes, 1 + art::roll(x, y, 15, 4));
        }
      }
    // A muddy patch beside the road before the stream, and a second by the lake.
    set(9, 53, kMud);
    set(9, 52, kMud);
    set(24, 50, kMud);
  }
};

// ---- the tracks ----

// The first track: the rally stage round the farm.
Track buildRally() {
  Builder b(kRallyLine);
  b.layGravel();
  b.layTopStraight();
  b.layWater();
  constexpr Builder::Bend bends[] = {{1, 2, true},    {7, 8, true},   {9, 10, false},
                                     {11, 12, false}, {17, 18, true}, {23, 23, true},
                                     {3, 3, false},   {13, 13, false}};
  b.layRunOff(bends);
  b.layFarm();
  b.layScenery();
  return b.finish(true, [](int, int) { return kForest; });
}

// A fast tarmac circuit: wide asphalt with centre dashes, a chicane on the
// start straight and an infield loop, sand and tyre walls outside the bends,
// red and white concrete barriers along the straights, grandstands.
constexpr Waypoint kCircuitLine[] = {
    {8, 7},   {20, 7},  {23, 10}, {27, 10}, {30, 7},  {54, 7},  {58, 11}, {58, 18}, {55, 21},
    {47, 21}, {44, 24}, {44, 27}, {47, 30}, {55, 30}, {58, 33}, {58, 42}, {54, 46}, {36, 46},
    {32, 50}, {32, 55}, {29, 58}, {10, 58}, {7, 55},  {7, 50},  {12, 45}, {20, 45}, {24, 41},
    {24, 32}, {20, 28}, {10, 28}, {7, 25},  {7, 7},   {8, 7}};

Track buildCircuit() {
  Builder b(kCircuitLine);
  b.layAsphalt();
  // Every corner of the line is a bend with sand and tyres outside it.
  std::vector<Builder::Bend> bends;
  for (int i = 1; i + 1 < static_cast<int>(std::size(kCircuitLine)); ++i)
    bends.push_back({i, i, true});
  b.layRunOff(bends);
  // Barriers two cells off the long straights where no run-off lies.
  b.layGround(21, [&](int x, int y, int d, int n) {
    if (d == 2 && b.besideAStraight(x, y, 8)) return int{kConcrete};
    if (d >= 3 && n > 190) return int{kForest};
    if (d >= 2 && n < 50) return int{kMeadow};
    if (d >= 2 && art::roll(x, y, 22, 12) == 0) return int{kBushes};
    return int{kGrass};
  });
  // The barriers' stripes run along the road.
  for (int y = 1; y <= rules::kMapCells; ++y)
    for (int x = 1; x <= rules::kMapCells; ++x)
      if (b.kind(x, y) == kConcrete) b.set(x, y, kConcrete, b.runsAcross(x, y) ? 2 : 1);
  // Grandstands inside the start straight and the far straight.
  for (int x = 34; x <= 46; ++x) b.set(x, 11, kRoof, 1);
  for (int x = 12; x <= 22; ++x) b.set(x, 54, kRoof, 3);
  return b.finish(false, [](int, int) { return kForest; });
}

// A narrow forest stage: a twisting gravel road with ruts, bushes beside it
// and the trees close on both sides, clearings of meadow here and there.
constexpr Waypoint kForestLine[] = {
    {8, 7},   {13, 7},  {16, 10}, {19, 10}, {22, 7},  {30, 7},  {33, 10}, {37, 10}, {40, 7},
    {54, 7},  {58, 11}, {58, 15}, {53, 20}, {53, 26}, {58, 31}, {58, 42}, {54, 46}, {36, 46},
    {32, 50}, {32, 55}, {28, 59}, {24, 59}, {20, 55}, {16, 55}, {13, 58}, {10, 58}, {7, 55},
    {7, 47},  {14, 40}, {14, 33}, {8, 27},  {8, 22},  {13, 17}, {7, 12},  {7, 7},   {8, 7}};

Track buildForest() {
  Builder b(kForestLine);
  b.layGravel(5, 1);
  b.layGround(31, [](int x, int y, int d, int n) {
    if (d >= 3 && n < 40) return int{kMeadow};  // a clearing
    if (d >= 2) return int{art::roll(x, y, 32, 9) == 0 ? kRocks : kForest};
    if (d == 1 && art::roll(x, y, 33, 3) != 0) return int{kBushes};
    return int{kGrass};
  });
  return b.finish(true, [](int, int) { return kForest; });
}

// Farm and river: a gravel road through fields and farmyards, across the
// river at two fords, one on either side of the map.
constexpr Waypoint kRiverLine[] = {{8, 7},   {22, 7},  {26, 11}, {32, 11}, {36, 7},  {54, 7},
                                   {58, 11}, {58, 22}, {54, 26}, {54, 34}, {58, 38}, {58, 42},
                                   {54, 46}, {36, 46}, {32, 50}, {32, 55}, {29, 58}, {10, 58},
                                   {7, 55},  {7, 7},   {8, 7}};
constexpr Waypoint kRiverCourse[] = {{1, 31}, {20, 31}, {30, 35}, {44, 33}, {rules::kMapCells, 31}};

Track buildRiver() {
  Builder b(kRiverLine);
  b.layGravel(4, 1);
  b.layRiver(kRiverCourse);
  // Fields in strips, farmyards with barns, bales and muddy ground.
  const Waypoint roofs[] = {{20, 18}, {21, 18}, {22, 18}, {40, 20}, {40, 21},
                            {18, 42}, {19, 42}, {44, 40}, {45, 40}, {46, 40}};
  for (auto p : roofs) b.set(p.x, p.y, kRoof, 1 + art::roll(p.x, p.y, 41, 2) * 2);
  const Waypoint bales[] = {{24, 20}, {25, 20}, {42, 24}, {42, 25}, {22, 44}, {48, 42}};
  for (auto p : bales) b.set(p.x, p.y, kBales, 1 + art::roll(p.x, p.y, 42, 2));
  for (int x = 14; x <= 46; ++x) b.set(x, 16, x == 30 ? kTrackCross : kTrackStraight, 2);
  for (int y = 17; y <= 27; ++y) b.set(30, y, kTrackStraight, 1);
  b.set(30, 28, kTrackBend, 1);
  for (int x = 14; x <= 44; ++x)
    if (b.kind(x, 40) == kGrass) b.set(x, 40, kTrackStraight, 2);
  b.set(30, 40, kTrackTee, 4);
  for (int y = 37; y <= 39; ++y) b.set(30, y, kTrackStraight, 1);
  b.layGround(43, [](int x, int y, int d, int n) {
    if (d >= 2 && (x / 5 + y / 7) % 3 == 0) return int{kMeadow};
    if (d >= 2 && n > 180) return int{kMud};
    if (d >= 3 && n < 30) return int{kForest};
    if (d >= 2 && art::roll(x, y, 44, 10) == 0) return int{kBushes};
    return int{kGrass};
  });
  return b.finish(true, [](int, int y) { return (y >= 29 && y <= 33) ? kRiver : kForest; });
}

// Sand and rock: a potholed gravel road over open sand between boulders and
// rock outcrops, scrub here and there.
constexpr Waypoint kDesertLine[] = {
    {8, 7},   {18, 7},  {24, 13}, {32, 13}, {38, 7},  {54, 7},  {58, 11}, {58, 18}, {51, 25},
    {51, 31}, {58, 38}, {58, 42}, {54, 46}, {36, 46}, {32, 50}, {32, 55}, {28, 59}, {18, 59},
    {14, 55}, {10, 58}, {7, 55},  {7, 42},  {15, 34}, {15, 24}, {7, 16},  {7, 7},   {8, 7}};

Track buildDesert() {
  Builder b(kDesertLine);
  b.layGravel(1, 3, false);  // no grass verges on the sand
  b.layGround(51, [](int x, int y, int d, int n) {
    if (d >= 2 && n > 185) return int{kRocks};  // an outcrop
    if (d >= 2 && art::roll(x, y, 52, 11) == 0) return int{kRocks};
    if (d >= 1 && art::roll(x, y, 53, 9) == 0) return int{kBushes};
    return int{kSand};
  });
  return b.finish(true, [](int, int) { return kRocks; });
}

// The road's centre line as car cells one step apart, from the start cell
// round to the cell before it.
std::vector<Waypoint> waypointsOf(Line line, const Track& t) {
  std::vector<Waypoint> out;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Waypoint a = line[i], b = line[i + 1];
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int k = 0; k < steps; ++k) {
      // The nearest cell to the line, at most one step from the one before.
      const auto along = [&](int from, int to) {
        return from + static_cast<int>(std::lround(static_cast<double>((to - from) * k) / steps));
      };
      out.push_back({along(a.x, b.x), along(a.y, b.y)});
    }
  }
  const Waypoint start{t.startColumn + rules::kCarCellOffsetX, t.startRow + rules::kCarCellOffsetY};
  const auto at = std::find_if(out.begin(), out.end(),
                               [&](Waypoint p) { return p.x == start.x && p.y == start.y; });
  std::rotate(out.begin(), at == out.end() ? out.begin() : at, out.end());
  return out;
}

ShippedTrack shipped(const char* file, Track (*build)(), Line line) {
  ShippedTrack s{file, build(), {}};
  s.waypoints = waypointsOf(line, s.track);
  return s;
}

}  // namespace

bool isWallKind(int kind) {
  return rules::isWallKind(static_cast<std::int16_t>(kind));
}

bool isRoadKind(int kind) {
  const auto k = static_cast<std::int16_t>(kind);
  return rules::isTileKind(kind) && !rules::isWallKind(k) && !rules::isRoughKind(k);
}

const std::vector<ShippedTrack>& shippedTracks() {
  static const std::vector<ShippedTrack> tracks = {
      shipped("rally.lvl", buildRally, kRallyLine),
      shipped("circuit.lvl", buildCircuit, kCircuitLine),
      shipped("forest.lvl", buildForest, kForestLine),
      shipped("river.lvl", buildRiver, kRiverLine),
      shipped("desert.lvl", buildDesert, kDesertLine),
  };
  return tracks;
}

Track rallyTrack() {
  return shippedTracks().front().track;
}

std::vector<Waypoint> trackWaypoints() {
  return shippedTracks().front().waypoints;
}

}  // namespace qv::assets
