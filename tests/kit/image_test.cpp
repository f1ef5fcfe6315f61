#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace qv::kit {
namespace {

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kit.start(2, 0, 0), 0); }

  std::int16_t load(std::span<const std::uint8_t> bytes, int x = 0, int y = 0, int n = 1) {
    return kit.loadImage(n, x, y, bytes, palette, width, height);
  }
  std::uint8_t at(int x, int y, int n = 1) { return kit.layer(n)[y * 320 + x]; }

  Kit kit;
  Palette palette{};
  std::int16_t width = -1;
  std::int16_t height = -1;
};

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
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>(i * 37 + 1);
    const Palette colours = rampPalette();
    const std::vector<std::uint8_t> bmp = encodeBmp(pixels.data(), w, h, colours);
    const std::size_t stride = static_cast<std::size_t>((w + 3) / 4 * 4);
    ASSERT_EQ(bmp.size(), 54 + 1024 + stride * h) << w;
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Entry 1 is stored B, G, R, 0 with each component widened to 8 bits.
    const unsigned r = colours[3], g = colours[4], b = colours[5];
    EXPECT_EQ(bmp[54 + 4], (b << 2) | (b >> 4));
    EXPECT_EQ(bmp[54 + 5], (g << 2) | (g >> 4));
    EXPECT_EQ(bmp[54 + 6], (r << 2) | (r >> 4));
    EXPECT_EQ(bmp[54 + 7], 0);

    kit.clearLayer(1);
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
    if (w < 320) {
      EXPECT_EQ(at(w, 0), 0) << "nothing beyond the image";
    }
  }
}

TEST(EncodeBmp, RefusesNoPixelsOrEmptySize) {
  const Palette p{};
  const std::uint8_t one = 1;
  EXPECT_TRUE(encodeBmp(nullptr, 1, 1, p).empty());
  EXPECT_TRUE(encodeBmp(&one, 0, 1, p).empty());
  EXPECT_TRUE(encodeBmp(&one, 1, -1, p).empty());
}

}  // namespace
}  // namespace qv::kit
