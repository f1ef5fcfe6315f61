// The editor's tile sheet (select.bmp), which the asset generator draws and
// the editor reads: 30 x 100 pixels, four bands of 25 rows, one band for each
// rotation 1..4, and in each band the 30 tile kinds as 6 columns x 5 rows of
// 5 x 5 pixel tiles, kind (row - 1) * 6 + column.
#pragma once

#include "rules/map.h"

namespace qv::rules {

inline constexpr int kSheetTilePixels = 5;
inline constexpr int kSheetColumns = 6;
inline constexpr int kSheetRows = 5;
inline constexpr int kSheetBandHeight = kSheetRows * kSheetTilePixels;  // 25
inline constexpr int kSheetWidth = kSheetColumns * kSheetTilePixels;    // 30
inline constexpr int kSheetHeight = kRotations * kSheetBandHeight;      // 100
static_assert(kSheetColumns * kSheetRows == kTileKinds, "one place for each tile kind");

// The top-left pixel of tile `kind` (1..30) in the band of `rotation` (1..4).
struct SheetPoint {
  int x, y;
};
constexpr SheetPoint sheetTileOrigin(int kind, int rotation) {
  return {kSheetTilePixels * ((kind - 1) % kSheetColumns),
          kSheetBandHeight * (rotation - 1) + kSheetTilePixels * ((kind - 1) / kSheetColumns)};
}

}  // namespace qv::rules
