/*
 * Checks that a PreparedPicture, set up once for a picture and a zoom and then drawn at many
 * angles, gives the same layer as drawRotated. The parameterised test also holds both against
 * referenceDraw, so an error common to the two draws still shows. A draw needs a successful
 * prepare first, and a refused prepare leaves the object unprepared. The put mode is shared by the
 * whole program and is set after prepare, so one prepared picture has to serve both modes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/picture/picture_fixtures.h"

namespace qv::picture {
namespace {

using testing::filledLayer;
using testing::Layer;
using testing::makePicture;
using testing::referenceDraw;

struct Shape {
  int w, h;
  std::size_t cutBy;  // bytes taken off the end of the buffer
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shape.
void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.w << "x" << s.h << " cut by " << s.cutBy;
}

// Test names may hold only letters, digits and underscores and must be unique, hence forms such as
// 32x32_cut700.
std::string shapeName(const ::testing::TestParamInfo<Shape>& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h) +
         (info.param.cutBy ? "_cut" + std::to_string(info.param.cutBy) : "");
}

class PreparedVersusSampled : public ::testing::TestWithParam<Shape> {
 protected:
  void TearDown() override { setPutMode(PutMode::Transparent); }
};

// The prepared draw, the sampling draw and the rules written out pixel by
// pixel give the same layer for every angle, the zooms around 100, both put
// modes, and boxes inside, across and beyond every edge of the layer.
TEST_P(PreparedVersusSampled, SameLayerEverywhere) {
  const Shape shape = GetParam();
  // Colour 0 on some pixels so that the put mode matters.
  auto pic = makePicture(shape.w, shape.h,
                         [](int x, int y) { return (x * 5 + y * 3) % 7 == 0 ? 0 : 1 + x + 7 * y; });
  // The header keeps its full size while pixels go missing: 32 x 32 cut by 700 keeps 324 of 1024
  // pixels, ten rows and 4 more.
  pic.resize(pic.size() - shape.cutBy);
  const Layer background = [] {
    Layer l(kLayerSize);
    // Neighbouring background bytes differ along a row and also down a column, since 320 leaves 8
    // when divided by 13.
    for (int k = 0; k < kLayerSize; ++k) l[k] = static_cast<std::uint8_t>(200 + k % 13);
    return l;
  }();
  const std::int16_t positions[][2] = {{100, 60}, {-5, -3},   {300, 185}, {-31, 100}, {319, 199},
                                       {-40, 50}, {150, 200}, {288, -31}, {0, 168}};
  Layer prepared(kLayerSize), sampled(kLayerSize), reference(kLayerSize);
  for (std::int16_t zoom : testing::I16s{1, 50, 99, 100, 101, 150, 400}) {
    PreparedPicture pp;
    ASSERT_TRUE(pp.prepare(pic, zoom));
    for (int angle = 0; angle < 256; ++angle) {
      const auto a = static_cast<std::int16_t>(angle);
      // Whole pictures take the fast path at 0, 64, 128 and 192 and nowhere else. For cut buffers
      // the path is left open and just the pixels are compared.
      if (shape.cutBy == 0) {
        ASSERT_EQ(pp.takesFastPath(a), angle % 64 == 0) << "angle " << angle;
      }
      for (PutMode mode : {PutMode::Solid, PutMode::Transparent}) {
        setPutMode(mode);
        for (const auto& pos : positions) {
          prepared = background;
          sampled = background;
          reference = background;
          ASSERT_TRUE(pp.draw(prepared.data(), pos[0], pos[1], a));
          ASSERT_TRUE(drawRotated(sampled.data(), pos[0], pos[1], pic, a, zoom));
          // The reference gets the put mode as an argument, while the other two draws read the
          // program-wide one.
          referenceDraw(reference.data(), pos[0], pos[1], pic, angle, zoom,
                        mode == PutMode::Transparent);
          const bool sampledOk = sampled == reference;
          const bool preparedOk = prepared == reference;
          // One check for both draws lets the message name the one that differs; if both do, it
          // says sampled.
          ASSERT_TRUE(sampledOk && preparedOk)
              << (sampledOk ? "prepared" : "sampled") << " differs: angle " << angle << " zoom "
              << zoom << (mode == PutMode::Solid ? " solid" : " transparent") << " at " << pos[0]
              << "," << pos[1];
        }
      }
    }
  }
}

// Quarter turns swap rows and columns, so 7 x 5 and 6 x 9 reveal a mixed-up width and height that
// square shapes would hide.
INSTANTIATE_TEST_SUITE_P(Shapes, PreparedVersusSampled,
                         ::testing::Values(Shape{32, 32, 0}, Shape{22, 22, 0}, Shape{7, 5, 0},
                                           Shape{1, 1, 0}, Shape{6, 9, 0}, Shape{32, 32, 700},
                                           Shape{7, 5, 3}),
                         shapeName);

TEST(PreparedPictureTest, TileAtZoom101FillsItsSquareAtEveryQuarterTurn) {
  // Colours run from 1 to 249, so on a background of 0 a nonzero byte means a written pixel.
  const auto tile = makePicture(32, 32, [](int x, int y) { return 1 + x + 7 * y; });
  PreparedPicture pp;
  ASSERT_TRUE(pp.prepare(tile, 101));
  setPutMode(PutMode::Solid);
  for (std::int16_t angle : testing::I16s{0, 64, 128, 192, 256, -64}) {
    Layer l = filledLayer(0);
    ASSERT_TRUE(pp.draw(l.data(), 50, 40, angle));
    for (int y = 0; y < kLayerHeight; ++y)
      for (int x = 0; x < kLayerWidth; ++x) {
        const bool inBox = x >= 50 && x < 82 && y >= 40 && y < 72;
        ASSERT_EQ(l[y * kLayerWidth + x] != 0, inBox) << angle << ": " << x << "," << y;
      }
  }
  setPutMode(PutMode::Transparent);
}

TEST(PreparedPictureTest, KeepsItsOwnCopyOfThePicture) {
  auto tile = makePicture(32, 32, [](int x, int y) { return 1 + x + 7 * y; });
  const auto original = tile;
  PreparedPicture pp;
  ASSERT_TRUE(pp.prepare(tile, 101));
  // Wipes the pixels but not the header. Had the prepared picture pointed into tile, its draws
  // would now find only colour 0 and leave the layer empty.
  std::memset(tile.data() + 4, 0, tile.size() - 4);
  // Angle 64 takes the fast path and 17 does not, so both ways of drawing must use the copy.
  for (std::int16_t angle : testing::I16s{64, 17}) {
    Layer a = filledLayer(0), b = filledLayer(0);
    pp.draw(a.data(), 10, 10, angle);
    drawRotated(b.data(), 10, 10, original, angle, 101);
    EXPECT_EQ(a, b) << angle;
  }
}

TEST(PreparedPictureTest, RefusesZoomBelowOneAndDrawsNothingUnprepared) {
  const auto tile = makePicture(8, 8, [](int, int) { return 5; });
  PreparedPicture pp;
  EXPECT_FALSE(pp.isPrepared());
  Layer l = filledLayer(0);
  EXPECT_FALSE(pp.draw(l.data(), 0, 0, 0));
  ASSERT_TRUE(pp.prepare(tile, 100));
  EXPECT_EQ(pp.width(), 8);
  EXPECT_EQ(pp.height(), 8);
  EXPECT_EQ(pp.zoom(), 100);
  EXPECT_FALSE(pp.prepare(tile, 0));  // and forgets the earlier picture
  EXPECT_FALSE(pp.isPrepared());
  EXPECT_FALSE(pp.takesFastPath(0));
  EXPECT_FALSE(pp.draw(l.data(), 0, 0, 0));
  EXPECT_FALSE(pp.prepare(tile, -5));
  // The picture is all 5s, so a write by either refused draw would show here.
  EXPECT_EQ(l, filledLayer(0));
}

TEST(PreparedPictureTest, HugeHeaderIsLeftToTheSamplingDraw) {
  const std::vector<std::uint8_t> pic = {0xF8, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6};
  PreparedPicture pp;
  ASSERT_TRUE(pp.prepare(pic, 101));
  // The claimed size is over 536 million pixels. prepare still succeeds, but even angle 0 must go
  // without the fast path.
  EXPECT_FALSE(pp.takesFastPath(0));
  setPutMode(PutMode::Solid);
  for (std::int16_t angle : testing::I16s{0, 64, 99}) {
    Layer a = filledLayer(0), b = filledLayer(0);
    ASSERT_TRUE(pp.draw(a.data(), -3, 0, angle));
    ASSERT_TRUE(drawRotated(b.data(), -3, 0, pic, angle, 101));
    EXPECT_EQ(a, b) << angle;
  }
  setPutMode(PutMode::Transparent);
}

}  // namespace
}  // namespace qv::picture
