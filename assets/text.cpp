// Text in the PC's 8 x 8 font, drawn pixel by pixel into a canvas.
#include <string>

#include "assets/painters.h"
#include "kit/kit.h"

namespace qv::assets {

// Turns UTF-8 text into code page 437 bytes and draws each byte's glyph as scaled boxes. Measuring
// and printing convert alike and both count 8 * scale pixels a byte, so centring by width works.
int textWidth(std::string_view utf8, int scale) {
  return static_cast<int>(kit::toCp437(utf8).size()) * 8 * scale;
}

void printText(art::Canvas& c, std::string_view utf8, int x, int y, std::uint8_t colour,
               int scale) {
  const std::string bytes = kit::toCp437(utf8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto& g = kit::glyph(static_cast<std::uint8_t>(bytes[i]));
    const int left = x + static_cast<int>(i) * 8 * scale;
    // The top bit of a row byte is the leftmost pixel; clear bits draw nothing and leave the
    // background.
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (g[static_cast<std::size_t>(row)] & (0x80 >> col))
          c.box(left + col * scale, y + row * scale, left + col * scale + scale - 1,
                y + row * scale + scale - 1, colour);
  }
}

}  // namespace qv::assets
