// The race screen's fixed geometry and colours, each in one place: the car
// picture's size, the dashboard with its gauges and damage bar, and the
// colours the game draws its needles, damage bar and texts in (the map, the
// view and the car's cell are the track's, in rules/map.h). The asset
// generator draws the game sheet and the palette for these.
#pragma once

#include <cstdint>

#include "rules/map.h"

namespace qv::game {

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
