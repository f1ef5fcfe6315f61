/*
 * Checks picture drawing on the 320 x 200 layer: sizes read from the header, rectangles grabbed
 * from a layer, plain puts, and turned and zoomed draws. Expected pixels come from a formula, from
 * a second layer drawn another way, or from sampleMap, which lists row by row the picture pixel
 * that each box pixel shows, with -1 for none. Picture pixel (x, y) is byte 4 + y * w + x, after
 * the four header bytes. The put mode is state shared by the whole program, so the tests that
 * change it and then draw use PictureTest, which resets it.
 */
#include "picture/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/picture/picture_fixtures.h"

namespace qv::picture {
namespace {

using testing::at;
using testing::distinctPicture;
using testing::filledLayer;
using testing::Layer;
using testing::makePicture;
using testing::sampleMap;
using testing::unwrittenCount;

// Each test leaves the program-wide put mode as the program starts: transparent.
class PictureTest : public ::testing::Test {
 protected:
  // GoogleTest runs this even when a failed ASSERT has ended the test body early, so a Solid mode
  // cannot leak into the next test.
  void TearDown() override { setPutMode(PutMode::Transparent); }
};

// Kept first: under ctest every test runs in a process of its own.
TEST(PutModeTest, StartsTransparentAndStaysSet) {
  EXPECT_EQ(putMode(), PutMode::Transparent);
  setPutMode(PutMode::Solid);
  EXPECT_EQ(putMode(), PutMode::Solid);
  setPutMode(PutMode::Transparent);
  EXPECT_EQ(putMode(), PutMode::Transparent);
}

TEST(CosineTableTest, NamedEntries) {
  const auto& t = cosineTable();
  // A full turn is 256 entries and 1.0 is 256, rounded to nearest. Entry 2 is 256 * cos(2.81°) =
  // 255.69, hence 256, where truncation would give 255; entry 32 is 256 * cos(45°) = 181.02, hence
  // 181.
  const std::pair<int, int> named[] = {{0, 256},    {1, 256},    {2, 256},    {3, 255},
                                       {4, 255},    {5, 254},    {32, 181},   {64, 0},
                                       {126, -256}, {127, -256}, {128, -256}, {129, -256},
                                       {130, -256}, {192, 0},    {254, 256},  {255, 256}};
  for (auto [i, value] : named) EXPECT_EQ(t[i], value) << "entry " << i;
}

TEST(CosineTableTest, HasTheSymmetriesOfTheCosine) {
  const auto& t = cosineTable();
  // Starts at 1 because i = 0 would pair entry 0 with index 256, one past the turn.
  for (int i = 1; i < 256; ++i) EXPECT_EQ(t[i], t[256 - i]) << i;
  for (int i = 0; i < 128; ++i) EXPECT_EQ(t[i + 128], -t[i]) << i;
  // Entries may be equal but must not rise over the first half turn: rounding makes entries 0, 1
  // and 2 all 256.
  for (int i = 0; i < 128; ++i) EXPECT_GE(t[i], t[i + 1]) << i;
}

TEST(PictureHeaderTest, WidthAndHeightFromTheWords) {
  // Both words are little-endian: 00 0A is 0x0A00. The width is stored times 8, the height as it
  // is.
  const std::vector<std::uint8_t> p = {0x00, 0x0A, 0xC8, 0x00};  // 2560 = 320 x 8, 200
  EXPECT_EQ(pictureWidth(p), 320);
  EXPECT_EQ(pictureHeight(p), 200);
  const std::vector<std::uint8_t> odd = {0x0F, 0x00, 0x03, 0x00};  // 15 / 8 = 1
  EXPECT_EQ(pictureWidth(odd), 1);
  // The first word is complete here and would mean width 32 (0x0100 / 8), but a header under four
  // bytes must give 0 for both sizes.
  const std::vector<std::uint8_t> shortHeader = {0x00, 0x01, 0x05};
  EXPECT_EQ(pictureWidth(shortHeader), 0);
  EXPECT_EQ(pictureHeight(shortHeader), 0);
  EXPECT_EQ(pictureBytes(32, 32), 1028u);
  EXPECT_EQ(pictureBytes(22, 22), 488u);
  EXPECT_EQ(pictureBytes(320, 1), 324u);
}

// Neighbours differ by 7 along a row and by 13 down a column, modulo 256, so a copy that is off by
// one pixel or one row shows up.
Layer patternLayer() {
  Layer l(kLayerSize);
  for (int y = 0; y < kLayerHeight; ++y)
    for (int x = 0; x < kLayerWidth; ++x) at(l, x, y) = static_cast<std::uint8_t>(x * 7 + y * 13);
  return l;
}

TEST(GrabTest, CopiesTheRectangleWithItsHeader) {
  const Layer l = patternLayer();
  // Both corners belong to the rectangle: columns 10 to 14 and rows 20 to 22 give 5 x 3, so the
  // buffer is 19 bytes.
  std::vector<std::uint8_t> p(pictureBytes(5, 3), 0xEE);
  ASSERT_TRUE(grab(l.data(), 10, 20, 14, 22, p));
  EXPECT_EQ(p[0], 40);  // 5 x 8
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 3);
  EXPECT_EQ(p[3], 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(p[4 + r * 5 + c], static_cast<std::uint8_t>((10 + c) * 7 + (20 + r) * 13));
}

TEST(GrabTest, WholeLayerAndLargerBuffer) {
  const Layer l = patternLayer();
  std::vector<std::uint8_t> p(pictureBytes(320, 200) + 3, 0xEE);
  ASSERT_TRUE(grab(l.data(), 0, 0, 319, 199, p));
  EXPECT_EQ(p[0], 0x00);
  EXPECT_EQ(p[1], 0x0A);
  EXPECT_EQ(p[2], 200);
  EXPECT_EQ(p[3], 0);
  EXPECT_TRUE(std::equal(l.begin(), l.end(), p.begin() + 4));
  EXPECT_EQ(p[pictureBytes(320, 200)], 0xEE);  // nothing written past the picture
}

TEST(GrabTest, RefusesRectanglesOutsideTheLayerAndShortBuffers) {
  const Layer l = patternLayer();
  struct Case {
    std::int16_t x1, y1, x2, y2;
    std::size_t bytes;
  };
  // One step beyond each limit: a corner off each side, x or y corners swapped, and buffers one
  // byte short (28 where 5 x 5 needs 29, 64003 where the whole layer needs 64004). The span -32768
  // to 32767 is 65536 columns, which would wrap to 0 in 16 bits.
  const Case refused[] = {{-1, 0, 4, 4, 64},         {0, -1, 4, 4, 64},     {316, 0, 320, 4, 64},
                          {0, 196, 4, 200, 64},      {5, 0, 4, 4, 64},      {0, 5, 4, 4, 64},
                          {0, 0, 4, 4, 28},          {0, 0, 4, 4, 0},       {0, 0, 319, 199, 64003},
                          {-32768, 0, 32767, 4, 64}, {100, 100, 99, 99, 64}};
  for (const Case& c : refused) {
    std::vector<std::uint8_t> p(c.bytes, 0xEE);
    EXPECT_FALSE(grab(l.data(), c.x1, c.y1, c.x2, c.y2, p))
        << c.x1 << "," << c.y1 << " .. " << c.x2 << "," << c.y2 << " in " << c.bytes;
    // A refusal must leave the buffer as it was, header bytes included.
    for (auto b : p) ASSERT_EQ(b, 0xEE);
  }
  std::vector<std::uint8_t> exact(29);  // 4 + 5 x 5
  EXPECT_TRUE(grab(l.data(), 315, 195, 319, 199, exact));
  // Index 4 + 24 is the last of the 25 pixels and must be the layer's bottom right one. The cast
  // is there for at, which is used elsewhere to write; here it is just read.
  EXPECT_EQ(exact[4 + 24], at(const_cast<Layer&>(l), 319, 199));
  EXPECT_FALSE(grab(nullptr, 0, 0, 0, 0, exact));
}

TEST_F(PictureTest, PutOfAScreenRowLeftOfTheLayer) {
  // Colours run from 1 to 200, so none is the 0 that the default transparent mode skips and none
  // equals the background 250.
  const auto row = makePicture(320, 1, [](int x, int) { return 1 + x % 200; });
  Layer l = filledLayer(250);
  put(l.data(), -20, 5, row);
  // With the row starting at -20, layer column x shows picture column x + 20: column 0 shows 21,
  // and column 299 shows the last one, 319.
  for (int x = 0; x < 300; ++x) ASSERT_EQ(at(l, x, 5), 1 + (x + 20) % 200) << x;
  for (int x = 300; x < 320; ++x) ASSERT_EQ(at(l, x, 5), 250) << x;
  for (int y : {4, 6})
    for (int x = 0; x < 320; ++x) ASSERT_EQ(at(l, x, y), 250);
}

// Positions at every edge and corner, partly and wholly off the layer.
struct Position {
  std::int16_t x, y;
};
// For a 32 x 32 box, -31 and 319 leave one column visible and -32 and 320 leave none, while (288,
// 168) just fits the bottom right corner. The 16-bit extremes catch edge sums done in 16 bits:
// 32767 + 32 would wrap to a negative number.
constexpr Position kEdgePositions[] = {
    {-10, 50},  {300, 50},  {100, -10},    {100, 185},   {-10, -10},    {300, 185},
    {-31, -31}, {319, 199}, {-32, 50},     {320, 50},    {100, -32},    {100, 200},
    {0, 0},     {288, 168}, {-32768, 100}, {32767, 100}, {100, -32768}, {100, 32767}};

// Draws once well inside the layer and once at each position; at each position
// the layer must show exactly the part of the inside draw that falls on it.
template <typename Draw>
void expectClippedLikeInside(int w, int h, Draw draw) {
  constexpr int kInX = 100, kInY = 80;
  Layer inside = filledLayer(9);
  draw(inside.data(), kInX, kInY);
  for (const Position& pos : kEdgePositions) {
    Layer l = filledLayer(9);
    draw(l.data(), pos.x, pos.y);
    for (int y = 0; y < kLayerHeight; ++y)
      for (int x = 0; x < kLayerWidth; ++x) {
        // Box coordinates of this layer pixel. With the box at (-10, 50), layer pixel (0, 50) is
        // box pixel (10, 0) and must match (110, 80) of the inside draw. Box pixels that a turned
        // draw leaves unwritten hold 9 in both layers.
        const int i = x - pos.x, j = y - pos.y;
        const bool inBox = i >= 0 && i < w && j >= 0 && j < h;
        const std::uint8_t want = inBox ? at(inside, kInX + i, kInY + j) : 9;
        // A failing ASSERT returns from this helper, not from the test, which goes on with its
        // next mode or angle.
        ASSERT_EQ(at(l, x, y), want)
            << "at " << pos.x << "," << pos.y << " pixel " << x << "," << y;
      }
  }
}

TEST_F(PictureTest, PutClipsAtEveryEdge) {
  const auto pic = distinctPicture(32, 32);
  for (PutMode mode : {PutMode::Solid, PutMode::Transparent}) {
    setPutMode(mode);
    expectClippedLikeInside(32, 32, [&](std::uint8_t* l, int x, int y) {
      put(l, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), pic);
    });
  }
}

TEST_F(PictureTest, RotatedDrawClipsAtEveryEdge) {
  const auto pic = distinctPicture(32, 32);
  setPutMode(PutMode::Solid);
  for (auto [angle, zoom] : {std::pair{37, 100}, {64, 101}, {128, 80}}) {
    SCOPED_TRACE(angle);
    expectClippedLikeInside(32, 32, [&](std::uint8_t* l, int x, int y) {
      drawRotated(l, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), pic,
                  static_cast<std::int16_t>(angle), static_cast<std::int16_t>(zoom));
    });
  }
}

