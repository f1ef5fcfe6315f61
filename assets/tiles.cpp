// The 30 tile pictures, 32 x 32 each, drawn for what each kind does on the
// track: rough ground, the ford, the gravel road set, asphalt and the walls.
// A picture is drawn in its unturned position; road pieces are laid out so
// that their edges meet at cell corners or edge midpoints in every rotation.
#include <cmath>

#include "assets/art.h"
#include "assets/painters.h"

namespace qv::assets {
namespace {

using art::hash;
using art::roll;
using art::smoothNoise;

// Paints one terrain picture at a time, choosing a palette shade for each pixel from seeded noise
// and simple geometry. paintTile picks the painter by kind number. Road pieces pass a signed
// distance through roadOrGrass, while farm tracks use the plain distance to a centre line; both
// take their colours from the shared grass and gravel textures. The painters work in layers,
// ground first and objects or overriding tests after, so the order of their steps decides what
// stays visible.
constexpr int N = kTileSize;

double centre(int v) {
  return v + 0.5;
}

std::uint8_t grass(int x, int y, std::uint32_t seed, int lift = 0) {
  // Integer division drops the fraction, so noise from 79 to 177 leaves the shade alone and 178
  // raises it by one. The roll then adds -1, 0 or 1 as fine grain.
  int s = 8 + lift + (smoothNoise(x, y, 8, 4, seed) - 128) / 50 + roll(x, y, seed + 1, 3) - 1;
  const int r = roll(x, y, seed + 2, 23);
  if (r == 0)
    s += 3;  // a lit blade
  else if (r == 1)
    s -= 3;  // a shadowed tuft
  return art::kGrass(s);
}

std::uint8_t gravel(int x, int y, std::uint32_t seed, int lift = 0) {
  // Works like grass but with coarser pebble accents. A negative lift darkens the whole texture,
  // which is how shoulders and ruts are made from the same function.
  int s = 8 + lift + (smoothNoise(x, y, 4, 8, seed) - 128) / 60 + roll(x, y, seed + 1, 3) - 1;
  const int r = roll(x, y, seed + 2, 17);
  if (r == 0)
    s += 4;  // a pale pebble
  else if (r == 1)
    s -= 4;
  else if (r == 2)
    s += 2;
  return art::kGravel(s);
}

std::uint8_t asphalt(int x, int y, std::uint32_t seed) {
  // The shade is 2 to 4, and about one pixel in 29 gets 2 more, so the result stays within 2 to 6.
  int s = 3 + roll(x, y, seed, 3) - 1;
  if (roll(x, y, seed + 1, 29) == 0) s += 2;
  return art::kAsphalt(s);
}

// Gravel against grass by a signed distance (pixels, > 0 on the road side):
// a darker shoulder of loose stones, a ragged verge, then grass.
std::uint8_t roadOrGrass(int x, int y, double inside, std::uint32_t seed) {
  // Shifts the distance by -1.2 to 1.2, which makes only pixels near the edge change band. At a
  // distance of -0.5 the extremes give -1.7, grass, and 0.7, shoulder gravel.
  const double jitter = (roll(x, y, seed + 5, 5) - 2) * 0.6;
  const double d = inside + jitter;
  // The tests run from grass inward and each relies on the earlier ones having returned. Grass
  // within 3 pixels of the edge is one shade darker. The seed offsets give grass, jitter and verge
  // seeds of their own, apart from the gravel's.
  if (d < -1.0) return grass(x, y, seed + 10, d > -3.0 ? -1 : 0);
  if (d < 0.5) return roll(x, y, seed + 6, 2) ? art::kGrass(5) : art::kGravel(5);
  if (d < 3.0) return gravel(x, y, seed, -2);
  return gravel(x, y, seed);
}

// Unturned road shapes: the signed distance of a pixel from the road's edge.
double edgeShape(int, int y) {
  // Row 15 gives -0.5 and row 16 gives 0.5, so the edge meets the left and right sides at their
  // midpoints.
  return centre(y) - 16.0;
}  // road on the lower half
double roundOuterShape(int x, int y) {  // quarter disc at bottom-left
  // The circle of radius 16 is centred on the bottom-left corner, so it crosses the left and
  // bottom sides at their midpoints, where edgeShape's edge also ends.
  return 16.0 - std::hypot(centre(x), N - centre(y));
}
double roundInnerShape(int x, int y) {  // all but a quarter disc at top-right
  return std::hypot(N - centre(x), centre(y)) - 16.0;
}
double cutOuterShape(int x, int y) {  // triangle at bottom-left
  // Dividing by the root of 2 turns the coordinate sum into a perpendicular distance, so the verge
  // is as wide as on straight pieces. Pixel (0, 31) gives (16 - 1) / 1.414, about 10.6.
  return (16.0 - centre(x) - (N - centre(y))) / std::sqrt(2.0);
}
double cutInnerShape(int x, int y) {  // all but a triangle at top-right
  return ((N - centre(x)) + centre(y) - 16.0) / std::sqrt(2.0);
}

// Shape receives whole pixel coordinates and adds the half pixel itself, unlike Dist in farmTrack,
// which is handed pixel centres.
template <class Shape>
void roadPiece(art::Canvas& c, Shape shape, std::uint32_t seed) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) c.set(x, y, roadOrGrass(x, y, shape(x, y), seed));
}

