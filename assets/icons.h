// The programs' icons for the desktop, drawn from the game's pictures.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/assets.h"

namespace qv::assets {

enum class Icon { Game, Editor };
// The sizes installed into the icon theme.
inline constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};

// The icon as size x size pixels of red, green, blue and alpha bytes, row by
// row, top row first.
std::vector<std::uint8_t> iconRgba(Icon icon, int size);

}  // namespace qv::assets
