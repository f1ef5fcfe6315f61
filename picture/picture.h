// The game's picture machinery: picture buffers, grab and put, the program-wide
// put mode, the fixed clip box and the rotated, zoomed picture draw.
//
// A picture buffer is bytes: two little-endian 16-bit words (width x 8, height)
// followed by height rows of width pixel bytes, top row first. Layers:
// picture/layer.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/layer.h"

namespace qv::picture {

enum class PutMode { Transparent, Solid };

// The put mode is one setting for the whole program; it starts transparent.
void setPutMode(PutMode mode);
PutMode putMode();

// Picture header accessors (0 when the buffer is shorter than the header).
int pictureWidth(std::span<const std::uint8_t> picture);
int pictureHeight(std::span<const std::uint8_t> picture);
// Bytes a picture of w x h needs: 4 + w * h.
constexpr std::size_t pictureBytes(int w, int h) {
  return 4 + static_cast<std::size_t>(w) * h;
}

// Grabs the rectangle x1..x2, y1..y2 (ends included) of a layer into a picture
// buffer. Grab does not clip: a rectangle that is not inside the layer, or a
// buffer too small for it (or a null layer), is refused (returns false,
// nothing written).
bool grab(const std::uint8_t* layer, std::int16_t x1, std::int16_t y1, std::int16_t x2,
          std::int16_t y2, std::span<std::uint8_t> picture);

// Draws the picture unturned with its top-left pixel at (x, y), clipped to the
// clip box, obeying the put mode. A buffer shorter than its header says is
// drawn only as far as it holds pixels.
void put(std::uint8_t* layer, std::int16_t x, std::int16_t y,
         std::span<const std::uint8_t> picture);

// Copies n pixels from src to dst, obeying the put mode (colour 0 skipped when
// transparent). The kit's block copy and the picture draws share it.
void putRow(std::uint8_t* dst, const std::uint8_t* src, int n);

// The 256-entry cosine table: entry i = round(256 cos(2 pi i / 256)).
const std::array<std::int16_t, 256>& cosineTable();

// Draws the picture turned clockwise by angle (256 units to the turn, taken
// modulo 256) and zoomed by about zoom / 100 into the box of the picture's own
// size at (x, y); clipped, obeying the put mode. Zoom below 1 is refused
// (returns false, nothing drawn), as is a null layer. A buffer shorter than
// its header says keeps the header's geometry; box pixels whose picture pixel
// it does not hold are left unchanged.
bool drawRotated(std::uint8_t* layer, std::int16_t x, std::int16_t y,
                 std::span<const std::uint8_t> picture, std::int16_t angle, std::int16_t zoom);

// A picture turned once, at set-up, for the four quarter turns (angles 0, 64,
// 128 and 192, and every angle equal to one of them modulo 256) at one zoom, so
// that the race's tiles are drawn as clipped row copies instead of being
// sampled pixel by pixel. draw gives exactly the pixels of drawRotated with the
// same picture, angle and zoom, in either put mode; angles that are not quarter
// turns are drawn by drawRotated on the copy of the picture kept here.
//
// prepare allocates (once per picture, at set-up); draw never allocates.
class PreparedPicture {
 public:
  // Copies and turns the picture. Refuses a zoom below 1 (returns false and
  // then holds nothing, like a default-constructed one, which draws nothing).
  bool prepare(std::span<const std::uint8_t> picture, std::int16_t zoom);

  bool isPrepared() const { return zoom_ >= 1; }
  int width() const { return w_; }
  int height() const { return h_; }
  std::int16_t zoom() const { return zoom_; }
  // True when draw takes the row-copy path for this angle.
  bool takesFastPath(std::int16_t angle) const;

  // Same as drawRotated(layer, x, y, picture, angle, zoom()) on the prepared
  // picture; returns false (nothing drawn) when nothing is prepared.
  bool draw(std::uint8_t* layer, std::int16_t x, std::int16_t y, std::int16_t angle) const;

 private:
  struct Span {
    std::int16_t begin = 0;  // first written box column of the row
    std::int16_t end = 0;    // one past the last; begin == end: nothing written
  };
  struct Quarter {
    bool ready = false;     // the turned rows are exact (else drawRotated is used)
    bool fullRows = false;  // every row writes all its w box columns
  };

  std::vector<std::uint8_t> picture_;  // the copy, in the buffer format
  std::vector<std::uint8_t> turned_;   // 4 turned boxes of w x h pixels
  std::vector<Span> spans_;            // 4 x h written spans
  std::array<Quarter, 4> quarters_{};
  int w_ = 0;
  int h_ = 0;
  std::int16_t zoom_ = 0;
};

}  // namespace qv::picture