// A picture with colour 0 on every other pixel.
std::vector<std::uint8_t> checkerPicture(int w, int h) {
  // Coloured pixels have x + y even, so 40 + x + 3y is even too, from 40 up to 164 at 32 x 32.
  // None can be mistaken for the odd background 77 used with this picture.
  return makePicture(w, h, [](int x, int y) { return (x + y) % 2 ? 0 : 40 + x + 3 * y; });
}

TEST_F(PictureTest, ColourZeroIsSkippedOnlyInTransparentMode) {
  const int w = 32, h = 32;
  const auto pic = checkerPicture(w, h);
  struct Case {
    std::int16_t angle, zoom;
  };
  for (const Case c : {Case{0, 100}, Case{64, 101}, Case{45, 100}}) {
    const auto map = sampleMap(w, h, c.angle, c.zoom);
    for (PutMode mode : {PutMode::Solid, PutMode::Transparent}) {
      setPutMode(mode);
      Layer l = filledLayer(77);
      ASSERT_TRUE(drawRotated(l.data(), 40, 30, pic, c.angle, c.zoom));
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          const auto [sx, sy] = map[j * w + i];
          // The background stays in two cases: the box pixel samples nothing, or it samples colour
          // 0 in transparent mode. Solid mode writes the 0.
          int want = 77;
          if (sx >= 0) {
            const int p = pic[4 + sy * w + sx];
            want = (p == 0 && mode == PutMode::Transparent) ? 77 : p;
          }
          ASSERT_EQ(at(l, 40 + i, 30 + j), want) << c.angle << " box " << i << "," << j;
        }
    }
  }
}

