// Drawing helpers shared by the asset painters: integer hash noise with fixed
// seeds, a canvas of colour indices, and the palette's colour ramps.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "assets/assets.h"

namespace qv::assets::art {

// A 32-bit integer hash of (x, y, seed): the source of every random-looking detail.
inline std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h = (h ^ (h >> 13)) * 0x297A2D39u;
  return h ^ (h >> 16);
}
// 0..n-1 from the hash.
inline int roll(std::int32_t x, std::int32_t y, std::uint32_t seed, int n) {
  return static_cast<int>(hash(x, y, seed) % static_cast<std::uint32_t>(n));
}
// Smooth value noise on a lattice of `cell` pixels, tiling with period `period`
// lattice steps; 0..255.
inline int smoothNoise(int x, int y, int cell, int period, std::uint32_t seed) {
  const int gx = x / cell, gy = y / cell;
  const int fx = x % cell, fy = y % cell;
  auto v = [&](int ix, int iy) {
    return static_cast<int>(hash(ix % period, iy % period, seed) & 255u);
  };
  const int a = v(gx, gy), b = v(gx + 1, gy), c = v(gx, gy + 1), d = v(gx + 1, gy + 1);
  const int top = a * (cell - fx) + b * fx;
  const int bottom = c * (cell - fx) + d * fx;
  return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// Colour ramps: first index and length; shade 0 is the darkest.
struct Ramp {
  int first;
  int count;
  std::uint8_t operator()(int shade) const {
    return static_cast<std::uint8_t>(first + std::clamp(shade, 0, count - 1));
  }
};
inline constexpr Ramp kGrey{1, 15};      // neutral greys, dark to light
inline constexpr Ramp kGrass{16, 16};    // meadow greens
inline constexpr Ramp kGravel{32, 16};   // gravel and dry dirt
inline constexpr Ramp kMud{48, 8};       // wet mud
inline constexpr Ramp kSand{56, 8};      // sand
inline constexpr Ramp kWater{64, 16};    // water, deep to foam
inline constexpr Ramp kLeaf{80, 8};      // tree canopy greens
inline constexpr Ramp kRoof{88, 8};      // roof tiles and brick
inline constexpr Ramp kRock{96, 8};      // warm rock greys
inline constexpr Ramp kStraw{104, 8};    // straw and hay
inline constexpr Ramp kPaint{112, 8};    // the car's blue paint
inline constexpr Ramp kLivery{120, 8};   // the car's yellow livery
inline constexpr Ramp kRubber{128, 8};   // tyres
inline constexpr Ramp kRed{136, 8};      // red paint, brake lights, flowers
inline constexpr Ramp kAsphalt{144, 8};  // asphalt, bluish dark greys
inline constexpr Ramp kSky{152, 16};     // sky, high to horizon
inline constexpr Ramp kGold{168, 16};    // the logo's gold
inline constexpr Ramp kHill{184, 16};    // distant hills and forest
inline constexpr Ramp kNight{200, 16};   // the legal screen's deep blue
inline constexpr Ramp kMetal{216, 16};   // the dashboard's cool greys
inline constexpr std::uint8_t kWhite = 232;
inline constexpr std::uint8_t kFlowerPink = 233;
inline constexpr std::uint8_t kFlowerBlue = 234;
inline constexpr std::uint8_t kFlowerYellow = 235;
inline constexpr std::uint8_t kGlass = 236;
inline constexpr std::uint8_t kGlassLight = 237;
inline constexpr std::uint8_t kHeadlight = 239;
inline constexpr std::uint8_t kDial = 241;  // the gauges' dial face
inline constexpr std::uint8_t kDialTick = 242;
inline constexpr std::uint8_t kBand = 244;  // dark band behind printed texts
inline constexpr std::uint8_t kRedline = 245;

// A rectangle of colour indices.
struct Canvas {
  int width;
  int height;
  std::uint8_t* pixels;
  void set(int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[y * width + x] = c;
  }
  std::uint8_t get(int x, int y) const { return pixels[y * width + x]; }
  void box(int x1, int y1, int x2, int y2, std::uint8_t c) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) set(x, y, c);
  }
  void line(int x1, int y1, int x2, int y2, std::uint8_t c) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      set(x1, y1, c);
      if (x1 == x2 && y1 == y2) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x1 += sx;
      if (e2 <= dx) err += dx, y1 += sy;
    }
  }
  // Filled ellipse centred (cx, cy) with radii rx, ry (in pixels, may be fractional).
  template <class F>
  void ellipse(double cx, double cy, double rx, double ry, F colourAt) {
    for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry));
         ++y)
      for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx));
           ++x) {
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        if (u * u + v * v <= 1.0) set(x, y, colourAt(x, y, u, v));
      }
  }
};

}  // namespace qv::assets::art