// A farm track on grass: two dirt ruts with a grass hump between, along the
// centre lines whose distance `dist` gives.
template <class Dist>
void farmTrack(art::Canvas& c, Dist dist, std::uint32_t seed) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const double d = dist(centre(x), centre(y)) + (roll(x, y, seed, 3) - 1) * 0.4;
      std::uint8_t col = grass(x, y, seed + 1);
      // The hump test must come second, because a distance under 1.6 also passes the 6.5 test.
      // What remains as dirt is the strip from 1.6 to 6.5 on either side of the line.
      if (d < 6.5) col = gravel(x, y, seed + 2, -3);
      if (d < 1.6) col = grass(x, y, seed + 3, 2);
      c.set(x, y, col);
    }
}
double vertical(double px, double) {
  return std::abs(px - 16.0);
}
double horizontal(double, double py) {
  return std::abs(py - 16.0);
}

void paintGrass(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) c.set(x, y, grass(x, y, 100));
}

void paintMud(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      // One noise value decides the layout: up to 160 is mud, 161 to 170 a dark rim, above 170 a
      // puddle. The grooves test the same limit, so they stop at the rim instead of crossing the
      // water.
      const int n = smoothNoise(x, y, 8, 4, 300);
      int s = 3 + (n - 128) / 45 + roll(x, y, 301, 3) - 1;
      std::uint8_t col = art::kMud(s);
      if (n > 170)
        col = roll(x, y, 302, 9) == 0 ? art::kSky(9)  // sky caught in a puddle
              : (x + y) % 3 == 0      ? art::kRock(1)
                                      : art::kMud(0);
      else if (n > 160)
        col = art::kMud(1);
      // Tyre grooves across the mud.
      if ((x == 9 || x == 10 || x == 21 || x == 22) && n <= 160 && roll(x, y, 303, 4) != 0)
        col = art::kMud(1);
      c.set(x, y, col);
    }
}

void paintFord(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const int n = smoothNoise(x, y, 4, 8, 400);
      int s = 8 + (n - 128) / 40;
      // Ripples running along the stream.
      if ((y + (x / 6) * 2 + roll(x / 6, y / 3, 401, 2)) % 7 == 0) s += 4;
      std::uint8_t col = art::kWater(s);
      if (n < 70) col = gravel(x, y, 402, -1);              // stones breaking the surface
      // Foam replaces the outer part of each stone, noise 63 to 69, so gravel shows only at 62 and
      // below. The splash test comes last and can land on stones too.
      if (n < 70 && n > 62) col = art::kWater(14);          // foam round them
      if (roll(x, y, 403, 37) == 0) col = art::kWater(15);  // splash
      c.set(x, y, col);
    }
}

void paintTyres(art::Canvas& c) {
  // Stacks of old tyres on trodden grass, every other one painted white.
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) c.set(x, y, grass(x, y, 500, -4));
  // Odd rows are shifted by half a tyre, and col starts at -1 so that they also have a tyre
  // centred on the left edge. Rows 0 and 4 match in offset and colour, so the pattern carries on
  // into a copy below.
  for (int row = 0; row < 5; ++row)
    for (int col = -1; col < 5; ++col) {
      const double cx = col * 8 + 4 + (row % 2) * 4, cy = row * 8;
      const bool white = (col + row) % 2 == 0;
      c.ellipse(cx + 1, cy + 1, 4.2, 4.2,
                [&](int, int, double, double) { return art::kRubber(0); });
      c.ellipse(cx, cy, 4.2, 4.2, [&](int, int, double u, double v) {
        const double r = std::sqrt(u * u + v * v);
        if (r < 0.42) return art::kMud(1);  // the hole, earth showing
        // u and v are negative toward the top-left, so that side is lit: u = v = -0.6 gives 3, and
        // a white tyre's rim there becomes grey 12.
        const int lit = static_cast<int>((-u - v) * 2.5);
        if (white) return r > 0.8 ? art::kGrey(9 + lit) : art::kGrey(12 + lit);
        return art::kRubber(4 + lit + (r > 0.8 ? -2 : 0));
      });
    }
}

