// The race frame's drawing and the car picture's animation, on a small
// synthetic game sheet whose every tile, car picture and dashboard pixel has a
// known colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "game/race.h"
#include "game/stages.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "pc/virtual_host.h"
#include "picture/picture.h"
#include "tests/game/screen_text.h"

namespace qv::game {
namespace {

// Sheet colours: tile k is filled with 100 + k and has a 4 x 4 marker of
// 200 + k in its top-left corner; tile 2 also has a colour-0 row 16. Car
// pictures are colour 0 but for a 6 x 6 centre marker of carColour(s, f). The
// dashboard is colour 90 with a colour-0 hole at panel (70..75, 2..6).
constexpr std::uint8_t kUnused = 7;
constexpr std::uint8_t kDash = 90;
std::uint8_t tileFill(int k) {
  return static_cast<std::uint8_t>(100 + k);
}
std::uint8_t tileMark(int k) {
  return static_cast<std::uint8_t>(200 + k);
}
std::uint8_t carColour(int s, int f) {
  return static_cast<std::uint8_t>(50 + 4 * (s - 1) + f);
}

constexpr int kCarCorner[6][5][2] = {
    {},
    {{}, {0, 0}, {17, 0}, {0, 21}, {17, 21}},
    {{}, {0, 42}, {17, 42}, {0, 63}, {17, 63}},
    {{}, {0, 84}, {17, 84}, {0, 105}, {17, 105}},
    {{}, {0, 126}, {17, 126}, {0, 147}, {17, 147}},
    {{}, {0, 168}, {17, 168}, {34, 160}, {51, 160}},
};

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kit.start(2, 0, 0), 0);
    std::uint8_t* sheet = kit.layer(2);
    const auto set = [&](int x, int y, std::uint8_t c) { sheet[y * kLayerWidth + x] = c; };
    for (int k = 1; k <= 30; ++k) {
      const int x0 = 32 * ((k - 1) % 6 + 1) + 7, y0 = 32 * ((k - 1) / 6);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          set(x0 + x, y0 + y, x < 4 && y < 4 ? tileMark(k) : tileFill(k));
      if (k == 2)
        for (int x = 0; x < 32; ++x) set(x0 + x, y0 + 16, 0);
      ASSERT_TRUE(picture::grab(sheet, static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
                                static_cast<std::int16_t>(x0 + 31),
                                static_cast<std::int16_t>(y0 + 31), race->tilePictureBytes(k)));
    }
    for (int s = 1; s <= 5; ++s)
      for (int f = 1; f <= 4; ++f) {
        const int cx = kCarCorner[s][f][0], cy = kCarCorner[s][f][1];
        race->carFramePos[s][f][1] = static_cast<std::int16_t>(cx);
        race->carFramePos[s][f][2] = static_cast<std::int16_t>(cy);
        for (int y = 8; y < 14; ++y)
          for (int x = 8; x < 14; ++x) set(cx + x, cy + y, carColour(s, f));
      }
    for (int y = 0; y <= 49; ++y)
      for (int x = 242; x <= 319; ++x) {
        const int px = x - 242;
        set(x, y, px >= 70 && px <= 75 && y >= 2 && y <= 6 ? 0 : kDash);
      }
    // Every map cell kind 1 unturned; the view at the map's top-left.
    for (int x = 1; x <= 64; ++x)
      for (int y = 1; y <= 64; ++y) race->tileKind(x, y) = 1;
    race->carCellX = 1;
    race->carCellY = 1;
    race->carSubX = 0;
    race->carSubY = 0;
    race->bestTimeText.set("01:00");
    prepareTilePictures(*race);
  }

  std::uint8_t frame(int x, int y) const { return kit.layer(0)[y * kLayerWidth + x]; }
  void fillDrawLayer(std::uint8_t c) {
    std::uint8_t* l = kit.layer(1);
    for (int i = 0; i < kLayerSize; ++i) l[i] = c;
  }
  void draw() { drawFrame(game); }

  // Whether layer 0 shows `text` printed at (x, y) in colour 243, against a
  // background that has no pixel of that colour.
  ::testing::AssertionResult showsText(std::string_view text, int x, int y) const {
    return testing::showsHudText(kit.layer(0), text, x, y);
  }

  kit::Kit kit;
  // The drawing talks only to the kit; the host just takes the copy to the screen.
  pc::VirtualHost machine;
  std::unique_ptr<Race> race = std::make_unique<Race>();
  Game game{*race, kit, machine};
};

