#include "kit/kit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace qv::kit {
namespace {

using Pixel = std::pair<int, int>;

// Every pixel of layer n that differs from `background`.
std::set<Pixel> setPixels(const Kit& kit, int n, std::uint8_t background = 0) {
  std::set<Pixel> out;
  const std::uint8_t* l = kit.layer(n);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (l[y * 320 + x] != background) out.insert({x, y});
    }
  }
  return out;
}

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kit.start(2, 0, 0), 0);
    picture::setPutMode(picture::PutMode::Transparent);
  }
  void TearDown() override { picture::setPutMode(picture::PutMode::Transparent); }
  std::uint8_t& at(int n, int x, int y) { return kit.layer(n)[y * 320 + x]; }

  Kit kit;
};

TEST(KitStart, FailuresGiveTheirCodeAndTextWithoutTrailingBlanks) {
  const struct {
    std::int16_t code;
    const char* text;
  } cases[] = {{1, "386 or better CPU not found"},
               {2, "No EMM driver detected"},
               {3, "Not enough free EMS memory"}};
  for (const auto& c : cases) {
    Kit kit;
    kit.failNextStart(c.code);
    EXPECT_EQ(kit.start(2, 0, 0), c.code);
    EXPECT_EQ(kit.errorText(), c.text);
    EXPECT_FALSE(kit.started());
    EXPECT_EQ(kit.layer(0), nullptr);
    // The request is used up: the next start succeeds and the text stays.
    EXPECT_EQ(kit.start(2, 0, 0), 0);
    EXPECT_TRUE(kit.started());
    EXPECT_EQ(kit.errorText(), c.text);
  }
}

TEST(KitStart, SucceedsWithClearedLayersAndRefusesAbsurdCounts) {
  Kit kit;
  EXPECT_EQ(kit.errorText(), "");
  EXPECT_EQ(kit.layerCount(), 0);
  ASSERT_EQ(kit.start(2, 0, 0), 0);
  EXPECT_EQ(kit.layerCount(), 3);
  for (int n = 0; n < 3; ++n) {
    ASSERT_NE(kit.layer(n), nullptr);
    EXPECT_TRUE(setPixels(kit, n).empty());
  }
  EXPECT_EQ(kit.layer(3), nullptr);
  EXPECT_EQ(kit.layer(-1), nullptr);

  Kit other;
  EXPECT_EQ(other.start(-1, 0, 0), 3);
  EXPECT_EQ(other.start(32767, 0, 0), 3);
  EXPECT_EQ(other.errorText(), "Not enough free EMS memory");
}

TEST(KitStart, ShutDownIsHarmlessNeverStartedAndTwice) {
  Kit never;
  never.shutDown();
  never.shutDown();
  EXPECT_FALSE(never.started());

  Kit kit;
  ASSERT_EQ(kit.start(2, 0, 0), 0);
  kit.graphicsMode();
  EXPECT_TRUE(kit.inGraphicsMode());
  kit.shutDown();
  kit.shutDown();
  EXPECT_FALSE(kit.started());
  EXPECT_FALSE(kit.inGraphicsMode());
  EXPECT_EQ(kit.layer(0), nullptr);
  // Drawing on a kit that is shut down does nothing and does not crash.
  kit.line(0, 0, 0, 10, 10, 1);
  kit.box(0, 0, 0, 10, 10, 1);
  kit.print(0, "A", 0, 0, 1);
  kit.copyLayer(1, 0);
}

TEST(KitStart, TheScreenAHostHoldsGoesDarkButStaysReadableAfterShutDown) {
  Kit kit;
  ASSERT_EQ(kit.start(2, 0, 0), 0);
  std::uint8_t* screen = kit.layer(0);
  const std::uint8_t* palette = kit.shownPalette().data();
  screen[100] = 7;
  kit.setPalette(Palette{{63, 63, 63}});
  kit.shutDown();
  // A host presenting once more after the program shut the kit down reads a
  // black screen, not freed memory.
  EXPECT_EQ(screen[100], 0);
  EXPECT_EQ(palette[0], 0);
}

TEST_F(KitTest, LineDrawsBothEndsAndOneStepPerColumn) {
  kit.line(1, 2, 3, 9, 6, 7);
  const std::set<Pixel> expected = {{2, 3}, {3, 3}, {4, 4}, {5, 4}, {6, 5}, {7, 5}, {8, 6}, {9, 6}};
  EXPECT_EQ(setPixels(kit, 1), expected);
  EXPECT_EQ(at(1, 2, 3), 7);

  // The same line drawn the other way, steep lines and single points.
  kit.clearLayer(1);
  kit.line(1, 9, 6, 2, 3, 7);
  EXPECT_EQ(setPixels(kit, 1).size(), 8u);
  EXPECT_TRUE(setPixels(kit, 1).count({9, 6}) && setPixels(kit, 1).count({2, 3}));

  kit.clearLayer(1);
  kit.line(1, 5, 10, 5, 14, 1);
  EXPECT_EQ(setPixels(kit, 1), (std::set<Pixel>{{5, 10}, {5, 11}, {5, 12}, {5, 13}, {5, 14}}));

  kit.clearLayer(1);
  kit.line(1, 319, 199, 319, 199, 1);
  EXPECT_EQ(setPixels(kit, 1), (std::set<Pixel>{{319, 199}}));
}