void paintConcrete(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      std::uint8_t col = art::kGrey(9 + roll(x, y, 600, 3) - 1);
      if (y % 16 == 0) col = art::kGrey(5);  // joints between the blocks
      // The wall overwrites the joints, which therefore show only on the ground beside it. Within
      // it the edge columns overwrite the stripes, so the brighter red survives only in column 11.
      if (x >= 9 && x <= 22) {               // the raised wall with its warning stripes
        const bool red = ((x + y) / 5) % 2 == 0;
        col = red ? art::kRed(4 + (x < 12 ? 1 : 0)) : art::kWhite;
        if (x == 9 || x == 10) col = art::kGrey(13);
        if (x >= 21) col = art::kGrey(4);  // its shaded side
      }
      if (x == 23 || x == 24) col = art::kGrey(6);  // shadow on the ground
      c.set(x, y, col);
    }
}

void paintGravel(art::Canvas& c, int variant) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      // Uses the same seed as the gravel in paintToAsphalt, so both kinds share one texture.
      std::uint8_t col = gravel(x, y, 700);
      if (variant == 1) {  // ruts worn by cars, running along the road
        // Columns 10 and 21 mirror each other about the middle, so the ruts still line up after a
        // half turn. Each rut is three columns wide, with scattered flecks one column further out.
        const int d = std::min(std::abs(x - 10), std::abs(x - 21));
        if (d <= 1 && roll(x, y, 701, 5) != 0) col = art::kGravel(5 + roll(x, y, 702, 2));
        if (d == 2 && roll(x, y, 703, 3) == 0) col = art::kGravel(6);
      }
      c.set(x, y, col);
    }
  if (variant == 2) {  // potholes with muddy water
    const double holes[3][3] = {{9, 8, 4.2}, {22, 19, 5.0}, {11, 25, 3.0}};
    for (auto& h : holes)
      c.ellipse(h[0], h[1], h[2], h[2] * 0.8, [&](int x, int y, double u, double v) {
        // This r is the squared distance, so the 0.6 limit puts the rim beyond about 0.77 of the
        // radius.
        const double r = u * u + v * v;
        if (r > 0.6) return art::kGravel(4);
        return (v < -0.3 && u < -0.1) || roll(x, y, 704, 9) == 0 ? art::kWater(5) : art::kMud(2);
      });
  }
}

void paintToAsphalt(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      // The roll ignores y, so each column has one fixed edge at 15, 16 or 17. With 16, rows 0 to
      // 15 are asphalt, 16 and 17 the broken rim, and gravel starts at 18.
      const double edge = 16.0 + (roll(x, 0, 800, 3) - 1);
      if (y < edge - 0.5)
        c.set(x, y, asphalt(x, y, 801));
      else if (y < edge + 2)
        c.set(x, y, roll(x, y, 802, 2) ? art::kAsphalt(1) : art::kGravel(5));
      else
        c.set(x, y, gravel(x, y, 700));
    }
}

void paintAsphalt(art::Canvas& c, int variant) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      std::uint8_t col = asphalt(x, y, 900);
      // The dash fills 16 of the 32 rows, so repeated tiles show dashes and gaps of equal length.
      if (variant == 1 && x >= 15 && x <= 16 && y >= 4 && y < 20) col = art::kWhite;  // dash
      if (variant == 2 && y >= 12 && y < 20) {  // chequered start/finish line
        col = (((x / 4) + (y - 12) / 4) % 2 == 0) ? art::kWhite : art::kRubber(0);
      }
      if (variant == 2 && (y == 11 || y == 20)) col = art::kWhite;
      c.set(x, y, col);
    }
}

