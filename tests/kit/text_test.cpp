/*
 * Checks the 8x8 glyph table, the drawing of text onto a 320x200 layer and the turning of UTF-8
 * into code page 437. The glyphs are compared with console fonts that gzip unpacks from the
 * system's folder, so both the fonts and gzip must be installed. The two drawing tests take
 * glyph() as their reference for what print should set, and so lean on the font test for the
 * shapes themselves. Each of them starts its own Kit and reads the pixels back from layer 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace qv::kit {
namespace {

// The glyph bytes of a console font, read the way the build reads them.
std::vector<std::uint8_t> consoleFont(const char* name) {
  const std::string path = std::string("/usr/share/consolefonts/") + name;
  std::vector<std::uint8_t> bytes;
  // A missing font gives an empty vector, since gzip's error text is thrown away; the caller's
  // size check is what reports it.
  std::FILE* pipe = popen(("gzip -dc '" + path + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return bytes;
  int c = 0;
  while ((c = std::fgetc(pipe)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
  pclose(pipe);
  return bytes;
}

std::array<std::uint8_t, 8> psfGlyph(const std::vector<std::uint8_t>& font, int code) {
  std::array<std::uint8_t, 8> g{};
  // The glyphs follow a 4-byte header, eight bytes each: 'A' (65) starts at 4 + 65 * 8 = 524. The
  // caller must have checked the font's size.
  for (std::size_t r = 0; r < 8; ++r) g[r] = font[4 + static_cast<std::size_t>(code) * 8 + r];
  return g;
}

TEST(Font, GlyphsAreTheConsoleFontsCodePage437Ones) {
  const auto cp865 = consoleFont("cp865-8x8.psf.gz");
  const auto cp850 = consoleFont("cp850-8x8.psf.gz");
  ASSERT_EQ(cp865.size(), 4u + 256 * 8);
  ASSERT_EQ(cp850.size(), 4u + 256 * 8);
  // 'A' as its bytes are written in the font file.
  EXPECT_EQ(glyph('A'),
            (std::array<std::uint8_t, 8>{0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}));
  const int codes[] = {0x01, 'A', 'z', 0x81, 0x8E, 0x9A, 0xB0, 0xDB, 0xE1, 0xF8, 0xFE};
  for (int code : codes) {
    EXPECT_EQ(glyph(static_cast<std::uint8_t>(code)), psfGlyph(cp865, code)) << code;
  }
  // The three code page 437 characters that code page 865 lacks.
  EXPECT_EQ(glyph(0x9B), psfGlyph(cp850, 0xBD));
  EXPECT_EQ(glyph(0x9D), psfGlyph(cp850, 0xBE));
  EXPECT_EQ(glyph(0xAF), psfGlyph(cp850, 0xAF));
  EXPECT_NE(glyph(0x9B), psfGlyph(cp865, 0x9B));
}

TEST(Print, DrawsOnlyTheGlyphsSetPixelsEightPerCharacter) {
  Kit kit;
  ASSERT_EQ(kit.start(1, 0, 0), 0);
  kit.box(1, 0, 0, 319, 199, 5);
  kit.print(1, "A\x81", 100, 50, 255);
  for (int c = 0; c < 2; ++c) {
    const auto& g = glyph(c == 0 ? 'A' : 0x81);
    for (int r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) {
        // Bit 7 is the leftmost pixel: the row 0x38 sets columns 2, 3 and 4.
        const bool set = (g[r] >> (7 - b)) & 1;
        EXPECT_EQ(kit.layer(1)[(50 + r) * 320 + 100 + 8 * c + b], set ? 255 : 5)
            << c << " " << r << " " << b;
      }
    }
  }
  int changed = 0;
  // The loop above looks only at the 16x8 text area; this count also catches pixels drawn
  // elsewhere.
  for (int i = 0; i < 64000; ++i) changed += kit.layer(1)[i] != 5;
  int expected = 0;
  for (std::uint8_t row : glyph('A')) expected += __builtin_popcount(row);
  for (std::uint8_t row : glyph(0x81)) expected += __builtin_popcount(row);
  EXPECT_EQ(changed, expected);
}

TEST(Print, IsClippedAtEveryEdge) {
  Kit kit;
  ASSERT_EQ(kit.start(1, 0, 0), 0);
  ASSERT_EQ(glyph(0xDB), (std::array<std::uint8_t, 8>{255, 255, 255, 255, 255, 255, 255, 255}));
  const std::string wall(60, '\xDB');  // 60 full blocks: 480 x 8 pixels
  // At x = -8 * 59 - 3 = -475 the 480 pixels end at column 5, so 5 columns show. From 0x7FFFFFF0,
  // adding the wall's width or height would overflow an int.
  const struct {
    int x, y;
    int columns, rows;  // of the wall that lie on the layer
  } cases[] = {{-4, -3, 320, 5},      {316, 196, 4, 4},
               {-8 * 59, 192, 8, 8},  {-8 * 59 - 3, 100, 5, 8},
               {-1000000, 0, 0, 0},   {0, 200, 0, 0},
               {0, -8, 0, 0},         {0, 0x7FFFFFF0, 0, 0},
               {0x7FFFFFF0, 0, 0, 0}, {INT_MIN, INT_MIN, 0, 0}};
  for (const auto& c : cases) {
    kit.clearLayer(1);
    kit.print(1, wall, c.x, c.y, 1);
    int set = 0;
    // The wall is drawn in colour 1 on a cleared layer, so the sum is the number of pixels set.
    for (int i = 0; i < 64000; ++i) set += kit.layer(1)[i];
    EXPECT_EQ(set, c.columns * c.rows) << c.x << "," << c.y;
    if (c.columns > 0) {
      EXPECT_EQ(kit.layer(1)[std::max(c.y, 0) * 320 + std::max(c.x, 0)], 1) << c.x << "," << c.y;
    }
  }
}

TEST(ToCp437, TurnsUtf8IntoCodePage437Bytes) {
  // Literals are split after an escape because a following c or b would be read as another hex
  // digit. An unmapped character gives one '?', a malformed sequence one for each byte.
  const struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"Drücke eine Taste",
       "Dr\x81"
       "cke eine Taste"},
      {"Überlauf",
       "\x9A"
       "berlauf"},
      {"°", "\xF8"},
      {"ÄÖÜäöüß", "\x8E\x99\x9A\x84\x94\x81\xE1"},
      {"V0.65a", "V0.65a"},
      {"½ ▓ ■ ☺ ⌂", "\xAB \xB2 \xFE \x01 \x7F"},
      {"€ 日本", "? ??"},
      {"a\xFF"
       "b\xC3",
       "a?b?"},                 // stray bytes
      {"\xC0\x80", "??"},       // overlong
      {"\xED\xA0\x80", "???"},  // surrogate
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace qv::kit