TEST_F(KitTest, LineIsClippedPixelByPixel) {
  // A diagonal from outside the top-left corner: exactly its pixels inside.
  kit.line(1, -5, -5, 4, 4, 3);
  std::set<Pixel> diagonal;
  for (int i = 0; i <= 4; ++i) diagonal.insert({i, i});
  EXPECT_EQ(setPixels(kit, 1), diagonal);

  // A long shallow line through the whole layer: the in-layer part equals the
  // same line's pixels drawn between points inside it.
  kit.clearLayer(1);
  // Slope 1/2 from far left: y = (x + 320) / 2 - 160, halves rounded up.
  kit.line(1, -320, -160, 640, 320, 5);
  const std::set<Pixel> clipped = setPixels(kit, 1);
  EXPECT_EQ(clipped.size(), 320u);
  for (const Pixel& p : clipped) EXPECT_EQ(p.second, (p.first + 321) / 2 - 160) << p.first;

  // Wholly outside, huge and extreme coordinates: nothing drawn, nothing hangs.
  kit.clearLayer(1);
  const int cases[][4] = {
      {-50, -50, -10, -1},      {320, 0, 400, 199},
      {0, 200, 319, 250},       {INT_MIN, INT_MIN, INT_MIN, INT_MAX},
      {INT_MAX, 0, INT_MAX, 5}, {-1000000, 199 + 1000001, 1000000, -1000001 + 0}};
  for (const auto& c : cases) kit.line(1, c[0], c[1], c[2], c[3], 9);
  // The last one crosses the layer: only its in-layer pixels may be there.
  for (const Pixel& p : setPixels(kit, 1)) {
    EXPECT_TRUE(p.first >= 0 && p.first < 320 && p.second >= 0 && p.second < 200);
  }
  kit.clearLayer(1);
  kit.line(1, INT_MIN, 100, INT_MAX, 100, 4);
  EXPECT_EQ(setPixels(kit, 1).size(), 320u);
}

TEST_F(KitTest, BoxIsClippedAndEmptyWhenReversed) {
  kit.box(1, 318, 198, 400, 300, 6);
  EXPECT_EQ(setPixels(kit, 1), (std::set<Pixel>{{318, 198}, {319, 198}, {318, 199}, {319, 199}}));
  kit.clearLayer(1);
  kit.box(1, 5, 5, 4, 9, 6);
  kit.box(1, 5, 5, 9, 4, 6);
  kit.box(1, INT_MIN, INT_MIN, -1, INT_MAX, 6);
  EXPECT_TRUE(setPixels(kit, 1).empty());
  kit.box(1, 2, 37, 4, 48, 240);
  EXPECT_EQ(setPixels(kit, 1).size(), 3u * 12u);
  EXPECT_EQ(at(1, 4, 48), 240);
}

TEST_F(KitTest, BlockCopySkipsColourZeroWhenTransparentAndClipsBothLayers) {
  // Source 3 x 2 block at (10, 20) of layer 2: 1 0 2 / 3 4 0.
  const std::uint8_t block[2][3] = {{1, 0, 2}, {3, 4, 0}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) at(2, 10 + x, 20 + y) = block[y][x];
  }
  kit.box(1, 0, 0, 319, 199, 9);

  kit.blockCopy(2, 10, 20, 12, 21, 1, 100, 50);
  EXPECT_EQ(at(1, 100, 50), 1);
  EXPECT_EQ(at(1, 101, 50), 9) << "colour 0 skipped";
  EXPECT_EQ(at(1, 102, 50), 2);
  EXPECT_EQ(at(1, 102, 51), 9);
  EXPECT_EQ(setPixels(kit, 1, 9).size(), 4u);

  picture::setPutMode(picture::PutMode::Solid);
  kit.blockCopy(2, 10, 20, 12, 21, 1, 100, 50);
  EXPECT_EQ(at(1, 101, 50), 0) << "colour 0 drawn in solid mode";

  // Clipped at the destination's bottom-right and top-left corners.
  kit.box(1, 0, 0, 319, 199, 9);
  kit.blockCopy(2, 10, 20, 12, 21, 1, 318, 199);
  EXPECT_EQ(setPixels(kit, 1, 9), (std::set<Pixel>{{318, 199}, {319, 199}}));
  kit.box(1, 0, 0, 319, 199, 9);
  kit.blockCopy(2, 10, 20, 12, 21, 1, -2, -1);
  EXPECT_EQ(setPixels(kit, 1, 9), (std::set<Pixel>{{0, 0}}));
  EXPECT_EQ(at(1, 0, 0), 0);  // block[1][2]

  // Clipped at the source: a rectangle starting left of the layer keeps its
  // place relative to (x, y).
  at(2, 0, 0) = 7;
  kit.box(1, 0, 0, 319, 199, 9);
  kit.blockCopy(2, -3, 0, 0, 0, 1, 50, 60);
  EXPECT_EQ(setPixels(kit, 1, 9), (std::set<Pixel>{{53, 60}}));
  EXPECT_EQ(at(1, 53, 60), 7);

  // Wholly outside, reversed, huge: nothing.
  kit.box(1, 0, 0, 319, 199, 9);
  kit.blockCopy(2, 0, 0, 10, 10, 1, 320, 0);
  kit.blockCopy(2, 12, 0, 10, 10, 1, 0, 0);
  kit.blockCopy(2, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, INT_MAX, INT_MIN);
  EXPECT_TRUE(setPixels(kit, 1, 9).empty());
}