void paintForest(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) c.set(x, y, art::kLeaf(roll(x, y, 1100, 2)));
  for (int i = 0; i < 9; ++i) {
    // Centres range from -2 to 33, letting crowns run over the tile's edges. Later crowns cover
    // earlier ones, and the darkened rim keeps overlapping crowns apart.
    const double cx = roll(i, 0, 1101, 36) - 2, cy = roll(i, 1, 1101, 36) - 2;
    const double r = 6.0 + roll(i, 2, 1101, 4);
    c.ellipse(cx, cy, r, r, [&](int x, int y, double u, double v) {
      const double lit = -u * 0.6 - v * 0.8;  // light from the top-left
      int s = 3 + static_cast<int>(lit * 3.0) + roll(x, y, 1102, 2);
      if (u * u + v * v > 0.8) s -= 2;
      return art::kLeaf(s);
    });
  }
}

void paintRocks(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x)
      c.set(x, y, roll(x, y, 1200, 3) == 0 ? grass(x, y, 1201, -2) : gravel(x, y, 1202, -3));
  // Each entry is centre x, centre y, horizontal radius and vertical radius. A rock's shadow is
  // drawn just before the rock, two pixels down and right, so only the uncovered sliver shows.
  const double rocks[4][4] = {{10, 10, 9, 8}, {24, 11, 7, 7}, {16, 24, 9, 6.5}, {28, 27, 4, 4}};
  for (auto& r : rocks) {
    c.ellipse(r[0] + 2, r[1] + 2, r[2], r[3], [&](int, int, double, double) {
      return art::kRock(0);  // shadow
    });
    c.ellipse(r[0], r[1], r[2], r[3], [&](int x, int y, double u, double v) {
      const int s =
          4 + static_cast<int>((-u - v) * 2.6) + roll(x, y, 1203, 2) - (u * u + v * v > 0.8);
      return art::kRock(s);
    });
  }
}

void paintRoof(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const bool sunny = y < 16;
      // Both slopes count outward from the ridge between rows 15 and 16, so rows 12 and 19 are
      // each the lip of the first course. Odd courses shift by 3, half a roof tile.
      const int row = sunny ? (15 - y) / 4 : (y - 16) / 4;
      const int inRow = sunny ? (15 - y) % 4 : (y - 16) % 4;
      const int col = (x + (row % 2) * 3) % 6;
      int s = sunny ? 5 : 3;
      if (inRow == 3) s -= 2;  // the lower lip of each row of tiles
      if (col == 0) s -= 1;
      s += roll(x, y, 1700, 3) == 0 ? -1 : 0;
      std::uint8_t colour = art::kRoof(s);
      if (y == 15 || y == 16) colour = art::kRoof(y == 15 ? 7 : 1);  // the ridge
      if (y == 0 || y == 31) colour = art::kRoof(0);                 // eaves
      c.set(x, y, colour);
    }
}

void paintBales(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const int row = y / 8;
      // Bales are 16 x 8 and odd rows shift by half a bale; the wrap at 16 lets a bale cut by the
      // right edge continue at the left.
      const int bx = (x + (row % 2) * 8) % 16, by = y % 8;
      int s = 4 + (bx % 3 == 0 ? -1 : 0) + roll(x, y, 1800, 3) - 1;
      if (by == 0) s = 6;              // lit upper edge
      // Runs after the lit edge so that the gap stays dark through a bale's top row as well.
      if (by == 7 || bx == 15) s = 0;  // gap between bales
      std::uint8_t col = art::kStraw(s);
      if ((bx == 4 || bx == 11) && by > 0 && by < 7) col = art::kRed(1);  // twine
      c.set(x, y, col);
    }
}

void paintLake(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      int s = 4 + (smoothNoise(x, y, 8, 4, 2300) - 128) / 50;
      // x + 2 * y is constant along slanted lines, shifted a little per 4 x 2 block; the second
      // roll keeps about a third of those pixels, breaking the lines into glints.
      if ((x + 2 * y + roll(x / 4, y / 2, 2301, 5)) % 11 == 0 && roll(x, y, 2302, 3) == 0) s += 4;
      c.set(x, y, art::kWater(s));
    }
}

void paintRiver(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      // Tripling x squeezes the noise sideways, so its patches stretch down the picture. The
      // streaks follow the same direction: one column wide, chosen per block of six rows.
      int s = 6 + (smoothNoise(x * 3, y, 8, 4, 2400) - 128) / 45;
      const int streak = roll(x, y / 6, 2401, 9);
      if (streak == 0)
        s += 5;  // foam streaks flowing along
      else if (streak == 1)
        s += 2;
      c.set(x, y, art::kWater(s));
    }
}