// Which tile kind a track pixel belongs to (0 when none).
int kindOf(std::uint8_t c) {
  if (c >= 101 && c <= 130) return c - 100;
  if (c >= 201 && c <= 230) return c - 200;
  return 0;
}

TEST_F(DrawingTest, TileColumnsFollowTheViewOffset) {
  // Every map column its own kind, so each screen column tells its map column.
  for (int x = 1; x <= 64; ++x)
    for (int y = 1; y <= 64; ++y)
      race->tileKind(x, y) = static_cast<std::int16_t>((x - 1) % 30 + 1);
  race->carCellX = 3;
  struct Case {
    float subX;
    int firstColumnX;  // layer x where view column 0 starts
  };
  for (const Case c : {Case{0.0f, 0}, Case{32.0f, -32}, Case{16.7f, -16}, Case{0.99f, 0}}) {
    race->carSubX = c.subX;
    fillDrawLayer(kUnused);
    draw();
    // Rows clear of the car, the dashboard and the texts.
    for (int y = 120; y < kLayerHeight; ++y)
      for (int x = 0; x < kLayerWidth; ++x) {
        const int column = (x - c.firstColumnX) / 32;
        const int expected = (race->carCellX + column - 1) % 30 + 1;
        ASSERT_EQ(kindOf(frame(x, y)), expected)
            << "carSubX " << c.subX << " at (" << x << ", " << y << ")";
      }
  }
}

TEST_F(DrawingTest, TileRowsFollowTheViewOffset) {
  for (int x = 1; x <= 64; ++x)
    for (int y = 1; y <= 20; ++y) race->tileKind(x, y) = static_cast<std::int16_t>(y + 2);
  race->carCellY = 2;
  for (const float subY : {0.0f, 32.0f, 20.5f}) {
    race->carSubY = subY;
    fillDrawLayer(kUnused);
    draw();
    const int offset = static_cast<int>(subY);
    for (int y = 0; y < kLayerHeight; ++y) {
      const int expected = race->carCellY + (y + offset) / 32 + 2;
      ASSERT_EQ(kindOf(frame(200, y)), expected) << "carSubY " << subY << " at y " << y;
    }
  }
}

TEST_F(DrawingTest, EachRotationFillsItsSquareTurnedClockwise) {
  // The cell at view column 7, row 5 has its box at (224, 160)..(255, 191).
  const int mapX = race->carCellX + 7, mapY = race->carCellY + 5;
  race->tileKind(mapX, mapY) = 5;
  struct Case {
    std::int16_t rotation;
    int markX, markY;  // the box corner that shows the tile's top-left marker
  };
  for (const Case c : {Case{0, 0, 0}, Case{64, 31, 0}, Case{128, 31, 31}, Case{192, 0, 31},
                       Case{256, 0, 0}, Case{-64, 0, 31}}) {
    race->tileRotation(mapX, mapY) = c.rotation;
    fillDrawLayer(kUnused);
    draw();
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i) {
        const std::uint8_t p = frame(224 + i, 160 + j);
        ASSERT_TRUE(p == tileFill(5) || p == tileMark(5))
            << "rotation " << c.rotation << " box (" << i << ", " << j << ") is " << int{p};
      }
    for (const int cx : {0, 31})
      for (const int cy : {0, 31}) {
        const bool marked = cx == c.markX && cy == c.markY;
        EXPECT_EQ(frame(224 + cx, 160 + cy), marked ? tileMark(5) : tileFill(5))
            << "rotation " << c.rotation << " corner (" << cx << ", " << cy << ")";
      }
  }
}

TEST_F(DrawingTest, PreparedTilesDrawExactlyTheGenericPixels) {
  // A map of every kind and rotation, at a fractional offset.
  for (int x = 1; x <= 64; ++x)
    for (int y = 1; y <= 64; ++y) {
      race->tileKind(x, y) = static_cast<std::int16_t>((x * 7 + y * 3) % 30 + 1);
      race->tileRotation(x, y) = static_cast<std::int16_t>(64 * ((x + 2 * y) % 4));
    }
  race->carCellX = 20;
  race->carCellY = 30;
  race->carSubX = 13.6f;
  race->carSubY = 29.2f;
  draw();
  const std::vector<std::uint8_t> prepared(kit.layer(0), kit.layer(0) + kLayerSize);
  for (auto& tile : race->preparedTiles) tile = picture::PreparedPicture{};
  fillDrawLayer(kUnused);
  draw();
  const std::vector<std::uint8_t> generic(kit.layer(0), kit.layer(0) + kLayerSize);
  EXPECT_EQ(prepared, generic);
}