TEST_F(PictureTest, PutObeysThePutModeForColourZero) {
  const auto pic = checkerPicture(5, 4);
  for (PutMode mode : {PutMode::Solid, PutMode::Transparent}) {
    setPutMode(mode);
    Layer l = filledLayer(77);
    put(l.data(), 7, 9, pic);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 5; ++c) {
        const int p = pic[4 + r * 5 + c];
        EXPECT_EQ(at(l, 7 + c, 9 + r), (p == 0 && mode == PutMode::Transparent) ? 77 : p);
      }
  }
}

TEST_F(PictureTest, AngleZeroAtZoom100IsThePutPicture) {
  for (auto [w, h] : {std::pair{32, 32}, {22, 22}, {7, 5}, {1, 1}}) {
    const auto pic = checkerPicture(w, h);
    for (PutMode mode : {PutMode::Solid, PutMode::Transparent}) {
      setPutMode(mode);
      // The second position cuts the 32 x 32 picture at the left and bottom, the third at the
      // right and top; the 1 x 1 picture is wholly off the layer at both.
      for (const Position pos : {Position{50, 60}, Position{-3, 197}, Position{310, -2}}) {
        Layer a = filledLayer(77), b = filledLayer(77);
        put(a.data(), pos.x, pos.y, pic);
        drawRotated(b.data(), pos.x, pos.y, pic, 0, 100);
        ASSERT_EQ(a, b) << w << "x" << h << " at " << pos.x << "," << pos.y;
      }
    }
  }
}