void paintBushes(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) c.set(x, y, grass(x, y, 2500, -2));
  const double bushes[4][3] = {{8, 9, 5.5}, {23, 7, 4.5}, {14, 23, 6.0}, {27, 24, 3.5}};
  for (auto& b : bushes)
    c.ellipse(b[0], b[1], b[2], b[2] * 0.9, [&](int x, int y, double u, double v) {
      int s = 4 + static_cast<int>((-u - v) * 2.0) + roll(x, y, 2501, 3) - 1;
      // About half the pixels of the outer ring drop to a dark shade, which makes the outline
      // ragged.
      if (u * u + v * v > 0.75 && roll(x, y, 2502, 2)) s = 1;
      return art::kLeaf(s);
    });
}

void paintSand(art::Canvas& c) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      int s = 4 + roll(x, y, 2700, 3) - 1;
      // Stepping by 4 modulo 9 gives one dark row in every nine, with a light row two above it; at
      // x = 0 these are rows 9 and 7. The sine bends them in waves about 16 pixels long. A
      // negative sum, possible only in row 0, matches neither case.
      const int ripple = (y * 4 + static_cast<int>(std::lround(2.0 * std::sin(x * 0.39)))) % 9;
      if (ripple == 0)
        s -= 2;
      else if (ripple == 1)
        s += 1;
      if (roll(x, y, 2701, 40) == 0) s = 1;
      c.set(x, y, art::kSand(s));
    }
}

void paintMeadow(art::Canvas& c) {
  const std::uint8_t flowers[] = {art::kFlowerPink, art::kFlowerBlue, art::kFlowerYellow,
                                  art::kWhite};
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      std::uint8_t col = grass(x, y, 2800, 2);
      // The second roll has its own seed and must not exceed the number of flower colours, since
      // it indexes the array.
      if (roll(x, y, 2801, 19) == 0) col = flowers[roll(x, y, 2802, 4)];
      c.set(x, y, col);
    }
}

}  // namespace

// Kinds run from 1 to 30, and the number also fixes the tile's place in the game sheet through
// tileOrigin. Any other kind leaves the canvas as it was handed in.
void paintTile(int kind, art::Canvas& c) {
  switch (kind) {
    case 1:
      paintGrass(c);
      break;
    case 2:
      paintAsphalt(c, 0);
      break;
    case 3:
      paintMud(c);
      break;
    case 4:
      paintFord(c);
      break;
    case 5:
      paintTyres(c);
      break;
    case 6:
      paintConcrete(c);
      break;
    case 7:
      paintGravel(c, 0);
      break;
    case 8:
      roadPiece(c, edgeShape, 801);
      break;
    case 9:
      roadPiece(c, roundOuterShape, 901);
      break;
    case 10:
      roadPiece(c, roundInnerShape, 1001);
      break;
    case 11:
      paintForest(c);
      break;
    case 12:
      paintRocks(c);
      break;
    case 13:
      roadPiece(c, cutOuterShape, 1301);
      break;
    case 14:
      roadPiece(c, cutInnerShape, 1401);
      break;
    case 15:
      paintGravel(c, 1);
      break;
    case 16:
      paintGravel(c, 2);
      break;
    case 17:
      paintRoof(c);
      break;
    case 18:
      paintBales(c);
      break;
    case 19:
      paintToAsphalt(c);
      break;
    case 20:
      // The smaller of two distances joins both tracks, so their humps and ruts merge into a
      // crossing.
      farmTrack(
          c, [](double px, double py) { return std::min(vertical(px, py), horizontal(px, py)); },
          2000);
      break;
    case 21:
      farmTrack(c, vertical, 2100);
      break;
    case 22:
      // The arc of radius 16 around the bottom-left corner meets the left and bottom sides at
      // their midpoints, where the straight tracks end too.
      farmTrack(
          c, [](double px, double py) { return std::abs(std::hypot(px, N - py) - 16.0); }, 2200);
      break;
    case 23:
      paintLake(c);
      break;
    case 24:
      paintRiver(c);
      break;
    case 25:
      paintBushes(c);
      break;
    case 26:
      // On the left half 99.0 lies far beyond the 6.5 limit, so the side track exists only to the
      // right and forms a T-junction.
      farmTrack(
          c,
          [](double px, double py) {
            return std::min(vertical(px, py), px > 16.0 ? horizontal(px, py) : 99.0);
          },
          2600);
      break;
    case 27:
      paintSand(c);
      break;
    case 28:
      paintMeadow(c);
      break;
    case 29:
      paintAsphalt(c, 2);
      break;
    case 30:
      paintAsphalt(c, 1);
      break;
    default:
      break;
  }
}

}  // namespace qv::assets