TEST_F(DrawingTest, ColourZeroOfATileIsDrawn) {
  // View column 5, row 5: box (160, 160); tile 2's picture row 16 is colour 0
  // and box row 16 samples it at zoom 101.
  race->tileKind(race->carCellX + 5, race->carCellY + 5) = 2;
  fillDrawLayer(kUnused);
  draw();
  for (int i = 0; i < 32; ++i) EXPECT_EQ(frame(160 + i, 176), 0) << "box column " << i;
  EXPECT_EQ(frame(170, 175), tileFill(2));
}

TEST_F(DrawingTest, KindsWithoutAPictureDrawNothing) {
  race->tileKind(race->carCellX + 7, race->carCellY + 5) = 0;
  race->tileKind(race->carCellX + 8, race->carCellY + 5) = 31;
  race->tileKind(race->carCellX + 9, race->carCellY + 5) = -3;
  fillDrawLayer(kUnused);
  draw();
  for (int x = 224; x < 320; ++x) EXPECT_EQ(frame(x, 170), kUnused) << "x " << x;
  EXPECT_EQ(kindOf(frame(220, 170)), 1);
}

TEST_F(DrawingTest, ViewBeyondTheMapDrawsOnlyMapCells) {
  // A view origin past the map's last columns and rows (the motion step never
  // leaves one): the cells beyond 64 are not drawn.
  race->carCellX = 60;
  race->carCellY = 61;
  fillDrawLayer(kUnused);
  draw();
  EXPECT_EQ(kindOf(frame(150, 120)), 1);  // map (64, 64)
  EXPECT_EQ(frame(170, 120), kUnused);    // column 65
  EXPECT_EQ(frame(150, 130), kUnused);    // row 65
}

TEST_F(DrawingTest, CarPictureFollowsDirtStageAndAnimationFrame) {
  struct Case {
    std::int16_t stage, frame;
  };
  for (const Case c : {Case{1, 1}, Case{1, 4}, Case{2, 3}, Case{4, 2}, Case{5, 3}, Case{5, 4}}) {
    race->dirtStage = c.stage;
    race->animFrame = c.frame;
    draw();
    // Heading 0 at zoom 100 draws the picture unturned at (149, 89).
    for (int y = 8; y < 14; ++y)
      for (int x = 8; x < 14; ++x)
        ASSERT_EQ(frame(149 + x, 89 + y), carColour(c.stage, c.frame))
            << "stage " << c.stage << " frame " << c.frame;
    // The car's colour-0 pixels leave the track visible.
    EXPECT_EQ(kindOf(frame(149, 89)), 1);
    EXPECT_EQ(kindOf(frame(149 + 21, 89 + 21)), 1);
    EXPECT_EQ(kindOf(frame(149 + 14, 89 + 11)), 1);
  }
}

TEST_F(DrawingTest, CarIsTurnedByTheWholeHeading) {
  // An arm from the marker to the picture's right edge shows the turn.
  std::uint8_t* sheet = kit.layer(2);
  for (int x = 14; x < 22; ++x) sheet[11 * kLayerWidth + x] = carColour(1, 1);
  const auto carBox = [&] {
    std::vector<std::uint8_t> box;
    for (int y = 89; y < 89 + 22; ++y)
      for (int x = 149; x < 149 + 22; ++x) box.push_back(frame(x, y));
    return box;
  };
  race->carHeading = 63.0f;
  draw();
  const auto at63 = carBox();
  race->carHeading = 63.9f;
  draw();
  EXPECT_EQ(carBox(), at63);
  race->carHeading = 64.0f;
  draw();
  const auto at64 = carBox();
  EXPECT_NE(at64, at63);
  // At 64 (a quarter turn clockwise) the arm points down from the centre.
  for (int d = 3; d < 10; ++d) EXPECT_EQ(frame(160, 100 + d), carColour(1, 1)) << "d " << d;
}

TEST_F(DrawingTest, DashboardHolesShowTheTrack) {
  draw();
  for (int y = 2; y <= 6; ++y)
    for (int x = 70; x <= 75; ++x) EXPECT_EQ(kindOf(frame(x, y)), 1) << x << ", " << y;
  EXPECT_EQ(frame(69, 2), kDash);
  EXPECT_EQ(frame(76, 6), kDash);
  EXPECT_EQ(frame(77, 49), kDash);
  EXPECT_EQ(kindOf(frame(78, 49)), 1);
  EXPECT_EQ(kindOf(frame(77, 50)), 1);
}

