// The legal screen and the title screen.
#include <cmath>

#include "assets/painters.h"

namespace qv::assets {
namespace {

constexpr int W = kLayerWidth, H = kLayerHeight;

Image blank() {
  return Image{W, H, std::vector<std::uint8_t>(W * H, kTransparent)};
}

void centred(art::Canvas& c, std::string_view text, int y, std::uint8_t colour, std::uint8_t shadow,
             int scale = 1) {
  const int x = (W - textWidth(text, scale)) / 2;
  printText(c, text, x + scale, y + scale, shadow, scale);
  printText(c, text, x, y, colour, scale);
}

// Whether (x, y) lies inside the polygon (even-odd rule at the pixel centre).
bool inside(const double (*pts)[2], int n, double x, double y) {
  bool in = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const double yi = pts[i][1], yj = pts[j][1], xi = pts[i][0], xj = pts[j][0];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}
template <class F>
void polygon(art::Canvas& c, const double (*pts)[2], int n, F colourAt) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (inside(pts, n, x + 0.5, y + 0.5)) c.set(x, y, colourAt(x, y));
}

// A dark plaque with a gold rim behind a place where the game prints.
void band(art::Canvas& c, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const bool corner = (x == x1 || x == x2) && (y == y1 || y == y2);
      if (corner) continue;
      const bool rim = x == x1 || x == x2 || y == y1 || y == y2;
      c.set(x, y, rim ? art::kGold(y == y1 ? 12 : 6) : art::kBand);
    }
}

// The logo word: each glyph pixel scaled up, a dark outline, gold shading by row.
void logo(art::Canvas& c, std::string_view text, int y, int scale) {
  const int x = (W - textWidth(text, scale)) / 2;
  for (int d = 1; d <= 2; ++d) printText(c, text, x + d + 1, y + d + 1, art::kNight(0), scale);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) printText(c, text, x + dx, y + dy, art::kGold(1), scale);
  // Gold letters: paint in a marker colour, then shade each row.
  const std::uint8_t marker = art::kRedline;
  printText(c, text, x, y, marker, scale);
  const int h = 8 * scale;
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = 0; xx < W; ++xx) {
      if (c.get(xx, yy) != marker) continue;
      const int t = (yy - y) * 16 / h;  // bright top, darker band, bright lower rim
      int s = t < 7 ? 15 - t : t < 9 ? 5 : 6 + (t - 9);
      if ((yy - y) % scale == 0) s = std::min(15, s + 2);  // a lit edge on every glyph row
      c.set(xx, yy, art::kGold(s));
    }
}

}  // namespace

Image legalScreen() {
  Image img = blank();
  art::Canvas c{W, H, img.pixels.data()};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int s = 2 + (y * 9) / H + ((x + y) % 2 == 0 && (y * 9) % H > H / 2 ? 1 : 0);
      c.set(x, y, art::kNight(s));
    }
  // A double frame.
  for (int i = 0; i < 2; ++i) {
    const int m = 6 + i * 4;
    const std::uint8_t col = i == 0 ? art::kGold(9) : art::kGold(5);
    c.line(m, m, W - 1 - m, m, col);
    c.line(m, H - 1 - m, W - 1 - m, H - 1 - m, col);
    c.line(m, m, m, H - 1 - m, col);
    c.line(W - 1 - m, m, W - 1 - m, H - 1 - m, col);
  }
  logo(c, "Quarvel 2002", 22, 2);
  centred(c, "(C) 2002 Zorvath", 48, art::kWhite, art::kNight(0));
  centred(c, "Alle Rechte vorbehalten.", 60, art::kGrey(11), art::kNight(0));
  const char* lines[] = {"Dieses Programm ist urheberrechtlich",
                         "geschützt. Unerlaubtes Kopieren,",
                         "Vermieten, Verleihen oder",
                         "öffentliches Vorführen ist verboten",
                         "und wird straf- und zivilrechtlich",
                         "verfolgt."};
  int y = 80;
  for (const char* l : lines) {
    centred(c, l, y, art::kSky(11), art::kNight(0));
    y += 11;
  }
  centred(c, "Nur für den privaten Gebrauch.", 152, art::kGold(12), art::kNight(0));
  // A chequered strip under it, as at the finish.
  for (int yy = 170; yy < 178; ++yy)
    for (int x = 60; x < 260; ++x)
      c.set(x, yy, ((x - 60) / 4 + (yy - 170) / 4) % 2 == 0 ? art::kWhite : art::kNight(0));
  c.line(60, 169, 259, 169, art::kGold(9));
  c.line(60, 178, 259, 178, art::kGold(5));
  return img;
}

