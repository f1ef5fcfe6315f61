// Feeds arbitrary bytes to the image loader at a few places on a layer; the
// loader must never read or write outside its buffers, whatever it is given,
// and a refused file must leave the layer and the palette as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "kit/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qv::kit::Kit kit;
  static bool started = kit.start(1, 0, 0) == 0;
  if (!started) std::abort();
  static std::uint8_t before[qv::kLayerSize];
  const std::span<const std::uint8_t> bytes(data, size);
  const int places[][2] = {{0, 0}, {-7, 190}, {313, -50}, {-100000, 100000}};
  for (const auto& p : places) {
    qv::kit::Palette palette{};
    palette.fill(0xAB);
    std::memcpy(before, kit.layer(1), sizeof before);
    std::int16_t width = 0;
    std::int16_t height = 0;
    const std::int16_t result = kit.loadImage(1, p[0], p[1], bytes, palette, width, height);
    if (result != qv::kit::kImageOk) {
      if (std::memcmp(before, kit.layer(1), sizeof before) != 0) std::abort();
      for (std::uint8_t c : palette) {
        if (c != 0xAB) std::abort();
      }
    } else {
      if (width <= 0 || height <= 0) std::abort();
    }
  }
  return 0;
}
