// The first track: a gravel rally stage round the map through the six
// checkpoint areas, with an asphalt start straight, a ford, a farm inside the
// loop, run-off sand and tyre walls outside the corners, and forest round it.
//
// The road is laid on the corners of the cells: a cell corner is road when it
// lies within 0.75 cells of the centre line, and each cell takes the road
// tile that matches its four corners (full, edge, one corner, three corners).
// The tiles' edges meet at the cell corners or edge midpoints, so neighbouring
// road tiles always join.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assets/art.h"
#include "game/ground.h"

namespace qv::assets {
namespace {

// Corners of the centre line, as car cells, in driving order from the start.
constexpr Waypoint kCentreLine[] = {{40, 7},  {55, 7},  {58, 10}, {58, 18}, {53, 23}, {53, 28},
                                    {58, 33}, {58, 43}, {55, 46}, {36, 46}, {32, 50}, {32, 55},
                                    {29, 58}, {26, 58}, {22, 54}, {18, 54}, {14, 58}, {10, 58},
                                    {7, 55},  {7, 44},  {13, 38}, {13, 30}, {7, 24},  {7, 7},
                                    {12, 7},  {16, 11}, {22, 11}, {26, 7},  {40, 7}};
constexpr int kCorners = sizeof(kCentreLine) / sizeof(kCentreLine[0]);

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

double segmentDistance(double px, double py, Waypoint a, Waypoint b, bool* diagonal) {
  const double ax = a.x, ay = a.y, dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double qx = ax + t * dx - px, qy = ay + t * dy - py;
  if (diagonal) *diagonal = dx != 0 && dy != 0;
  return std::sqrt(qx * qx + qy * qy);
}

// Distance of a point (in car-cell coordinates) from the centre line.
double lineDistance(double px, double py, bool* onDiagonal) {
  double best = 1e9;
  for (int i = 0; i + 1 < kCorners; ++i) {
    bool diagonal = false;
    const double d = segmentDistance(px, py, kCentreLine[i], kCentreLine[i + 1], &diagonal);
    if (d < best) {
      best = d;
      if (onDiagonal) *onDiagonal = diagonal;
    }
  }
  return best;
}

struct Builder {
  Track t;
  // Road corners: corner (i, j) is the top-left corner of cell (i + 1, j + 1),
  // i, j 0..64; its car-cell position is (i + 0.5, j + 0.5).
  bool corner[65][65] = {};
  int band[65][65] = {};  // corner mask of each cell, 0 off the road

  void set(int x, int y, int kind, int rotation = 1) {
    if (x < 1 || y < 1 || x > 64 || y > 64) return;
    t.kind[x][y] = static_cast<std::uint8_t>(kind);
    t.rotation[x][y] = static_cast<std::uint8_t>(rotation);
  }
  int kind(int x, int y) const { return t.kind[x][y]; }
  bool onRoad(int x, int y) const {
    return x >= 1 && y >= 1 && x <= 64 && y <= 64 && band[x][y] != 0;
  }
  // Chebyshev distance in cells from the road band (0 on it), up to `limit`.
  int roadDistance(int x, int y, int limit) const {
    for (int d = 0; d <= limit; ++d)
      for (int dy = -d; dy <= d; ++dy)
        for (int dx = -d; dx <= d; ++dx)
          if ((std::abs(dx) == d || std::abs(dy) == d) && onRoad(x + dx, y + dy)) return d;
    return limit + 1;
  }