// ⌊(48 + 253 k) / 256⌋ and ⌊(8144 − 253 k) / 256⌋: the picture column or row
// that box column or row k samples at zoom 101, forward and backward.
int forward101(int k) {
  // At zoom 101 one box pixel moves 100 * 256 / 101, cut to 253, in 256ths of a picture pixel.
  // Middle pixel 16 must stay put, so the start is 16 * 256 - 16 * 253 = 48. Column 31 gives 7891
  // / 256 = 30, so picture column 31 is not reached.
  return (48 + 253 * k) / 256;
}
// The same step taken downward from 16 * 256 + 16 * 253 = 8144, giving 31 for k = 0 and 1 for k =
// 31. Division equals the floor as long as the numerator is not negative, which holds up to k =
// 32.
int backward101(int k) {
  return (8144 - 253 * k) / 256;
}

TEST(RotatedDrawTest, QuarterTurnsOfA32x32PictureAtZoom100) {
  // Which picture pixel each box pixel (i, j) shows; -1 where none.
  struct Case {
    std::int16_t angle;
    int unwritten;
    std::pair<int, int> (*expected)(int i, int j);
  };
  // The turn is about pixel 16, so a reversed axis shows 32 - i, and i = 0 would need column 32,
  // which does not exist. One reversed axis loses 32 box pixels; two lose 32 + 32 - 1 = 63, the
  // shared corner counted once.
  const Case cases[] = {
      {0, 0,
       [](int i, int j) {
         return std::pair{i, j};
       }},
      {64, 32,
       [](int i, int j) {
         return i == 0 ? std::pair{-1, -1} : std::pair{j, 32 - i};
       }},
      {128, 63,
       [](int i, int j) {
         return i == 0 || j == 0 ? std::pair{-1, -1} : std::pair{32 - i, 32 - j};
       }},
      {192, 32,
       [](int i, int j) {
         return j == 0 ? std::pair{-1, -1} : std::pair{32 - j, i};
       }},
  };
  for (const Case& c : cases) {
    const auto map = sampleMap(32, 32, c.angle, 100);
    EXPECT_EQ(unwrittenCount(map), c.unwritten) << c.angle;
    bool showsRow0 = false;
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(map[j * 32 + i], c.expected(i, j)) << c.angle << " box " << i << "," << j;
        showsRow0 = showsRow0 || map[j * 32 + i].second == 0;
      }
    // Where the picture row is 32 - i or 32 - j it runs from 1 to 31, so row 0 drops out at angles
    // 64 and 128.
    EXPECT_EQ(showsRow0, c.angle == 0 || c.angle == 192) << c.angle;
  }
}

