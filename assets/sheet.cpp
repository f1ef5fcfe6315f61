// The game sheet: tile pictures, car pictures and dashboard in their places.
#include "assets/painters.h"

namespace qv::assets {

Point tileOrigin(int kind) {
  const int c = (kind - 1) % 6 + 1, r = (kind - 1) / 6 + 1;
  return {32 * c + 7, 32 * (r - 1)};
}

Point carFrameOrigin(int stage, int frame) {
  if (stage == 5) {
    constexpr Point last[4] = {{0, 168}, {17, 168}, {34, 160}, {51, 160}};
    return last[frame - 1];
  }
  return {17 * ((frame - 1) % 2), 42 * (stage - 1) + 21 * ((frame - 1) / 2)};
}

Image gameSheet() {
  Image sheet{kLayerWidth, kLayerHeight, std::vector<std::uint8_t>(kLayerSize, kTransparent)};
  auto canvasAt = [&](int w, int h, std::vector<std::uint8_t>& scratch) {
    scratch.assign(static_cast<std::size_t>(w * h), kTransparent);
    return art::Canvas{w, h, scratch.data()};
  };
  std::vector<std::uint8_t> scratch;
  auto blit = [&](Point p, const art::Canvas& c, bool skipTransparent) {
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t v = c.get(x, y);
        if (skipTransparent && v == kTransparent) continue;
        sheet.pixels[static_cast<std::size_t>((p.y + y) * kLayerWidth + p.x + x)] = v;
      }
  };
  for (int k = 1; k <= rules::kTileKinds; ++k) {
    art::Canvas c = canvasAt(kTileSize, kTileSize, scratch);
    paintTile(k, c);
    blit(tileOrigin(k), c, false);
  }
  // Car blocks overlap their neighbours by their empty margins; only the car's
  // own pixels are laid down, so no block spoils another.
  for (int s = 1; s <= 5; ++s)
    for (int f = 1; f <= 4; ++f) {
      art::Canvas c = canvasAt(kCarSize, kCarSize, scratch);
      paintCar(s, f, c);
      blit(carFrameOrigin(s, f), c, true);
    }
  art::Canvas d = canvasAt(kDashboardWidth, kDashboardHeight, scratch);
  paintDashboard(d);
  blit(kDashboardOrigin, d, false);
  return sheet;
}

std::array<std::uint8_t, 1024> turnedTile(const Image& sheet, int kind, int rotation) {
  const Point o = tileOrigin(kind);
  std::array<std::uint8_t, 1024> out{};
  for (int y = 0; y < kTileSize; ++y)
    for (int x = 0; x < kTileSize; ++x) {
      // Turning clockwise by a quarter takes the picture's pixel (y, 31 - x).
      int sx = x, sy = y;
      for (int r = 1; r < rotation; ++r) {
        const int t = sx;
        sx = sy;
        sy = kTileSize - 1 - t;
      }
      out[static_cast<std::size_t>(y * kTileSize + x)] = sheet.at(o.x + sx, o.y + sy);
    }
  return out;
}

}  // namespace qv::assets
