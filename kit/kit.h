// Our graphics kit: the visible screen (layer 0) and the off-screen layers,
// each 320 x 200 colour indices; the 256-colour palette (components 0..63);
// layer copy and clear, lines, filled boxes, block copy, palette step, image
// loading and text in the PC's 8 x 8 code page 437 font.
//
// Drawing operations never write outside a layer, whatever they are given.
// The block copy obeys the program-wide put mode of picture/picture.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture.h"

namespace qv::kit {

using Palette = std::array<std::uint8_t, kPaletteBytes>;

// A palette component of 0..63 (its low six bits taken) widened to 0..255 as
// the colour converter shows it: the six bits, then their top two repeated.
constexpr std::uint8_t widenComponent(std::uint8_t c) {
  const unsigned v = c & 63u;
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// Image load results.
inline constexpr std::int16_t kImageOk = 0;
inline constexpr std::int16_t kImageCannotOpen = 1;
inline constexpr std::int16_t kImageReadError = 2;
inline constexpr std::int16_t kImageUnknownFormat = 3;
// The largest image file the loader reads.
inline constexpr std::size_t kMaxImageFileBytes = 4u << 20;

class Kit {
 public:
  Kit();
  ~Kit();
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  // Starts the kit with `layers` off-screen layers (1..layers) besides layer 0.
  // 0 on success; 1 "386 or better CPU not found", 2 "No EMM driver detected",
  // 3 "Not enough free EMS memory". On this host start succeeds unless a
  // failure was requested with failNextStart (for tests), or more than 64 (or
  // a negative number of) layers are asked for (3). The layers start cleared
  // and their storage stays put until shutDown; starting again with the same
  // count keeps it (cleared), another count moves it.
  std::int16_t start(std::int16_t layers, std::int16_t soundSlots, std::int16_t extraMemory);
  // Makes the next start fail with code 1, 2 or 3 (any other code: no failure).
  void failNextStart(std::int16_t code);
  // The text of the last failure, trailing blanks removed ("" when none).
  std::string errorText() const;
  // Releases the layers; harmless when never started and when called twice.
  void shutDown();
  bool started() const;
  // Switches to the 320 x 200 x 256 mode: layer 0 and the palette are shown.
  void graphicsMode();
  bool inGraphicsMode() const;

  // Layer n (0 the screen), or nullptr when it does not exist.
  std::uint8_t* layer(int n);
  const std::uint8_t* layer(int n) const;
  int layerCount() const;  // including layer 0; 0 when not started

  void copyLayer(int source, int destination);
  void clearLayer(int n);
  // Both end points drawn; clipped pixel by pixel.
  void line(int n, int x1, int y1, int x2, int y2, std::uint8_t colour);
  // Columns x1..x2 of rows y1..y2; the part outside the layer is not drawn,
  // and nothing when x1 > x2 or y1 > y2.
  void box(int n, int x1, int y1, int x2, int y2, std::uint8_t colour);
  // The rectangle x1..x2, y1..y2 of layer `source` lands with its top-left
  // corner at (x, y) of `destination`; clipped to both layers; colour 0 skipped
  // in transparent put mode.
  void blockCopy(int source, int x1, int y1, int x2, int y2, int destination, int x, int y);

  // Components keep their low six bits, as the colour converter takes them.
  void setPalette(const Palette& palette);
  const Palette& shownPalette() const;
  // Every component of every shown entry moves one unit toward (r, g, b),
  // each taken within 0..63; components already there stay.
  void paletteStep(int r, int g, int b);

  // Prints code page 437 bytes in the 8 x 8 font at (x, y): only set pixels
  // are drawn, 8 pixels per character, clipped.
  void print(int n, std::string_view cp437Text, int x, int y, std::uint8_t colour);

  // Loads an image (BMP, PCX or memory dump, told by its first byte) onto
  // layer n at (x, y), clipped, and its colours into `palette`. Result
  // kImage*; width and height of the image. A refused file leaves the layer,
  // the palette, width and height untouched; cut-off data is a read error.
  //  'B': Windows BMP, 8 bits, uncompressed, 40-byte information header and
  //       all 256 entries after it; rows bottom-up (or top-down for a negative
  //       height), each padded to 4 bytes. Components divided by 4.
  //  10:  PCX version 5, run-length encoded, 8 bits, one plane; the palette
  //       after the marker byte 12 that follows the image (or ends the file).
  //       Components divided by 4.
  //  253: memory dump: 253, segment, offset, length (16-bit words). Only dumps
  //       of the screen segment 0xA000 whose 1..64000 bytes lie on the screen:
  //       byte i lands at screen offset `offset + i`, moved by (x, y). Then
  //       optionally 768 palette bytes (low six bits kept); the width is 320.
  // `file` may be nullptr (cannot open); it is read, not closed, and at most kMaxImageFileBytes of
  // it are taken (a larger file is refused as not recognised). A layer that does not exist gives
  // kImageCannotOpen.
  std::int16_t loadImage(int n, int x, int y, std::FILE* file, Palette& palette,
                         std::int16_t& width, std::int16_t& height);
  std::int16_t loadImage(int n, int x, int y, std::span<const std::uint8_t> bytes, Palette& palette,
                         std::int16_t& width, std::int16_t& height);

  // Called after every operation that changes what the screen shows through
  // the kit: copy, clear, line, box, block copy, print and image load with
  // layer 0 as destination, setting or stepping the palette, entering
  // graphics mode. The host uses it to present the screen.
  void setScreenHook(std::function<void()> hook);

 private:
  struct State;
  State* state_;
};

// Turns UTF-8 text into code page 437 bytes ('?' for characters it lacks).
std::string toCp437(std::string_view utf8);

// The 8 x 8 glyph of a code page 437 character: 8 rows, top first, bit 7 leftmost.
const std::array<std::uint8_t, 8>& glyph(std::uint8_t ch);

// An 8-bit Windows BMP of the width x height colour indices at `pixels` (row-
// major, top row first): 54-byte header, uncompressed, 256 palette entries
// stored B, G, R, 0 with each component widened by widenComponent,
// rows bottom-up, each padded to a multiple of 4 bytes. Empty when width or
// height is not positive or pixels is nullptr.
std::vector<std::uint8_t> encodeBmp(const std::uint8_t* pixels, int width, int height,
                                    const Palette& palette);

}  // namespace qv::kit