  void layRoad() {
    for (int j = 0; j <= 64; ++j)
      for (int i = 0; i <= 64; ++i) corner[i][j] = lineDistance(i + 0.5, j + 0.5, nullptr) <= 0.75;
    // A cell with two opposite road corners only would have no tile: widen it.
    for (bool changed = true; changed;) {
      changed = false;
      for (int y = 1; y <= 64; ++y)
        for (int x = 1; x <= 64; ++x) {
          const int m = mask(x, y);
          if (m == 5 || m == 10) {
            corner[x][y - 1] = corner[x - 1][y] = true;  // fill top-right and bottom-left
            changed = true;
          }
        }
    }
    for (int y = 1; y <= 64; ++y)
      for (int x = 1; x <= 64; ++x) {
        const int m = mask(x, y);
        band[x][y] = m;
        if (m == 0) continue;
        bool diagonal = false;
        lineDistance(x, y, &diagonal);
        const int bits = __builtin_popcount(static_cast<unsigned>(m));
        if (bits == 4) {
          // Ruts run along the road, so only where it runs straight up or across.
          const int r = art::roll(x, y, 7, 10);
          const int k = r < 6 || (diagonal && r < 9) ? kGravel : r < 9 ? kRuts : kPotholes;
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
  // Whether the road through a full cell runs left-right (its ruts turned a quarter).
  bool runsAcross(int x, int y) const {
    double best = 1e9;
    bool across = false;
    for (int i = 0; i + 1 < kCorners; ++i) {
      const double d = segmentDistance(x, y, kCentreLine[i], kCentreLine[i + 1], nullptr);
      if (d < best) {
        best = d;
        across = std::abs(kCentreLine[i + 1].x - kCentreLine[i].x) >
                 std::abs(kCentreLine[i + 1].y - kCentreLine[i].y);
      }
    }
    return across;
  }

  // The start straight on row 7: asphalt down the middle between gravel
  // shoulders, the start/finish line ahead of the start place, concrete walls.
  void layStartStraight() {
    set(29, 7, kToAsphalt, 2);  // asphalt on the right half
    set(47, 7, kToAsphalt, 4);
    for (int x = 30; x <= 46; ++x) set(x, 7, x % 2 == 0 ? kMarking : kAsphalt, 2);
    for (int x = 39; x <= 41; ++x) set(x, 7, kAsphalt);
    set(42, 7, kStartLine, 2);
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

  // Run-off at the outside of the main bends: sand next to the road, and at
  // the fast ones a tyre wall behind it. A bend runs from centre-line corner
  // `first` to corner `last`; its outside is away from the way it turns.
  void layRunOff() {
    struct Bend {
      int first, last;
      bool tyres;
    };
    constexpr Bend bends[] = {{1, 2, true},   {7, 8, true},   {9, 10, false}, {11, 12, false},
                              {17, 18, true}, {23, 23, true}, {3, 3, false},  {13, 13, false}};
    for (const Bend& bend : bends) {
      const Waypoint a = kCentreLine[bend.first - 1], v1 = kCentreLine[bend.first],
                     v2 = kCentreLine[bend.last], b = kCentreLine[bend.last + 1];
      const double inx = v1.x - a.x, iny = v1.y - a.y, outx = b.x - v2.x, outy = b.y - v2.y;
      const double li = std::hypot(inx, iny), lo = std::hypot(outx, outy);
      double ox = inx / li - outx / lo, oy = iny / li - outy / lo;  // toward the outside
      const double ol = std::hypot(ox, oy);
      ox /= ol;
      oy /= ol;
      const double mx = (v1.x + v2.x) / 2.0, my = (v1.y + v2.y) / 2.0;
      for (int y = static_cast<int>(my) - 6; y <= static_cast<int>(my) + 6; ++y)
        for (int x = static_cast<int>(mx) - 6; x <= static_cast<int>(mx) + 6; ++x) {
          if (x < 1 || y < 1 || x > 64 || y > 64 || onRoad(x, y)) continue;
          const double rx = x - mx, ry = y - my;
          const double along = rx * ox + ry * oy, across = std::abs(rx * oy - ry * ox);
          if (along < 1.0 || across > 3.5 + along * 0.5) continue;
          const int d = roadDistance(x, y, 3);
          if (d == 1 && kind(x, y) == kGrass) set(x, y, kSand, 1 + art::roll(x, y, 3, 4));
          if (d == 2 && bend.tyres && kind(x, y) == kGrass)
            set(x, y, kTyres, 1 + art::roll(x, y, 4, 4));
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
    bool track[65][65] = {};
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
    for (int y = 2; y <= 63; ++y)
      for (int x = 2; x <= 63; ++x) {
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
    for (int y = 1; y <= 64; ++y)
      for (int x = 1; x <= 64; ++x) {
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

}  // namespace

bool isWallKind(int kind) {
  return game::isWallKind(static_cast<std::int16_t>(kind));
}

bool isRoadKind(int kind) {
  const auto k = static_cast<std::int16_t>(kind);
  return kind >= 1 && kind <= 30 && !game::isWallKind(k) && !game::isRoughKind(k);
}

Track rallyTrack() {
  Builder b;
  for (int y = 1; y <= 64; ++y)
    for (int x = 1; x <= 64; ++x) b.set(x, y, kGrass);
  b.layRoad();
  b.layStartStraight();
  b.layWater();
  b.layRunOff();
  b.layFarm();
  b.layScenery();
  // Start: car on (40, 7) facing right; the level holds the view's top-left cell.
  b.t.startColumn = 40 - game::kCarCellOffsetX;
  b.t.startRow = 7 - game::kCarCellOffsetY;
  b.t.startHeading = 64;
  return b.t;
}

std::vector<Waypoint> trackWaypoints() {
  std::vector<Waypoint> out;
  for (int i = 0; i + 1 < kCorners; ++i) {
    const Waypoint a = kCentreLine[i], b = kCentreLine[i + 1];
    const int sx = (b.x > a.x) - (b.x < a.x), sy = (b.y > a.y) - (b.y < a.y);
    for (Waypoint p = a; p.x != b.x || p.y != b.y; p.x += sx, p.y += sy) out.push_back(p);
  }
  return out;  // the last centre-line corner is the start again: the loop closes there
}

}  // namespace qv::assets
