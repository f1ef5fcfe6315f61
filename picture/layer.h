// The layer and the palette, the two things every part of the game draws into
// or shows: a layer is 320 x 200 colour indices, row-major (pixel (x, y) at
// y x 320 + x); the palette is 256 entries of red, green and blue, each
// 0..63, held as 768 bytes in that order.
#pragma once

namespace qv {

inline constexpr int kLayerWidth = 320;
inline constexpr int kLayerHeight = 200;
inline constexpr int kLayerSize = kLayerWidth * kLayerHeight;

inline constexpr int kPaletteEntries = 256;
inline constexpr int kPaletteBytes = 3 * kPaletteEntries;

}  // namespace qv
