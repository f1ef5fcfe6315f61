// The track's geometry, which the game, the editor and the asset generator
// share: the map and its cells, the tile kinds and their rotations, the view
// the race screen draws around the car and the car's cell in that view.
#pragma once

#include <cstdint>
#include <string>

namespace qv::rules {

// The track map: 64 x 64 cells, 1-based, each one tile of 32 x 32 pixels in
// the game.
inline constexpr int kMapCells = 64;
inline constexpr int kCellPixels = 32;

// A cell holds one of 30 tile kinds (1..30), turned by one of 4 rotations
// (1..4, a quarter turn clockwise each).
inline constexpr int kTileKinds = 30;
inline constexpr int kRotations = 4;

constexpr bool isTileKind(int kind) {
  return kind >= 1 && kind <= kTileKinds;
}
// The game's word for a cell whose kind it refuses, which the editor's track
// check repeats: "Ungültige Kachel 31 bei Spalte 5, Zeile 7" (UTF-8).
inline std::string badTileKindText(int kind, int column, int row) {
  return "Ungültige Kachel " + std::to_string(kind) + " bei Spalte " + std::to_string(column) +
         ", Zeile " + std::to_string(row);
}
constexpr bool isRotation(int rotation) {
  return rotation >= 1 && rotation <= kRotations;
}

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

}  // namespace qv::rules