TEST(RotatedDrawTest, QuarterTurnsOfA32x32PictureAtZoom101FillTheBox) {
  // Pins the helpers to worked numbers before they serve as expectations: 16 and 17 both give 16,
  // because 4349 / 256 is still below 17.
  EXPECT_EQ(forward101(16), 16);
  EXPECT_EQ(forward101(17), 16);
  EXPECT_EQ(forward101(31), 30);
  EXPECT_EQ(backward101(0), 31);
  EXPECT_EQ(backward101(4), 27);
  EXPECT_EQ(backward101(8), 23);
  struct Case {
    std::int16_t angle;
    std::pair<int, int> (*expected)(int i, int j);
  };
  const Case cases[] = {
      {0,
       [](int i, int j) {
         return std::pair{forward101(i), forward101(j)};
       }},
      {64,
       [](int i, int j) {
         return std::pair{forward101(j), backward101(i)};
       }},
      {128,
       [](int i, int j) {
         return std::pair{backward101(i), backward101(j)};
       }},
      {192,
       [](int i, int j) {
         return std::pair{backward101(j), forward101(i)};
       }},
  };
  for (const Case& c : cases) {
    const auto map = sampleMap(32, 32, c.angle, 101);
    // Steps slightly under one pixel keep both directions within 0 to 31, so the row or column
    // lost at zoom 100 is filled.
    EXPECT_EQ(unwrittenCount(map), 0) << c.angle;
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i)
        ASSERT_EQ(map[j * 32 + i], c.expected(i, j)) << c.angle << " box " << i << "," << j;
  }
  // At angle 0 picture column 31 is never shown.
  const auto map0 = sampleMap(32, 32, 0, 101);
  for (const auto& s : map0) ASSERT_NE(s.first, 31);
}

