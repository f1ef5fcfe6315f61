/*
 * Checks kit's image loader with BMP, PCX and screen memory dump files, and encodeBmp, which also
 * makes the BMP input. Most files are built in memory as byte vectors, loaded through the fixture
 * into layer 1, and compared with the source pixels and colours. The fixture's palette, width and
 * height take the loader's output, so a test can fill them with marker values first and see
 * whether a call changed them. The last parts read real files: pictures written by ImageMagick,
 * skipped when it is absent, and the fuzz seed images.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace qv::kit {
namespace {

class ImageTest : public ::testing::Test {
 protected:
  // Starting with 2 gives layers 0, 1 and 2, so layer 3 is the first one that does not exist.
  void SetUp() override { ASSERT_EQ(kit.start(2, 0, 0), 0); }

  // Results go into the fixture's palette, width and height, which keep their values from one call
  // to the next within a test. A test that asks whether a load wrote them must reset them first.
  std::int16_t load(std::span<const std::uint8_t> bytes, int x = 0, int y = 0, int n = 1) {
    return kit.loadImage(n, x, y, bytes, palette, width, height);
  }
  // The index is not checked: x must stay in 0..319 and y in 0..199. With x = 320 it would read
  // column 0 of the next row.
  std::uint8_t at(int x, int y, int n = 1) { return kit.layer(n)[y * 320 + x]; }

  Kit kit;
  Palette palette{};
  // No loaded image has a size of -1, so finding it after a call means that the loader did not
  // write the size.
  std::int16_t width = -1;
  std::int16_t height = -1;
};

// Components stay within 0..63. Neighbours differ, so swapped colour channels show up: entry 1 is
// 21, 28, 35.
Palette rampPalette() {
  Palette p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>((i * 7) % 64);
  return p;
}

TEST_F(ImageTest, EncodedBmpLoadsBackWithTheSamePixelsAndPalette) {
  // Widths with and without row padding.
  for (int w : {8, 5, 320}) {
    const int h = 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
    // The factor 37 is odd, so 256 pixels in a row have 256 different values and a misplaced row
    // or column is noticed.
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>(i * 37 + 1);
    const Palette colours = rampPalette();
    const std::vector<std::uint8_t> bmp = encodeBmp(pixels.data(), w, h, colours);
    // BMP rows are padded to a multiple of 4 bytes: width 5 gives (5 + 3) / 4 * 4 = 8, and width 8
    // stays 8.
    const std::size_t stride = static_cast<std::size_t>((w + 3) / 4 * 4);
    // 54 header bytes, then 256 palette entries of 4 bytes, then the padded rows. For width 5 that
    // is 54 + 1024 + 24 = 1102.
    ASSERT_EQ(bmp.size(), 54 + 1024 + stride * h) << w;
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Entry 1 is stored B, G, R, 0 with each component widened to 8 bits.
    const unsigned r = colours[3], g = colours[4], b = colours[5];
    // The top two of the six bits are repeated at the bottom, so 63 becomes 255 rather than 252.
    // Here blue is 35, stored as 140 | 2 = 142.
    EXPECT_EQ(bmp[54 + 4], (b << 2) | (b >> 4));
    EXPECT_EQ(bmp[54 + 5], (g << 2) | (g >> 4));
    EXPECT_EQ(bmp[54 + 6], (r << 2) | (r >> 4));
    EXPECT_EQ(bmp[54 + 7], 0);

    kit.clearLayer(1);
    // 99 is outside the 0..63 range, so the comparison below passes only if the load replaced each
    // component.
    palette.fill(99);
    ASSERT_EQ(load(bmp), kImageOk) << w;
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    EXPECT_EQ(palette, colours);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(at(x, y), pixels[static_cast<std::size_t>(y * w + x)])
            << w << " " << x << "," << y;
      }
    }
    // At full width there is no column to the right, and at(320, 0) would read the first pixel of
    // row 1.
    if (w < 320) {
      EXPECT_EQ(at(w, 0), 0) << "nothing beyond the image";
    }
  }
}

// The rows of an encoded file are reversed by hand. Width 4 needs no padding, so a stored row is
// exactly w bytes and the pixel data begins at 54 + 1024 = 1078.
TEST_F(ImageTest, TopDownBmpLoadsTheRightWayUp) {
  const int w = 4, h = 3;
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<std::uint8_t> bmp = encodeBmp(pixels.data(), w, h, rampPalette());
  // Store the rows top first and say so with a negative height.
  std::vector<std::uint8_t> rows(bmp.begin() + 1078, bmp.end());
  for (int r = 0; r < h; ++r) {
    // Source row h - 1 - r comes from the copy in rows, because reversing inside bmp would
    // overwrite rows still to be read. For r = 0 the last stored row, the top of the picture,
    // moves to the front.
    std::copy(rows.begin() + (h - 1 - r) * w, rows.begin() + (h - r) * w,
              bmp.begin() + 1078 + r * w);
  }
  const std::int32_t negative = -h;
  // The height field is the 4 bytes at offset 22. The copy uses the host's byte order, which has
  // to be little-endian to match the file.
  std::memcpy(bmp.data() + 22, &negative, 4);
  ASSERT_EQ(load(bmp), kImageOk);
  // The sign only tells the row order; the reported height is 3, not -3.
  EXPECT_EQ(height, h);
  for (int i = 0; i < w * h; ++i)
    EXPECT_EQ(at(i % w, i / w), pixels[static_cast<std::size_t>(i)]) << i;
}

TEST(EncodeBmp, RefusesNoPixelsOrEmptySize) {
  const Palette p{};
  // A real pixel to point at, so that the size alone is the reason for the two refusals below.
  const std::uint8_t one = 1;
  EXPECT_TRUE(encodeBmp(nullptr, 1, 1, p).empty());
  EXPECT_TRUE(encodeBmp(&one, 0, 1, p).empty());
  EXPECT_TRUE(encodeBmp(&one, 1, -1, p).empty());
}

// Hand-made PCX: version 5, run-length encoded, 8 bits, one plane, the
// palette (0..255 components) after the marker byte 12.
std::vector<std::uint8_t> makePcx(int w, int h, const std::vector<std::uint8_t>& pixels,
                                  const std::vector<std::uint8_t>& colours, int bytesPerLine = 0) {
  // 0 asks for the usual line length, the width rounded up to even: 5 gives 6, 4 stays 4.
  if (bytesPerLine == 0) bytesPerLine = w + (w & 1);
  std::vector<std::uint8_t> b(128, 0);
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
  // PCX stores the last column and row, not the size, low byte first. The first column and row,
  // bytes 4 to 7, stay 0, so the width is last - first + 1.
  b[8] = static_cast<std::uint8_t>(w - 1), b[9] = static_cast<std::uint8_t>((w - 1) >> 8);
  b[10] = static_cast<std::uint8_t>(h - 1), b[11] = static_cast<std::uint8_t>((h - 1) >> 8);
  b[65] = 1;
  b[66] = static_cast<std::uint8_t>(bytesPerLine),
  b[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
  for (int y = 0; y < h; ++y) {
    // Runs of equal bytes, at most 63 long, padding bytes 0.
    int x = 0;
    // Runs are counted per line and stop at its end, so this encoder does not make a run that
    // crosses lines.
    while (x < bytesPerLine) {
      const auto value = [&](int i) {
        return i < w ? pixels[static_cast<std::size_t>(y * w + i)] : 0;
      };
      int run = 1;
      while (x + run < bytesPerLine && run < 63 && value(x + run) == value(x)) ++run;
      // A byte with both top bits set is read as a run count, so even a single pixel of 0xC0 or
      // more needs a count in front: 200 is written as 0xC1, 200. The count has six bits, hence
      // the limit of 63.
      if (run > 1 || value(x) >= 0xC0) b.push_back(static_cast<std::uint8_t>(0xC0 | run));
      b.push_back(static_cast<std::uint8_t>(value(x)));
      x += run;
    }
  }
  b.push_back(12);
  b.insert(b.end(), colours.begin(), colours.end());
  return b;
}

// Builds a dump: the byte 253, then segment, offset and length as 16-bit values with the low byte
// first, then the data. Pass empty colours for a dump without a palette. The length field holds at
// most 65535, enough for the 64000 bytes of a full screen.
std::vector<std::uint8_t> makeDump(std::uint16_t segment, std::uint16_t offset,
                                   const std::vector<std::uint8_t>& data,
                                   const std::vector<std::uint8_t>& colours) {
  const auto length = static_cast<std::uint16_t>(data.size());
  std::vector<std::uint8_t> b = {253,
                                 static_cast<std::uint8_t>(segment),
                                 static_cast<std::uint8_t>(segment >> 8),
                                 static_cast<std::uint8_t>(offset),
                                 static_cast<std::uint8_t>(offset >> 8),
                                 static_cast<std::uint8_t>(length),
                                 static_cast<std::uint8_t>(length >> 8)};
  b.insert(b.end(), data.begin(), data.end());
  b.insert(b.end(), colours.begin(), colours.end());
  return b;
}

// Scale 1 gives components of 0..63 as the kit keeps them, scale 4 the same colours in the 8-bit
// range of a PCX file. A file made with scale 4 must therefore load as colours256(1).
std::vector<std::uint8_t> colours256(int scale) {
  std::vector<std::uint8_t> c(768);
  for (std::size_t i = 0; i < c.size(); ++i)
    c[i] = static_cast<std::uint8_t>(((i * 5) % 64) * scale);
  return c;
}

TEST_F(ImageTest, HandMadePcxLoadsWithPaddingAndRunsAcrossRows) {
  const int w = 5, h = 3;
  // Covers the encoder's cases: a run of plain bytes, a run of 0xC5, a line of one colour, and a
  // single 200 that needs its own count.
  const std::vector<std::uint8_t> pixels = {1, 1, 1, 0xC5, 0xC5, 2, 2, 2, 2, 2, 0, 9, 0, 9, 200};
  kit.box(1, 0, 0, 319, 199, 77);
  // Bytes after the palette are not part of it.
  std::vector<std::uint8_t> file = makePcx(w, h, pixels, colours256(4));
  file.insert(file.end(), {1, 2, 3});
  ASSERT_EQ(load(file, 7, 9), kImageOk);
  EXPECT_EQ(width, w);
  EXPECT_EQ(height, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(at(7 + x, 9 + y), pixels[static_cast<std::size_t>(y * w + x)]);
    // Each line of 5 pixels is stored as 6 bytes; column 12 must keep the background although the
    // file has a byte for it.
    EXPECT_EQ(at(7 + w, 9 + y), 77) << "line padding is not drawn";
  }
  const auto expected = colours256(1);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), expected.begin()));

  // A run that goes on into the next line (allowed by many writers).
  std::vector<std::uint8_t> b(makePcx(4, 2, std::vector<std::uint8_t>(8, 0), colours256(4)));
  // Keeps only the 128-byte header of the 4 x 2 picture, so that pixel data can be written by
  // hand.
  b.resize(128);
  b.push_back(0xC8), b.push_back(7);  // 8 pixels of colour 7: both lines
  b.push_back(12);
  const auto c = colours256(4);
  b.insert(b.end(), c.begin(), c.end());
  kit.clearLayer(1);
  ASSERT_EQ(load(b), kImageOk);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(at(i % 4, i / 4), 7);
}

TEST_F(ImageTest, MemoryDumpLandsAtItsScreenOffsetShiftedAndClipped) {
  // A full screen dump with a palette of components 0..63.
  std::vector<std::uint8_t> screen(64000);
  // 320 is not a multiple of 251, so successive rows differ and a row shift cannot go unnoticed.
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i % 251);
  ASSERT_EQ(load(makeDump(0xA000, 0, screen, colours256(1))), kImageOk);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), kit.layer(1)));
  const auto expected = colours256(1);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), expected.begin()));

  // Part of a screen from row 1, column 318, without a palette, shifted by
  // (1, 2): the row pieces stay rows, and what passes the right edge is cut.
  kit.clearLayer(1);
  palette.fill(42);
  // Offset 638 is row 1, column 318. Unshifted, 5 and 6 end row 1 while 7 and 8 begin row 2. The
  // shift moves 5 to (319, 3), 6 to column 320, where it is cut, and 7 and 8 to (1, 4) and (2, 4).
  ASSERT_EQ(load(makeDump(0xA000, 320 + 318, {5, 6, 7, 8}, {}), 1, 2), kImageOk);
  EXPECT_EQ(at(319, 3), 5);
  EXPECT_EQ(at(1, 4), 7);
  EXPECT_EQ(at(2, 4), 8);
  // Pixel 6 would land here if it wrapped into the next row instead of being cut.
  EXPECT_EQ(at(0, 4), 0);
  EXPECT_EQ(palette[0], 42) << "no palette in the file: palette untouched";

  // Palette bytes keep their low six bits, as the colour converter takes them.
  ASSERT_EQ(load(makeDump(0xA000, 0, {1}, std::vector<std::uint8_t>(768, 64 + 7))), kImageOk);
  for (std::uint8_t c : palette) ASSERT_EQ(c, 7);
}

TEST_F(ImageTest, ImageIsClippedToTheLayer) {
  std::vector<std::uint8_t> pixels(320 * 200);
  // Values run from 1 to 13, so a 0 in the cleared layer means that nothing was drawn there.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(1 + i % 13);
  const auto bmp = encodeBmp(pixels.data(), 320, 200, Palette{});
  const struct {
    int x, y;
  } cases[] = {{-10, 190}, {300, -150}, {0, 0}, {320, 0}, {0, -200}, {INT_MIN, INT_MAX}};
  for (const auto& c : cases) {
    kit.clearLayer(1);
    ASSERT_EQ(load(bmp, c.x, c.y), kImageOk);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        // The subtraction is done in 64 bits because x - INT_MIN does not fit in an int.
        const long long ix = static_cast<long long>(x) - c.x, iy = static_cast<long long>(y) - c.y;
        const bool inside = ix >= 0 && ix < 320 && iy >= 0 && iy < 200;
        ASSERT_EQ(at(x, y), inside ? pixels[static_cast<std::size_t>(iy * 320 + ix)] : 0)
            << c.x << "," << c.y << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(ImageTest, RefusedFilesGiveTheirCodeAndLeaveLayerAndPaletteUntouched) {
  std::vector<std::uint8_t> pixels(8 * 4, 3);
  const auto bmp = encodeBmp(pixels.data(), 8, 4, Palette{});
  // Takes the file by value and returns the changed copy, so bmp and pcx stay valid for the other
  // cases and the checks at the end. The new bytes must fit inside the file, which keeps its
  // length.
  const auto withBytes = [](std::vector<std::uint8_t> b, std::size_t at,
                            std::vector<std::uint8_t> v) {
    std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  const auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  const auto pcx = makePcx(4, 2, std::vector<std::uint8_t>(8, 1), colours256(4));
  const std::vector<std::uint8_t> screen(64000, 1);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::int16_t result;
  } cases[] = {
      {"empty", {}, kImageReadError},
      {"unknown kind", {'G', 'I', 'F', '8', '9', 'a'}, kImageUnknownFormat},
      {"B but not BM", withBytes(bmp, 1, {'A'}), kImageUnknownFormat},
      {"BMP header cut", std::vector<std::uint8_t>(bmp.begin(), bmp.begin() + 30), kImageReadError},
      {"BMP palette cut", std::vector<std::uint8_t>(bmp.begin(), bmp.begin() + 600),
       kImageReadError},
      {"BMP pixels cut", cut(bmp, 1), kImageReadError},
      {"BMP 24 bits", withBytes(bmp, 28, {24}), kImageUnknownFormat},
      {"BMP run-length", withBytes(bmp, 30, {1}), kImageUnknownFormat},
      {"BMP 16 colours", withBytes(bmp, 46, {16}), kImageUnknownFormat},
      {"BMP other header", withBytes(bmp, 14, {108}), kImageUnknownFormat},
      {"BMP zero width", withBytes(bmp, 18, {0, 0, 0, 0}), kImageUnknownFormat},
      {"BMP negative width", withBytes(bmp, 18, {0xF8, 0xFF, 0xFF, 0xFF}), kImageUnknownFormat},
      {"BMP huge width", withBytes(bmp, 18, {0, 0, 0, 0x40}), kImageUnknownFormat},
      {"BMP huge size", withBytes(bmp, 18, {0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0, 0}), kImageReadError},
      {"BMP data before palette end", withBytes(bmp, 10, {54, 0, 0, 0}), kImageUnknownFormat},
      {"BMP data far away", withBytes(bmp, 10, {0, 0, 0, 0x80}), kImageReadError},
      {"PCX version 3", withBytes(pcx, 1, {3}), kImageUnknownFormat},
      {"PCX unencoded", withBytes(pcx, 2, {0}), kImageUnknownFormat},
      {"PCX 3 planes", withBytes(pcx, 65, {3}), kImageUnknownFormat},
      {"PCX header cut", std::vector<std::uint8_t>(pcx.begin(), pcx.begin() + 100),
       kImageReadError},
      {"PCX image cut", std::vector<std::uint8_t>(pcx.begin(), pcx.begin() + 129), kImageReadError},
      {"PCX palette cut", cut(pcx, 1), kImageReadError},
      {"PCX no palette marker", withBytes(pcx, pcx.size() - 769, {11}), kImageUnknownFormat},
      {"PCX huge size", withBytes(withBytes(pcx, 8, {0xFE, 0x7F, 0xFE, 0x7F}), 66, {0xFF, 0x7F}),
       kImageReadError},
      {"PCX lines too short", withBytes(pcx, 66, {2, 0}), kImageUnknownFormat},
      {"PCX reversed window", withBytes(pcx, 4, {9, 0}), kImageUnknownFormat},
      {"dump header cut", {253, 0, 0xA0, 0, 0}, kImageReadError},
      {"dump data cut", cut(makeDump(0xA000, 0, screen, {}), 1), kImageReadError},
      {"dump palette cut", cut(makeDump(0xA000, 0, screen, colours256(1)), 1), kImageReadError},
      {"dump of nothing", makeDump(0xA000, 0, {}, colours256(1)), kImageUnknownFormat},
      {"dump other segment", makeDump(0xB800, 0, {1, 2}, {}), kImageUnknownFormat},
      {"dump beyond the screen", makeDump(0xA000, 63999, {1, 2}, {}), kImageUnknownFormat},
  };
  for (const auto& c : cases) {
    // The markers are set again for each case, so a change is reported under the case that made
    // it.
    kit.box(1, 0, 0, 319, 199, 77);
    palette.fill(55);
    width = -1;
    height = -1;
    EXPECT_EQ(load(c.bytes), c.result) << c.what;
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(kit.layer(1)[i], 77) << c.what;
    for (std::uint8_t v : palette) ASSERT_EQ(v, 55) << c.what;
    EXPECT_EQ(width, -1) << c.what;
  }
  // The unchanged fixtures load, so each case above failed for its own fault.
  EXPECT_EQ(load(bmp), kImageOk);
  EXPECT_EQ(load(pcx), kImageOk);
  EXPECT_EQ(load(makeDump(0xA000, 0, screen, colours256(1))), kImageOk);
  // 63998 + 2 is exactly 64000, the last dump that fits; the refused one at 63999 ends one byte
  // later.
  EXPECT_EQ(load(makeDump(0xA000, 63998, {1, 2}, {})), kImageOk);
  EXPECT_EQ(load(bmp, 0, 0, 3), kImageCannotOpen) << "no layer 3";
}

TEST_F(ImageTest, FileLoadingReportsOpenReadAndSizeFailures) {
  // The cast picks the overload that takes a FILE*.
  EXPECT_EQ(kit.loadImage(1, 0, 0, static_cast<std::FILE*>(nullptr), palette, width, height),
            kImageCannotOpen);

  // A folder opens for reading but cannot be read.
  std::FILE* folder = std::fopen("/", "r");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(kit.loadImage(1, 0, 0, folder, palette, width, height), kImageReadError);
  std::fclose(folder);

  std::vector<std::uint8_t> pixels(16, 4);
  const auto bmp = encodeBmp(pixels.data(), 4, 4, rampPalette());
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fwrite(bmp.data(), 1, bmp.size(), f);
  // Besides going back to the start, this is the repositioning that C requires between writing and
  // reading one stream.
  std::rewind(f);
  EXPECT_EQ(kit.loadImage(1, 0, 0, f, palette, width, height), kImageOk);
  EXPECT_EQ(palette, rampPalette());
  EXPECT_EQ(at(3, 3), 4);
  // The same file grown past the limit is refused.
  std::fseek(f, static_cast<long>(kMaxImageFileBytes), SEEK_SET);
  std::fputc(0, f);
  std::rewind(f);
  EXPECT_EQ(kit.loadImage(1, 0, 0, f, palette, width, height), kImageUnknownFormat);
  std::fclose(f);
}

// Images written by ImageMagick's convert: a 32 x 16 picture of 256 distinct
// colours (components multiples of 4), so that the colour table is full.
class ConvertedImageTest : public ImageTest {
 protected:
  static constexpr int kW = 32;
  static constexpr int kH = 16;
  // The low six bits of i set red and the upper two set blue, so 256 values of i give 256 colours;
  // i = 65 is (4, 28, 80). With 512 pixels each colour appears twice.
  static std::array<std::uint8_t, 3> colourAt(int x, int y) {
    const int i = (y * kW + x) % 256;
    return {static_cast<std::uint8_t>(i % 64 * 4), static_cast<std::uint8_t>(i * 7 % 64 * 4),
            static_cast<std::uint8_t>(i / 64 * 20 * 4 % 256)};
  }

  // Writes the picture as a PPM and converts it; "" when convert is missing.
  std::string convert(const std::string& args, const std::string& prefix, const std::string& name) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) return "";
    // The process id keeps test programs running at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("kit_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string ppm = (dir / "in.ppm").string();
    {
      // The enclosing block closes the stream, so the whole picture is on disk before convert
      // reads it.
      std::ofstream out(ppm, std::ios::binary);
      out << "P6\n" << kW << " " << kH << "\n255\n";
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const auto c = colourAt(x, y);
          out.write(reinterpret_cast<const char*>(c.data()), 3);
        }
      }
    }
    const std::string target = (dir / name).string();
    // The prefix stands directly before the quoted path, so the shell joins both into one argument
    // such as BMP3:/tmp/x.bmp.
    const std::string command = "convert '" + ppm + "' " + args + " " + prefix + "'" + target + "'";
    // EXPECT, not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return target;
  }

  // The converter chooses the order of the colour table, so pixel indices cannot be predicted.
  // Each pixel is looked up in the loaded palette and its colour compared instead.
  void loadAndCheck(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    const std::int16_t result = kit.loadImage(1, 100, 50, f, palette, width, height);
    std::fclose(f);
    ASSERT_EQ(result, kImageOk) << path;
    EXPECT_EQ(width, kW);
    EXPECT_EQ(height, kH);
    std::set<std::array<std::uint8_t, 3>> used;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const std::size_t index = at(100 + x, 50 + y);
        const auto c = colourAt(x, y);
        const std::array<std::uint8_t, 3> shown = {palette[3 * index], palette[3 * index + 1],
                                                   palette[3 * index + 2]};
        // Multiples of 4 survive the reduction from 8 to 6 bits exactly: 252 becomes 63. The outer
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        ASSERT_EQ(shown, (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(c[0] / 4),
                                                      static_cast<std::uint8_t>(c[1] / 4),
                                                      static_cast<std::uint8_t>(c[2] / 4)}))
            << path << " at " << x << "," << y;
        used.insert(shown);
      }
    }
    EXPECT_EQ(used.size(), 256u) << "every entry of the colour table is in use";
    // The columns just left and right of the picture must still be 0 from the start of the kit.
    EXPECT_EQ(at(99, 50), 0);
    EXPECT_EQ(at(100 + kW, 50 + kH - 1), 0);
  }
};

TEST_F(ConvertedImageTest, Bmp3WithAFullColourTable) {
  const std::string path = convert("-type palette -colors 256 -compress none", "BMP3:", "x.bmp");
  if (path.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // The writer's own header: uncompressed, 8 bits, 256 colours in the table.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> head(54);
  in.read(reinterpret_cast<char*>(head.data()), 54);
  // Makes sure the converter wrote the intended kind of file. Otherwise the load below could pass
  // without testing a full table.
  ASSERT_EQ(head[28], 8);
  ASSERT_EQ(head[30], 0);
  ASSERT_EQ(head[46] | (head[47] << 8), 256);
  loadAndCheck(path);
}

TEST_F(ConvertedImageTest, Pcx) {
  // With no prefix, convert takes the format from the .pcx extension.
  const std::string path = convert("-type palette", "", "x.pcx");
  if (path.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  loadAndCheck(path);
}

TEST_F(ImageTest, FuzzSeedsAreValidImages) {
  const char* source = std::getenv("QV_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "QV_SOURCE_DIR is not set";
  const auto dir = std::filesystem::path(source) / "tests/fuzz/corpus/fuzz_image";
  int seeds = 0;
  // Every entry in the folder has to load, so a deliberately broken file cannot be kept among
  // these seeds.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    EXPECT_EQ(load(bytes), kImageOk) << entry.path();
    ++seeds;
  }
  // Without this an empty folder would pass, as the loop would check nothing.
  EXPECT_GE(seeds, 3);
}

}  // namespace
}  // namespace qv::kit