TEST_F(KitTest, BlockCopyWithinOneLayerReadsTheSourceBeforeOverwritingIt) {
  // Overlapping moves in every direction, in both put modes: the block lands
  // as it was before the copy began.
  const int moves[][2] = {{3, 2}, {-2, -3}, {4, 0}, {0, 5}, {-1, 1}, {1, -1}};
  for (auto mode : {picture::PutMode::Solid, picture::PutMode::Transparent}) {
    picture::setPutMode(mode);
    for (const auto& m : moves) {
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x)
          at(1, 20 + x, 20 + y) = static_cast<std::uint8_t>(1 + y * 10 + x);
      }
      kit.blockCopy(1, 20, 20, 29, 29, 1, 20 + m[0], 20 + m[1]);
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
          ASSERT_EQ(at(1, 20 + m[0] + x, 20 + m[1] + y), 1 + y * 10 + x) << m[0] << "," << m[1];
        }
      }
    }
  }
}

TEST_F(KitTest, PaletteIsMaskedAndStepsOneUnitTowardTheTarget) {
  Palette p{};
  p[0] = 0;
  p[1] = 10;
  p[2] = 63;
  p[3] = 64 + 5;  // out of range: the converter keeps six bits
  p[4] = 255;
  p[5] = 32;
  kit.setPalette(p);
  EXPECT_EQ(kit.shownPalette()[3], 5);
  EXPECT_EQ(kit.shownPalette()[4], 63);

  kit.paletteStep(0, 10, 63);
  const std::uint8_t expected[] = {0, 10, 63, 4, 62, 33};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(kit.shownPalette()[i], expected[i]) << i;

  // 64 steps toward black bring every component to 0; one more changes nothing.
  p.fill(63);
  kit.setPalette(p);
  for (int i = 0; i < 64; ++i) kit.paletteStep(0, 0, 0);
  for (std::uint8_t c : kit.shownPalette()) ASSERT_EQ(c, 0);
  kit.paletteStep(-5, -5, -5);
  for (std::uint8_t c : kit.shownPalette()) ASSERT_EQ(c, 0);
}

TEST_F(KitTest, ScreenHookFollowsChangesOfTheScreenOnly) {
  int calls = 0;
  kit.setScreenHook([&] { ++calls; });
  const struct {
    const char* what;
    std::function<void()> op;
    int calls;
  } cases[] = {
      {"copy to 0", [&] { kit.copyLayer(1, 0); }, 1},
      {"copy to 2", [&] { kit.copyLayer(1, 2); }, 0},
      {"clear 0", [&] { kit.clearLayer(0); }, 1},
      {"clear 1", [&] { kit.clearLayer(1); }, 0},
      {"line 0", [&] { kit.line(0, 0, 0, 5, 5, 1); }, 1},
      {"line 1", [&] { kit.line(1, 0, 0, 5, 5, 1); }, 0},
      {"box 0", [&] { kit.box(0, 0, 0, 5, 5, 1); }, 1},
      {"block to 0", [&] { kit.blockCopy(1, 0, 0, 5, 5, 0, 9, 9); }, 1},
      {"block to 1", [&] { kit.blockCopy(0, 0, 0, 5, 5, 1, 9, 9); }, 0},
      {"print 0", [&] { kit.print(0, "x", 0, 0, 1); }, 1},
      {"print 2", [&] { kit.print(2, "x", 0, 0, 1); }, 0},
      {"set palette", [&] { kit.setPalette(Palette{}); }, 1},
      {"palette step", [&] { kit.paletteStep(1, 2, 3); }, 1},
      {"graphics mode", [&] { kit.graphicsMode(); }, 1},
  };
  for (const auto& c : cases) {
    calls = 0;
    c.op();
    EXPECT_EQ(calls, c.calls) << c.what;
  }
}

TEST_F(KitTest, LayerStorageStaysPutAndCopyIsExact) {
  const std::uint8_t* screen = kit.layer(0);
  kit.box(2, 0, 0, 319, 199, 3);
  kit.line(2, 0, 0, 319, 199, 4);
  kit.copyLayer(2, 0);
  EXPECT_EQ(kit.layer(0), screen);
  EXPECT_TRUE(std::equal(kit.layer(0), kit.layer(0) + 64000, kit.layer(2)));
  kit.clearLayer(0);
  EXPECT_TRUE(setPixels(kit, 0).empty());
}

}  // namespace
}  // namespace qv::kit
