// Inside the kit: the image decoder behind Kit::loadImage.
#pragma once

#include <cstdint>
#include <span>

#include "kit/kit.h"

namespace qv::kit::detail {

// Decodes a BMP, PCX or memory dump onto `layer` (320 x 200) at (x, y),
// clipped, and its colours into `palette`. Returns a kImage* result. On a
// refusal the layer and palette may hold partial data: the caller decodes into
// scratch copies and keeps them only on success.
std::int16_t decodeImage(std::span<const std::uint8_t> bytes, int x, int y, std::uint8_t* layer,
                         Palette& palette, std::int16_t& width, std::int16_t& height);

}  // namespace qv::kit::detail
