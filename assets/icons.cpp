// The programs' icons, from the game's own pictures: the car on the chequered
// start tile for the game, four tiles of the map with the editor's red cursor
// dot for the editor. Each is drawn at 32 x 32 and enlarged or reduced to the
// size asked for, pixel by pixel.
#include "assets/icons.h"

#include <cstddef>

#include "kit/kit.h"

namespace qv::assets {
namespace {

constexpr int kBase = 32;
constexpr int kStartTile = 29;  // chequered line across asphalt

// An RGBA picture of kBase x kBase.
using Base = std::array<std::uint8_t, kBase * kBase * 4>;

void setColour(Base& out, int x, int y, std::uint8_t index, const Palette& palette) {
  const std::size_t at = static_cast<std::size_t>(y * kBase + x) * 4;
  for (int c = 0; c < 3; ++c)
    out[at + c] = kit::widenComponent(palette[static_cast<std::size_t>(index) * 3 + c]);
  out[at + 3] = 255;
}

Base gameBase() {
  const Image sheet = gameSheet();
  const Palette& palette = gamePalette();
  Base out{};
  const Point tile = tileOrigin(kStartTile);
  for (int y = 0; y < kBase; ++y) {
    for (int x = 0; x < kBase; ++x) setColour(out, x, y, sheet.at(tile.x + x, tile.y + y), palette);
  }
  // The clean car, first animation frame, standing on the line.
  const Point car = carFrameOrigin(1, 1);
  const int offset = (kBase - kCarSize) / 2;
  for (int y = 0; y < kCarSize; ++y) {
    for (int x = 0; x < kCarSize; ++x) {
      const std::uint8_t c = sheet.at(car.x + x, car.y + y);
      if (c != kTransparent) setColour(out, offset + x, offset + y, c, palette);
    }
  }
  return out;
}

Base editorBase() {
  const Image sheet = gameSheet();
  const Palette& palette = gamePalette();
  Base out{};
  // Grass, a gravel road, the ford and a road bend: every second pixel.
  constexpr int kinds[2][2] = {{1, 7}, {4, 8}};
  constexpr int half = kBase / 2;
  for (int y = 0; y < kBase; ++y) {
    for (int x = 0; x < kBase; ++x) {
      const Point tile = tileOrigin(kinds[y / half][x / half]);
      setColour(out, x, y, sheet.at(tile.x + 2 * (x % half), tile.y + 2 * (y % half)), palette);
    }
  }
  // The map cursor: a red dot with a dark rim.
  for (int y = 12; y < 20; ++y) {
    for (int x = 12; x < 20; ++x) {
      const int dx = 2 * x - 31, dy = 2 * y - 31;
      const int d = dx * dx + dy * dy;
      if (d > 64) continue;
      const std::size_t at = static_cast<std::size_t>(y * kBase + x) * 4;
      const bool rim = d > 36;
      out[at + 0] = rim ? 60 : 230;
      out[at + 1] = rim ? 0 : 20;
      out[at + 2] = rim ? 0 : 20;
      out[at + 3] = 255;
    }
  }
  return out;
}

std::vector<std::uint8_t> scaled(const Base& base, int size) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int sx = x * kBase / size, sy = y * kBase / size;
      for (int c = 0; c < 4; ++c) {
        out[static_cast<std::size_t>(y * size + x) * 4 + c] =
            base[static_cast<std::size_t>(sy * kBase + sx) * 4 + c];
      }
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> iconRgba(Icon icon, int size) {
  return scaled(icon == Icon::Game ? gameBase() : editorBase(), size);
}

}  // namespace qv::assets
