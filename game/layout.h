// The race game's fixed geometry and colours, each in one place: the map and
// its cells, the view the race screen draws around the car, the car's cell in
// that view, the car picture's size, the dashboard with its gauges and damage
// bar, and the colours the game draws its needles, damage bar and texts in.
// The asset generator draws the game sheet and the palette for these.
#pragma once

#include <cstdint>

namespace qv::game {

// The track map: 64 x 64 cells, 1-based, each one tile of 32 x 32 pixels.
inline constexpr int kMapCells = 64;
inline constexpr int kCellPixels = 32;

// The view: 11 x 8 cells from its top-left cell, the view origin (carCellX,
// carCellY). The origin stays within 1..kMaxViewCellX, 1..kMaxViewCellY so
// that the whole view lies on the map.
inline constexpr int kViewColumns = 11;
inline constexpr int kViewRows = 8;
inline constexpr std::int16_t kMaxViewCellX = kMapCells - kViewColumns + 1;  // 54
inline constexpr std::int16_t kMaxViewCellY = kMapCells - kViewRows + 1;     // 57

// The car stands on the view's cell 5 to the right of and 3 below the origin:
// the car cell is (carCellX + 5, carCellY + 3).
inline constexpr int kCarCellOffsetX = 5;
inline constexpr int kCarCellOffsetY = 3;

// A car picture in the game sheet: 22 x 22 pixels.
inline constexpr int kCarSize = 22;

// The dashboard: the game sheet's rectangle (242, 0)..(319, 49), which every
// race frame copies to the screen's top-left corner, and on it the gauges'
// hubs with their needles' lengths and the damage bar's rows.
inline constexpr int kDashboardLeft = 242, kDashboardTop = 0;
inline constexpr int kDashboardRight = 319, kDashboardBottom = 49;
struct Gauge {
  int x, y, needleLength;
};
inline constexpr Gauge kSpeedGauge{53, 24, 15};
inline constexpr Gauge kRevGauge{27, 17, 13};
inline constexpr int kDamageBarLeft = 2, kDamageBarTop = 37, kDamageBarBottom = 48;

// Palette entries the game draws in.
inline constexpr std::uint8_t kNeedleShadow = 238;  // one pixel right of each needle
inline constexpr std::uint8_t kNeedle = 240;        // the needles and the damage bar
inline constexpr std::uint8_t kDamageBar = kNeedle;
inline constexpr std::uint8_t kHudText = 243;    // lap, lap time and best time
inline constexpr std::uint8_t kTitleText = 255;  // "V0.65a" and "Drücke eine Taste"

}  // namespace qv::game
