// The race game's fixed geometry and colours, each in one place: the map and
// its cells, the view the race screen draws around the car, the car's cell in
// that view, the car picture's size, and the colours the game draws its
// needles, damage bar and texts in. The asset generator draws the game sheet
// and the palette for these.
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

// Palette entries the game draws in.
inline constexpr std::uint8_t kNeedleShadow = 238;  // one pixel right of each needle
inline constexpr std::uint8_t kNeedle = 240;        // the needles and the damage bar
inline constexpr std::uint8_t kDamageBar = kNeedle;
inline constexpr std::uint8_t kHudText = 243;    // lap, lap time and best time
inline constexpr std::uint8_t kTitleText = 255;  // "V0.65a" and "Drücke eine Taste"

}  // namespace qv::game