TEST_F(DrawingTest, SpeedNeedleEnds) {
  struct Case {
    float speed;
    int x, y;
  };
  for (const Case c : {Case{0.0f, 50, 38}, Case{-0.1f, 50, 38}, Case{-0.2f, 50, 38},
                       Case{0.5f, 46, 10}, Case{1.0f, 66, 31}}) {
    race->carSpeed = c.speed;
    draw();
    EXPECT_EQ(frame(c.x, c.y), 240) << "speed " << c.speed;
    EXPECT_EQ(frame(c.x + 1, c.y), 238) << "speed " << c.speed;
    EXPECT_EQ(frame(53, 24), 240) << "speed " << c.speed;
  }
}

TEST_F(DrawingTest, RevNeedleEnds) {
  struct Case {
    std::int16_t tone;
    int x, y;
  };
  for (const Case c : {Case{37, 24, 29}, Case{237, 27, 4}}) {
    race->baseTone = c.tone;
    draw();
    EXPECT_EQ(race->needleX, c.x) << "tone " << c.tone;
    EXPECT_EQ(race->needleY, c.y) << "tone " << c.tone;
    EXPECT_EQ(frame(c.x, c.y), 240) << "tone " << c.tone;
    EXPECT_EQ(frame(c.x + 1, c.y), 238) << "tone " << c.tone;
  }
}

TEST_F(DrawingTest, DamageBarGrowsOnePixelPerHundredPoints) {
  struct Case {
    std::int16_t damage;
    int lastX;
  };
  for (const Case c : {Case{0, 2}, Case{99, 2}, Case{100, 3}, Case{250, 4}, Case{3000, 32}}) {
    race->damage = c.damage;
    draw();
    for (int y = 37; y <= 48; ++y) {
      for (int x = 2; x <= c.lastX; ++x) ASSERT_EQ(frame(x, y), 240) << c.damage;
      ASSERT_EQ(frame(c.lastX + 1, y), kDash) << c.damage;
      ASSERT_EQ(frame(1, y), kDash) << c.damage;
    }
    EXPECT_EQ(frame(2, 36), kDash);
    EXPECT_EQ(frame(2, 49), kDash);
  }
}

TEST_F(DrawingTest, LapNumberShowsItsLastTwoCharacters) {
  struct Case {
    std::int16_t lap;
    std::string_view text;
  };
  for (const Case c : {Case{1, " 1"}, Case{7, " 7"}, Case{12, "12"}, Case{123, "23"}, Case{0, " 0"},
                       Case{-5, "-5"}}) {
    race->lapNumber = c.lap;
    draw();
    EXPECT_EQ(race->lapText.view(), c.text) << c.lap;
    EXPECT_TRUE(showsText(c.text, 0, 52));
  }
}

TEST_F(DrawingTest, LapClockAndBestTimeArePrinted) {
  race->lapMinutes = 3;
  race->lapSeconds = 5;
  race->bestTimeText.set("00:59");
  draw();
  EXPECT_EQ(race->timeText.view(), "03:05");
  EXPECT_TRUE(showsText("03:05", 0, 62));
  EXPECT_TRUE(showsText("00:59", 0, 72));
}

TEST_F(DrawingTest, AWreckEndsTheFrameBeforeItIsShown) {
  int shown = 0;
  kit.setScreenHook([&] { ++shown; });
  race->damage = 3000;
  draw();
  EXPECT_EQ(shown, 1);
  race->damage = 3001;
  EXPECT_THROW(draw(), pc::ProgramExit);
  EXPECT_EQ(shown, 1) << "the wrecked frame was copied to the screen";
  kit.setScreenHook({});
}

TEST(AnimationTest, FramesRunForwardAndBack) {
  Race r;
  // From set-up (frame 1, step +1, timer 0): frame 1 for the first 10 updates,
  // then 11 each, the end frames 4 and 1 for 22.
  struct Run {
    int frame, passes;
  };
  std::vector<int> expected;
  for (const Run run : {Run{1, 10}, Run{2, 11}, Run{3, 11}, Run{4, 22}, Run{3, 11}, Run{2, 11},
                        Run{1, 22}, Run{2, 11}, Run{3, 11}, Run{4, 22}, Run{3, 1}})
    expected.insert(expected.end(), run.passes, run.frame);
  std::vector<int> seen;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    animationUpdate(r);
    seen.push_back(r.animFrame);
    ASSERT_GE(r.animTimer, 0);
    ASSERT_LE(r.animTimer, 10);
  }
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace qv::game