Image titleScreen() {
  Image img = blank();
  art::Canvas c{W, H, img.pixels.data()};
  const int horizon = 104;
  // Sky, deep blue overhead to a warm haze at the horizon, dithered between shades.
  for (int y = 0; y < horizon; ++y)
    for (int x = 0; x < W; ++x) {
      const int pos = y * 15 * 4 / horizon;
      const int s = pos / 4 + (((x + y) % 4) < (pos % 4) ? 1 : 0);
      c.set(x, y, art::kSky(s));
    }
  // The sun low on the left.
  c.ellipse(52, 88, 14, 14,
            [&](int, int y, double, double) { return art::kGold(y < 84 ? 15 : 14); });
  // Two ranges of hills, the far one hazy.
  for (int x = 0; x < W; ++x) {
    const int far =
        horizon - 18 + static_cast<int>(8 * std::sin(x * 0.021 + 1.0) + 4 * std::sin(x * 0.057));
    const int nearH =
        horizon - 6 + static_cast<int>(5 * std::sin(x * 0.035 + 2.0) + 3 * std::sin(x * 0.11));
    for (int y = far; y < horizon + 4; ++y) c.set(x, y, art::kHill(11 + (y - far) / 8));
    for (int y = nearH; y < horizon + 8; ++y)
      c.set(x, y, art::kHill(5 + art::roll(x / 3, y / 2, 61, 3)));
  }
  // Fields, lighter toward the viewer, with furrows.
  for (int y = horizon + 6; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int s = 4 + (y - horizon) * 8 / (H - horizon) + art::roll(x, y, 62, 3) - 1;
      if ((y - horizon) % (2 + (y - horizon) / 12) == 0) s -= 2;
      c.set(x, y, art::kGrass(s));
    }
  // A row of trees along the far edge of the fields.
  for (int i = 0; i < 26; ++i) {
    const double tx = art::roll(i, 0, 66, 320), ty = horizon + 3 + art::roll(i, 1, 66, 4);
    const double r = 3 + art::roll(i, 2, 66, 3);
    c.ellipse(tx, ty, r, r * 1.3, [&](int, int, double u, double v) {
      return art::kLeaf(3 + static_cast<int>((-u - v) * 2));
    });
  }
  // The stage road: winding down from the hills, then across in front.
  auto gravelAt = [&](int x, int y, int lift) {
    return art::kGravel(lift + art::roll(x, y, 63, 3) - 1 + (art::roll(x, y, 67, 13) == 0 ? 3 : 0));
  };
  for (int y = horizon + 2; y < 118; ++y) {
    const double t = (y - horizon - 2) / double(118 - horizon - 2);
    const double cx = 236 + 30 * t + 12 * std::sin(t * 5.0);
    const double half = 2 + 10 * t;
    for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x)
      c.set(x, y, gravelAt(x, y, 5 + static_cast<int>(t * 3)));
  }
  for (int y = 115; y <= 135; ++y)
    for (int x = 0; x < W; ++x) {
      const bool edge = y <= 116 || y >= 134 - art::roll(x, 0, 69, 2);
      if (edge && art::roll(x, y, 70, 2)) continue;  // grass breaking into the verge
      c.set(x, y, gravelAt(x, y, 8 + (y - 115) / 7));
    }
  // A post-and-rail fence along the near side and flowers in the grass.
  for (int x = 0; x < W; ++x) {
    c.set(x, 166, art::kRoof(5));
    c.set(x, 167, art::kRoof(2));
    c.set(x, 172, art::kRoof(4));
    c.set(x, 173, art::kRoof(1));
  }
  for (int x = 6; x < W; x += 26) {
    c.box(x, 161, x + 2, 180, art::kRoof(3));
    c.box(x, 161, x, 180, art::kRoof(6));
    c.box(x + 3, 178, x + 5, 181, art::kGrass(2));
  }
  for (int i = 0; i < 90; ++i) {
    const int fx = art::roll(i, 0, 73, 320), fy = 140 + art::roll(i, 1, 73, 60);
    if (fy > 160 && fy < 182) continue;
    const std::uint8_t fc[] = {art::kFlowerPink, art::kFlowerYellow, art::kWhite, art::kFlowerBlue};
    c.set(fx, fy, fc[i % 4]);
  }
  // Dust thrown up behind the car, thinning out to the right.
  for (int i = 0; i < 34; ++i) {
    const double cx = 214 + art::roll(i, 0, 64, 100), cy = 106 + art::roll(i, 1, 64, 26);
    const double r = 4 + art::roll(i, 2, 64, 8);
    const int thin = static_cast<int>((cx - 214) / 25);  // 0 near the car, 3-4 far off
    c.ellipse(cx, cy, r, r * 0.7, [&](int x, int y, double u, double v) {
      if (art::roll(x, y, 71, 5) < thin) return c.get(x, y);  // dithered thinning
      return art::kGravel(11 + static_cast<int>((-u - v) * 2) + art::roll(x, y, 65, 2));
    });
  }
  // The rally car, side view, nose to the left.
  {
    constexpr int dy = -9;  // the whole car's height on the road
    c.ellipse(160, 130, 74, 4, [&](int x, int y, double, double) {  // its shadow
      return art::kGravel(3 + art::roll(x, y, 72, 2));
    });
    const double bodyPts[][2] = {{92, 122 + dy},  {97, 112 + dy},  {128, 108 + dy},
                                 {146, 94 + dy},  {190, 93 + dy},  {210, 105 + dy},
                                 {228, 107 + dy}, {231, 124 + dy}, {92, 128 + dy}};
    polygon(c, bodyPts, 9, [&](int x, int y) {
      int s = 6 - (y - 100 - dy) / 7;
      if (y < 109 + dy) s += 1;
      if (y > 124 + dy) s = 1;  // sills in shadow
      (void)x;
      return art::kPaint(s);
    });
    const double windows[][2] = {{136, 107 + dy}, {150, 97 + dy}, {168, 96 + dy}, {168, 107 + dy}};
    polygon(c, windows, 4, [&](int x, int y) {
      return (x + y) % 9 == 0 || (x + y) % 9 == 1 ? art::kGlassLight : art::kGlass;
    });
    const double rear[][2] = {{172, 96 + dy}, {188, 96 + dy}, {201, 107 + dy}, {172, 107 + dy}};
    polygon(c, rear, 4,
            [&](int x, int y) { return (x + y) % 11 == 0 ? art::kGlassLight : art::kGlass; });
    // Door shut lines, mirror, roof vent.
    c.line(170, 108 + dy, 170, 125 + dy, art::kPaint(1));
    c.line(132, 110 + dy, 132, 125 + dy, art::kPaint(1));
    c.box(134, 104 + dy, 137, 106 + dy, art::kPaint(2));
    c.box(160, 91 + dy, 170, 92 + dy, art::kPaint(2));
    // Yellow stripe along the flank and a door roundel with the start number.
    for (int x = 93; x < 230; ++x) {
      c.set(x, 115 + dy, art::kLivery(6));
      c.set(x, 116 + dy, art::kLivery(4));
    }
    c.ellipse(152, 118 + dy, 7, 6, [&](int, int, double, double) { return art::kWhite; });
    printText(c, "7", 149, 114 + dy, art::kRed(3));
    // Spot lamps on the nose, tail light, spoiler on the tail, exhaust.
    c.ellipse(97, 116 + dy, 3, 3, [&](int, int, double u, double v) {
      return u + v < -0.4 ? art::kWhite : art::kHeadlight;
    });
    c.box(227, 109 + dy, 230, 112 + dy, art::kRed(4));
    c.box(218, 99 + dy, 233, 101 + dy, art::kPaint(1));
    c.box(228, 101 + dy, 230, 106 + dy, art::kPaint(1));
    c.box(226, 127 + dy, 233, 128 + dy, art::kGrey(6));
    // Wheels in dark arches.
    for (double wx : {116.0, 205.0}) {
      c.ellipse(wx, 126 + dy, 13, 12, [&](int, int, double, double) { return art::kRubber(0); });
      c.ellipse(wx, 128 + dy, 11, 11, [&](int x, int y, double u, double v) {
        const double r = std::sqrt(u * u + v * v);
        if (r > 0.62) return art::kRubber(r > 0.92 ? 1 : 3 + ((x + y) % 3 == 0 ? 1 : 0));
        if (r < 0.18) return art::kGrey(13);
        const int spoke = static_cast<int>(std::atan2(v, u) * 5 / 3.14159 + 10) % 2;
        return art::kGrey(static_cast<int>(8 + (-u - v) * 3) - spoke * 2);
      });
    }
  }
  logo(c, "QUARVEL", 8, 5);
  logo(c, "2002", 54, 3);
  // Where the game prints "Drücke eine Taste" and "V0.65a" in colour 255.
  band(c, 92, 134, 243, 153);
  band(c, 170, 187, 227, 202);
  return img;
}

}  // namespace qv::assets
