// Feeds arbitrary picture buffers, positions, angles, zooms and put modes to
// put, the rotated draw and the prepared draw. Nothing may be read or written
// outside the buffers, and the prepared draw must give exactly the rotated
// draw's pixels. Input: x, y, angle, zoom (little-endian 16-bit), one mode
// byte, then the picture buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "picture/picture.h"

namespace {

std::int16_t word(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pic = qv::picture;
  if (size < 9) return 0;
  const std::int16_t x = word(data), y = word(data + 2);
  const std::int16_t angle = word(data + 4), zoom = word(data + 6);
  pic::setPutMode((data[8] & 1) ? pic::PutMode::Solid : pic::PutMode::Transparent);
  const std::span<const std::uint8_t> picture(data + 9, size - 9);

  static std::uint8_t sampled[qv::kLayerSize];
  static std::uint8_t prepared[qv::kLayerSize];
  for (int k = 0; k < qv::kLayerSize; ++k) sampled[k] = static_cast<std::uint8_t>(k * 7 + 3);
  std::memcpy(prepared, sampled, sizeof sampled);

  pic::put(sampled, x, y, picture);
  pic::put(prepared, x, y, picture);
  const bool drawn = pic::drawRotated(sampled, x, y, picture, angle, zoom);
  pic::PreparedPicture pp;
  const bool ready = pp.prepare(picture, zoom);
  if (drawn != ready) std::abort();
  if (ready && !pp.draw(prepared, x, y, angle)) std::abort();
  if (std::memcmp(sampled, prepared, sizeof sampled) != 0) std::abort();

  // Grab the drawn place back into a buffer of some size; a refused grab
  // leaves the buffer alone, an accepted one writes the header it must.
  static std::uint8_t grabbed[pic::pictureBytes(64, 64)];
  const std::size_t room = std::min<std::size_t>(sizeof grabbed, (data[8] >> 1) * 40u);
  std::memset(grabbed, 0xA5, sizeof grabbed);
  const int w = pic::pictureWidth(picture) % 64, h = pic::pictureHeight(picture) % 64;
  const bool took =
      pic::grab(sampled, x, y, static_cast<std::int16_t>(x + w), static_cast<std::int16_t>(y + h),
                std::span<std::uint8_t>(grabbed, room));
  if (took) {
    const std::uint8_t header[4] = {static_cast<std::uint8_t>((w + 1) * 8 & 0xFF),
                                    static_cast<std::uint8_t>((w + 1) * 8 >> 8),
                                    static_cast<std::uint8_t>(h + 1), 0};
    if (std::memcmp(grabbed, header, 4) != 0) std::abort();
  } else {
    for (std::uint8_t b : grabbed)
      if (b != 0xA5) std::abort();
  }
  return 0;
}
