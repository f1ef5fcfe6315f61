// The editor's tile sheet: every tile in its four rotations shrunk to 5 x 5
// by area averaging, and the 24-bit BMP it is stored as.
#include "assets/art.h"
#include "kit/kit.h"
#include "rules/tile_sheet.h"

namespace qv::assets {

std::vector<std::uint8_t> selectSheetRgb(const Image& sheet, const Palette& palette) {
  std::vector<std::uint8_t> rgb(kSelectWidth * kSelectHeight * 3, 0);
  auto component = [&](std::uint8_t index, int ch) {
    return kit::widenComponent(palette[static_cast<std::size_t>(index * 3 + ch)]);
  };
  // Output pixel p of 5 covers source span [6.4 p, 6.4 (p + 1)); in fifths of a
  // source pixel, source pixel i covers [5 i, 5 i + 5) and output p [32 p, 32 p + 32).
  auto overlap = [](int i, int p) {
    const int lo = std::max(5 * i, 32 * p), hi = std::min(5 * i + 5, 32 * p + 32);
    return std::max(0, hi - lo);
  };
  constexpr int kShrunk = rules::kSheetTilePixels;
  for (int rotation = 1; rotation <= rules::kRotations; ++rotation)
    for (int kind = 1; kind <= rules::kTileKinds; ++kind) {
      const auto tile = turnedTile(sheet, kind, rotation);
      const auto [ox, oy] = rules::sheetTileOrigin(kind, rotation);
      for (int py = 0; py < kShrunk; ++py)
        for (int px = 0; px < kShrunk; ++px)
          for (int ch = 0; ch < 3; ++ch) {
            int sum = 0;
            for (int y = 0; y < kTileSize; ++y) {
              const int wy = overlap(y, py);
              if (wy == 0) continue;
              for (int x = 0; x < kTileSize; ++x) {
                const int wx = overlap(x, px);
                if (wx)
                  sum += wx * wy * component(tile[static_cast<std::size_t>(y * kTileSize + x)], ch);
              }
            }
            rgb[static_cast<std::size_t>(((oy + py) * kSelectWidth + ox + px) * 3 + ch)] =
                static_cast<std::uint8_t>((sum + 512) / 1024);
          }
    }
  return rgb;
}

std::vector<std::uint8_t> encodeBmp24(const std::vector<std::uint8_t>& rgb, int width, int height) {
  const int stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(stride * height);
  const std::uint32_t fileSize = 54 + imageSize;
  std::vector<std::uint8_t> out(fileSize, 0);
  auto u16 = [&](std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto u32 = [&](std::size_t at, std::uint32_t v) {
    u16(at, v & 0xFFFFu);
    u16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  u32(2, fileSize);
  u32(10, 54);  // pixel data offset
  u32(14, 40);  // info header size
  u32(18, static_cast<std::uint32_t>(width));
  u32(22, static_cast<std::uint32_t>(height));
  u16(26, 1);   // planes
  u16(28, 24);  // bits per pixel
  u32(30, 0);   // no compression
  u32(34, imageSize);
  u32(38, 2835);  // 72 dots per inch
  u32(42, 2835);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = 54 + static_cast<std::size_t>((height - 1 - y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::size_t src = static_cast<std::size_t>((y * width + x) * 3);
      out[row + static_cast<std::size_t>(x * 3)] = rgb[src + 2];  // stored B, G, R
      out[row + static_cast<std::size_t>(x * 3 + 1)] = rgb[src + 1];
      out[row + static_cast<std::size_t>(x * 3 + 2)] = rgb[src];
    }
  }
  return out;
}

std::vector<std::uint8_t> mapPictureRgb(const Track& track,
                                        const std::vector<std::uint8_t>& sheet) {
  constexpr int kCell = rules::kSheetTilePixels, kSize = kMapPictureSize;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kSize * kSize * 3), 0);
  for (int y = 1; y <= rules::kMapCells; ++y)
    for (int x = 1; x <= rules::kMapCells; ++x) {
      // Tile `kind` in band `rotation` of the sheet, as the editor's map view shows it.
      const int kind = track.kind[x][y], rotation = track.rotation[x][y];
      const auto [ox, oy] = rules::sheetTileOrigin(kind, rotation);
      for (int py = 0; py < kCell; ++py)
        for (int px = 0; px < kCell; ++px)
          for (int ch = 0; ch < 3; ++ch)
            rgb[static_cast<std::size_t>(
                (((y - 1) * kCell + py) * kSize + (x - 1) * kCell + px) * 3 + ch)] =
                sheet[static_cast<std::size_t>(((oy + py) * kSelectWidth + ox + px) * 3 + ch)];
    }
  return rgb;
}

}  // namespace qv::assets
