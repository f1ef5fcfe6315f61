// The game's picture machinery: picture buffers, grab and put, the program-wide
// put mode, the fixed clip box and the rotated, zoomed picture draw.
//
// A picture buffer is bytes: two little-endian 16-bit words (width x 8, height)
// followed by height rows of width pixel bytes, top row first. A layer is a
// 320 x 200 array of colour indices, row-major.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

inline constexpr int kLayerWidth = 320;
inline constexpr int kLayerHeight = 200;
inline constexpr int kLayerSize = kLayerWidth * kLayerHeight;

}  // namespace qv

namespace qv::picture {

enum class PutMode { Transparent, Solid };

// The put mode is one setting for the whole program; it starts transparent.
void setPutMode(PutMode mode);
PutMode putMode();

// Picture header accessors (0 when the buffer is shorter than the header).
int pictureWidth(std::span<const std::uint8_t> picture);
int pictureHeight(std::span<const std::uint8_t> picture);
// Bytes a picture of w x h needs: 4 + w * h.
constexpr std::size_t pictureBytes(int w, int h) { return 4 + static_cast<std::size_t>(w) * h; }

// Grabs the rectangle x1..x2, y1..y2 (ends included) of a layer into a picture
// buffer. Grab does not clip: a rectangle that is not inside the layer, or a
// buffer too small for it, is refused (returns false, nothing written).
bool grab(const std::uint8_t* layer, std::int16_t x1, std::int16_t y1, std::int16_t x2,
          std::int16_t y2, std::span<std::uint8_t> picture);

// Draws the picture unturned with its top-left pixel at (x, y), clipped to the
// clip box, obeying the put mode. A buffer shorter than its header says is
// drawn only as far as it holds pixels.
void put(std::uint8_t* layer, std::int16_t x, std::int16_t y,
         std::span<const std::uint8_t> picture);

// The 256-entry cosine table: entry i = round(256 cos(2 pi i / 256)).
const std::array<std::int16_t, 256>& cosineTable();

// Draws the picture turned clockwise by angle (256 units to the turn, taken
// modulo 256) and zoomed by about zoom / 100 into the box of the picture's own
// size at (x, y); clipped, obeying the put mode. Zoom below 1 is refused
// (returns false, nothing drawn).
bool drawRotated(std::uint8_t* layer, std::int16_t x, std::int16_t y,
                 std::span<const std::uint8_t> picture, std::int16_t angle, std::int16_t zoom);

}  // namespace qv::picture