TEST(RotatedDrawTest, CarPictureAtAnEighthTurnLeavesTheCorners) {
  const auto map = sampleMap(22, 22, 32, 100);
  EXPECT_EQ(unwrittenCount(map), 85);
  // The corners of the box fall outside the picture, the middle does not.
  for (auto [i, j] : {std::pair{0, 0}, {21, 0}, {0, 21}, {21, 21}})
    EXPECT_EQ(map[j * 22 + i].first, -1) << i << "," << j;
  // One box column right moves (181, -181)/256 in the picture: up and right.
  EXPECT_EQ(map[11 * 22 + 11], (std::pair{11, 11}));
  // From 11 * 256 = 2816, one step gives x 2997 / 256 = 11 and y 2635 / 256 = 10; two steps give
  // 3178 / 256 = 12 and 2454 / 256 = 9.
  EXPECT_EQ(map[11 * 22 + 12], (std::pair{11, 10}));
  EXPECT_EQ(map[11 * 22 + 13], (std::pair{12, 9}));
}

TEST(RotatedDrawTest, TurnsAboutTheMiddlePixelAtEveryAngleAndZoom) {
  for (auto [w, h] : {std::pair{22, 22}, {7, 5}, {32, 32}, {1, 1}})
    for (int angle = 0; angle < 256; angle += 5)
      for (std::int16_t zoom : testing::I16s{1, 50, 100, 101, 400}) {
        const auto map = sampleMap(w, h, static_cast<std::int16_t>(angle), zoom);
        // The middle pixel is at distance zero from the pivot, so neither angle nor step size can
        // move it. Halves round down: 7 x 5 turns about (3, 2).
        ASSERT_EQ(map[(h / 2) * w + w / 2], (std::pair{w / 2, h / 2}))
            << w << "x" << h << " angle " << angle << " zoom " << zoom;
      }
}

TEST(RotatedDrawTest, OnlyTheLowEightBitsOfTheAngleCount) {
  // Negative angles use their two's complement low byte, so -200 counts as 56; the % operator
  // would leave it negative.
  const std::pair<std::int16_t, std::int16_t> same[] = {
      {256, 0}, {320, 64}, {-64, 192}, {-1, 255}, {32767, 255}, {-32768, 0}, {-200, 56}};
  for (auto [angle, low] : same)
    EXPECT_EQ(sampleMap(22, 22, angle, 101), sampleMap(22, 22, low, 101)) << angle;
}

TEST_F(PictureTest, ZoomBelowOneIsRefused) {
  const auto pic = distinctPicture(8, 8);
  setPutMode(PutMode::Solid);
  for (std::int16_t zoom : testing::I16s{0, -1, -100, -32768}) {
    Layer l = filledLayer(3);
    EXPECT_FALSE(drawRotated(l.data(), 10, 10, pic, 0, zoom)) << zoom;
    EXPECT_EQ(l, filledLayer(3)) << zoom;
  }
  EXPECT_FALSE(drawRotated(nullptr, 10, 10, pic, 0, 100));
}

TEST_F(PictureTest, SmallZoomsShrinkAndLargeOnesCutTheRim) {
  // Zoom 50 doubles each step: box pixel (i, j) samples (2i - 16, 2j - 16),
  // so only the middle 16 x 16 of the box is written.
  const auto map = sampleMap(32, 32, 0, 50);
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i) {
      // Column 2i - 16 is 0 at i = 8 and 30 at i = 23; i = 24 would ask for 32, past the last
      // column.
      const bool mid = i >= 8 && i < 24 && j >= 8 && j < 24;
      ASSERT_EQ(map[j * 32 + i], (mid ? std::pair{2 * i - 16, 2 * j - 16} : std::pair{-1, -1}));
    }
  // Zoom 200 halves each step: (⌊i/2⌋ + 8, ⌊j/2⌋ + 8), the rim never shows.
  const auto big = sampleMap(32, 32, 0, 200);
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i) ASSERT_EQ(big[j * 32 + i], (std::pair{i / 2 + 8, j / 2 + 8}));
}

