// Whether a screen shows a text the race screen printed: the glyphs' set
// pixels in the HUD colour 243 and no other pixel of their 8 x 8 cells in it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/kit.h"
#include "picture/layer.h"

namespace qv::game::testing {

inline ::testing::AssertionResult showsHudText(const std::uint8_t* screen, std::string_view text,
                                               int x, int y) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = kit::glyph(static_cast<std::uint8_t>(text[i]));
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const bool set = (glyph[row] >> (7 - col)) & 1;
        const int px = x + 8 * static_cast<int>(i) + col, py = y + row;
        if ((screen[static_cast<std::size_t>(py * kLayerWidth + px)] == 243) != set)
          return ::testing::AssertionFailure() << "character " << i << " of \"" << text
                                               << "\" differs at (" << px << ", " << py << ")";
      }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace qv::game::testing
