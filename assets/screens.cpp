// The legal screen and the title screen.
#include <cmath>

#include "assets/painters.h"

namespace qv::assets {
namespace {

constexpr int W = 320, H = 200;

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

// A dark rounded band behind a place where the game prints.
void band(art::Canvas& c, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const bool corner = (x == x1 || x == x2) && (y == y1 || y == y2);
      if (!corner) c.set(x, y, art::kBand);
    }
  for (int x = x1 + 1; x < x2; ++x) c.set(x, y2 + 1, art::kNight(1));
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
  const char* lines[] = {"Dieses Programm ist urheberrechtlich", "geschützt. Unerlaubtes Kopieren,",
                         "Vermieten, Verleihen oder öffentliches",
                         "Vorführen ist verboten und wird", "straf- und zivilrechtlich verfolgt."};
  int y = 84;
  for (const char* l : lines) {
    centred(c, l, y, art::kSky(11), art::kNight(0));
    y += 11;
  }
  centred(c, "Nur für den privaten Gebrauch.", 150, art::kGold(12), art::kNight(0));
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
  // The gravel road from the bottom to the hills.
  for (int y = horizon + 6; y < H; ++y) {
    const double t = (y - horizon - 6) / double(H - horizon - 6);
    const double cx = 210 - 60 * t * t + 20 * std::sin(t * 3.0);
    const double half = 4 + 70 * t * t + 6 * t;
    for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x)
      c.set(x, y, art::kGravel(6 + static_cast<int>(t * 5) + art::roll(x, y, 63, 3) - 1));
  }
  // Dust thrown up behind the car.
  for (int i = 0; i < 40; ++i) {
    const double cx = 210 + art::roll(i, 0, 64, 90), cy = 118 + art::roll(i, 1, 64, 22);
    const double r = 5 + art::roll(i, 2, 64, 9);
    c.ellipse(cx, cy, r, r * 0.7, [&](int x, int y, double u, double v) {
      return art::kGravel(11 + static_cast<int>((-u - v) * 2) + art::roll(x, y, 65, 2));
    });
  }
  // The rally car, side view, nose to the left, slightly down the slope.
  {
    const double bodyPts[][2] = {{92, 122},  {98, 112},  {130, 108}, {146, 94}, {190, 93},
                                 {210, 106}, {228, 108}, {230, 124}, {92, 128}};
    polygon(c, bodyPts, 9, [&](int x, int y) {
      int s = 5 - (y - 100) / 10;
      if (y < 110 && x > 140) s += 1;
      return art::kPaint(s);
    });
    const double windows[][2] = {{136, 108}, {150, 97}, {168, 96}, {168, 108}};
    polygon(c, windows, 4,
            [&](int x, int y) { return (x + y) % 9 == 0 ? art::kGlassLight : art::kGlass; });
    const double rear[][2] = {{172, 96}, {188, 96}, {202, 108}, {172, 108}};
    polygon(c, rear, 4, [&](int, int) { return art::kGlass; });
    // Yellow stripe along the flank and a door roundel with the start number.
    for (int x = 94; x < 229; ++x) {
      const int y = 116 - (x - 94) / 40;
      c.set(x, y, art::kLivery(6));
      c.set(x, y + 1, art::kLivery(4));
    }
    c.ellipse(176, 117, 7, 6, [&](int, int, double, double) { return art::kWhite; });
    printText(c, "7", 173, 113, art::kRed(3));
    // Spot lamps on the nose, the spoiler on the tail.
    c.ellipse(98, 117, 3, 3, [&](int, int, double, double) { return art::kHeadlight; });
    c.box(222, 101, 232, 104, art::kPaint(1));
    // Wheels with gravel-dusty rims.
    for (double wx : {118.0, 204.0}) {
      c.ellipse(wx, 127, 11, 11, [&](int, int, double u, double v) {
        const double r = std::sqrt(u * u + v * v);
        if (r > 0.62) return art::kRubber(r > 0.92 ? 0 : 2);
        if (r < 0.18) return art::kGrey(13);
        return art::kGrey(static_cast<int>(8 + (-u - v) * 3));
      });
    }
  }
  logo(c, "QUARVEL", 14, 5);
  logo(c, "2002", 62, 3);
  // Where the game prints "Drücke eine Taste" and "V0.65a" in colour 255.
  band(c, 94, 136, 241, 151);
  band(c, 171, 188, 226, 199);
  return img;
}

}  // namespace qv::assets