// A buffer shorter than its header: what it holds is drawn, nothing past its
// end is read (the sanitizer build checks the reads).
TEST_F(PictureTest, BuffersCutShortDrawOnlyWhatTheyHold) {
  const int w = 32, h = 32;
  const auto full = distinctPicture(w, h);
  setPutMode(PutMode::Solid);
  // The counts fall on and beside row ends, within rows (98 is three rows and 2 pixels) and one
  // short of the full 1024. The header still claims 32 x 32 throughout.
  for (std::size_t held : {0u, 1u, 31u, 32u, 98u, 500u, 1023u}) {
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + 4 + held);
    // Put: rows in picture order up to the last byte held, also when clipped.
    for (const Position pos : {Position{10, 10}, Position{-5, -3}, Position{295, 180}}) {
      Layer l = filledLayer(0);
      put(l.data(), pos.x, pos.y, cut);
      for (int y = 0; y < kLayerHeight; ++y)
        for (int x = 0; x < kLayerWidth; ++x) {
          const int c = x - pos.x, r = y - pos.y;
          // Outside the box r * w + c may be negative and turns into a huge unsigned value; the
          // range checks on c and r come first, and full is read only when shown is true. Clipping
          // must not shift the index: at (-5, -3) layer pixel (0, 0) is index 101, so 98 held
          // pixels show nothing.
          const std::size_t idx = static_cast<std::size_t>(r * w + c);
          const bool shown = c >= 0 && c < w && r >= 0 && r < h && idx < held;
          ASSERT_EQ(at(l, x, y), shown ? full[4 + idx] : 0) << held << " at " << pos.x;
        }
    }
    // A turned draw reaches the held pixels in no simple order, so each box pixel is judged by the
    // index it samples.
    for (auto [angle, zoom] : {std::pair{0, 100}, {64, 101}, {37, 100}, {192, 60}}) {
      const auto map =
          sampleMap(w, h, static_cast<std::int16_t>(angle), static_cast<std::int16_t>(zoom));
      Layer r = filledLayer(0);
      drawRotated(r.data(), 40, 30, cut, static_cast<std::int16_t>(angle),
                  static_cast<std::int16_t>(zoom));
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          const auto [sx, sy] = map[j * w + i];
          const std::size_t idx = static_cast<std::size_t>(sy * w + sx);
          const int want = sx >= 0 && idx < held ? full[4 + idx] : 0;
          ASSERT_EQ(at(r, 40 + i, 30 + j), want) << held << " angle " << angle;
        }
    }
  }
  // Headers alone, or less.
  for (std::size_t n : {0u, 1u, 3u, 4u}) {
    const std::vector<std::uint8_t> stub(full.begin(), full.begin() + n);
    Layer l = filledLayer(0);
    put(l.data(), 10, 10, stub);
    // A picture without pixels is not an error: the draw returns true and writes nothing, unlike a
    // zoom below 1 or a null layer.
    EXPECT_TRUE(drawRotated(l.data(), 10, 10, stub, 17, 100));
    EXPECT_EQ(l, filledLayer(0));
  }
}

TEST_F(PictureTest, HugeHeaderOnATinyBuffer) {
  // 8191 x 65535 claimed, 6 pixels held.
  const std::vector<std::uint8_t> pic = {0xF8, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(pictureWidth(pic), 8191);
  EXPECT_EQ(pictureHeight(pic), 65535);
  setPutMode(PutMode::Solid);
  Layer l = filledLayer(0);
  put(l.data(), 0, 0, pic);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(at(l, c, 0), c + 1);
  EXPECT_EQ(at(l, 6, 0), 0);
  // The second picture row would start at pixel 8191, far past the six held.
  EXPECT_EQ(at(l, 0, 1), 0);
  for (std::int16_t angle : testing::I16s{0, 64, 100, 128})
    for (std::int16_t zoom : testing::I16s{1, 100, 32767})
      for (const Position pos : kEdgePositions) {
        Layer r = filledLayer(0);
        ASSERT_TRUE(drawRotated(r.data(), pos.x, pos.y, pic, angle, zoom));
        // The background is 0 and the held pixels are 1 to 6, so each nonzero byte is a written
        // one. Six is an upper bound; a draw that shows none of them passes too.
        int written = 0;
        for (auto b : r) written += b != 0;
        ASSERT_LE(written, 6);
      }
}

}  // namespace
}  // namespace qv::picture
