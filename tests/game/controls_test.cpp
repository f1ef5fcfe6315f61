// The control and sound stages driven through the keyboard port and the typed-
// key buffer, one race frame of stages at a time on ground without a factor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/stage_fixture.h"

namespace qv::game::testing {
namespace {

using pc::Key;

class ControlsTest : public StageFixture {};

// The frame on which the speed first passes each gear's upper edge with the up
// key held from a standing start, and the frame it reaches the 1.0 limit.
TEST_F(ControlsTest, StandingStartPassesTheGearEdgesOnTheirFrames) {
  // Diagonally up and right from the bottom-left corner: room for 1016 frames.
  startAt(1, 57, 32.0f);
  press(Key::Up);
  struct Edge {
    float above;
    int frame;
  };
  const std::vector<Edge> edges = {{0.2f, 63}, {0.35f, 138}, {0.55f, 304}, {0.8f, 616}};
  std::vector<int> passed(edges.size(), 0);
  int reachedLimit = 0;
  for (int f = 1; f <= 1100; ++f) {
    frame();
    for (std::size_t i = 0; i < edges.size(); ++i)
      if (passed[i] == 0 && race().carSpeed > edges[i].above) passed[i] = f;
    if (reachedLimit == 0 && race().carSpeed == 1.0f) reachedLimit = f;
  }
  for (std::size_t i = 0; i < edges.size(); ++i)
    EXPECT_EQ(passed[i], edges[i].frame) << "edge " << edges[i].above;
  EXPECT_EQ(reachedLimit, 1016);
  EXPECT_EQ(race().carSpeed, 1.0f);
}

TEST_F(ControlsTest, DownKeySettlesAtReverseLimitWithGearOneTone) {
  press(Key::Down);
  frames(99);
  EXPECT_NEAR(race().carSpeed, -0.198f, 1e-5);
  for (int f = 100; f <= 130; ++f) {
    frame();
    EXPECT_NEAR(race().carSpeed, -0.199f, 1e-6) << "frame " << f;
  }
  ASSERT_FALSE(newNotes().empty());
  EXPECT_EQ(newNotes().back().frequencyHz, 236);
  // Reversing with heading 0 moves the car down the screen.
  EXPECT_GT(race().carSubY + 32.0f * (race().carCellY - 20), 16.0f);
}

// The gear band's tone at a given speed with no key down, halves to even.
TEST_F(ControlsTest, GearBandToneByTable) {
  struct Case {
    float speed;
    int tone;
  };
  const Case cases[] = {
      {0.0f, 37},      {0.1f, 137},     {0.2f, 237},    {0.2016f, 128}, {0.3f, 217},
      {0.35f, 262},    {0.5f, 212},     {0.8f, 262},    {1.0f, 237},    {-0.15f, 187},
      {-0.2f, 237},    {0.0625f, 100},  {0.1875f, 224}, {0.375f, 124},  {0.625f, 174},
      {0.84375f, 174}, {0.90625f, 200},
  };
  for (const Case& c : cases) {
    race().carSpeed = c.speed;
    controlStage(game);
    EXPECT_EQ(race().baseTone, c.tone) << "speed " << c.speed;
  }
}

TEST_F(ControlsTest, CreepingSpeedsBelowFrictionStay) {
  struct Case {
    float start, after;
    std::int16_t tone;
  };
  for (const Case c :
       {Case{0.0005f, 0.0005f, 38}, Case{-0.0005f, 0.0005f, 38}, Case{0.0f, 0.0f, 37}}) {
    race().carSpeed = c.start;
    frames(3);
    EXPECT_NEAR(race().carSpeed, c.after, 1e-9) << "start " << c.start;
    EXPECT_EQ(race().baseTone, c.tone) << "start " << c.start;
  }
}

TEST_F(ControlsTest, LeftAndRightTogetherAtSpeedKeepHeadingAndCostSpeed) {
  // Both flags set through their make codes while standing.
  press(Key::Left);
  frame();
  press(Key::Right);
  frame();
  markNotes();
  race().carHeading = 100.0f;
  race().carSpeed = 0.7f;
  frames(6);
  EXPECT_NEAR(race().carHeading, 100.0f, 1e-4);
  // Each key 0.0005 and the rolling friction 0.001, six frames.
  EXPECT_NEAR(race().carSpeed, 0.7f - 6 * 0.002f, 1e-5);
  ASSERT_EQ(newNotes().size(), 6u);
  for (std::size_t i = 0; i < newNotes().size(); ++i) {
    if (i % 2 == 0)
      EXPECT_EQ(newNotes()[i].frequencyHz, 1500) << i;
    else
      EXPECT_NE(newNotes()[i].frequencyHz, 1500) << i;
  }
}

// Heading change of one frame by speed, key and handbrake; the handbrake is
// on without Space being seen (another key's code is on the port).
TEST_F(ControlsTest, SteeringByBand) {
  struct Case {
    float speed;
    Key key;
    std::int16_t handbrake;
    float turn;
  };
  const Case cases[] = {
      {0.05f, Key::Left, 0, 0.0f},   {0.06f, Key::Left, 0, -0.5f},  {0.1f, Key::Left, 0, -0.8f},
      {0.84f, Key::Left, 0, -0.8f},  {0.85f, Key::Left, 0, -0.6f},  {1.0f, Key::Right, 0, 0.6f},
      {0.5f, Key::Right, 0, 0.8f},   {0.06f, Key::Left, 10, -1.3f}, {0.5f, Key::Left, 10, -2.0f},
      {0.9f, Key::Right, 10, 1.6f},  {-0.05f, Key::Left, 0, 0.0f},  {-0.1f, Key::Left, 0, 0.9f},
      {-0.1f, Key::Right, 0, -0.9f}, {0.0f, Key::Right, 0, 0.0f},
  };
  for (const Case& c : cases) {
    race().keyFlags = {};
    race().carHeading = 100.0f;
    race().carSpeed = c.speed;
    race().handbrakeTimer = c.handbrake;
    press(c.key);
    controlStage(game);
    EXPECT_NEAR(race().carHeading - 100.0f, c.turn, 1e-4)
        << "speed " << c.speed << " key " << static_cast<int>(pc::makeCode(c.key)) << " handbrake "
        << c.handbrake;
  }
}

TEST_F(ControlsTest, FastSteeringCostsSpeedAndSetsSpecialTone) {
  struct Case {
    float speed;
    int tone;
    float after;  // before the rolling friction
  };
  const Case cases[] = {
      {0.59f, 0, 0.59f},       {0.6f, 1500, 0.5995f},
      {0.8f, 1500, 0.7995f},    // below 0.8 after the first loss
      {0.805f, 2000, 0.8035f},  // still 0.8 or more after the first loss
      {0.9f, 2000, 0.8985f},
  };
  for (const Case& c : cases) {
    race().keyFlags = {};
    race().carSpeed = c.speed;
    press(Key::Left);
    controlStage(game);
    EXPECT_NEAR(race().carSpeed, c.after - 0.001f, 1e-6) << c.speed;
    if (c.tone != 0) {
      EXPECT_EQ(race().engineTone, c.tone) << c.speed;
    } else {
      EXPECT_EQ(race().engineTone, race().baseTone) << c.speed;
    }
  }
}

TEST_F(ControlsTest, BothKeysAtTheThresholdEachSeeTheSpeedTheOtherLeft) {
  struct Case {
    float speed;
    float after;  // before the rolling friction
  };
  const Case cases[] = {
      {0.6f, 0.5995f},  // left takes 0.0005 off; right then finds the speed below 0.6
      {0.7f, 0.699f},   // both take 0.0005 off
      {0.8f, 0.799f},   // both lose at 0.6; then neither is at 0.8 any more
  };
  for (const Case& c : cases) {
    race().keyFlags = {};
    race().keyFlag(KeyFlag::Left) = 1;  // held down since an earlier frame
    race().carSpeed = c.speed;
    press(Key::Right);
    controlStage(game);
    EXPECT_NEAR(race().carSpeed, c.after - 0.001f, 1e-6) << c.speed;
  }
}

TEST_F(ControlsTest, HandbrakeHeldFromReadyThenReleased) {
  race().carSpeed = 0.5f;
  press(Key::Space);
  std::vector<int> timer, slid;
  float speedBefore = race().carSpeed;
  int braked = 0;
  for (int f = 1; f <= 100; ++f) {
    speedBefore = race().carSpeed;
    controlStage(game);
    timer.push_back(race().handbrakeTimer);
    if (race().handbrakeTimer > 0) slid.push_back(f);
    // Braking multiplies by 0.99 on top of the friction of 0.001.
    if (std::fabs(race().carSpeed - (speedBefore * 0.99f - 0.001f)) < 1e-7) ++braked;
    soundStage(game);
  }
  EXPECT_EQ(braked, 81);
  ASSERT_EQ(slid.size(), 80u);
  EXPECT_EQ(slid.front(), 1);
  EXPECT_EQ(slid.back(), 80);
  EXPECT_EQ(timer[79], 80);
  EXPECT_EQ(timer[80], -5);
  for (int f = 82; f <= 100; ++f) EXPECT_EQ(timer[f - 1], -20) << f;

  release(Key::Space);
  for (int k = 0; k < 20; ++k) {
    controlStage(game);
    EXPECT_EQ(race().handbrakeTimer, -19 + k) << k;
  }
  press(Key::Space);
  controlStage(game);
  EXPECT_EQ(race().handbrakeTimer, 1);
  EXPECT_EQ(race().engineTone, 3000);
}

TEST_F(ControlsTest, ReleasingSpaceWhileOnLocksOutForFiveFrames) {
  press(Key::Space);
  for (int i = 0; i < 10; ++i) controlStage(game);
  EXPECT_EQ(race().handbrakeTimer, 10);
  release(Key::Space);
  controlStage(game);
  EXPECT_EQ(race().handbrakeTimer, -5);
  for (int i = 0; i < 5; ++i) controlStage(game);
  EXPECT_EQ(race().handbrakeTimer, 0);
  // Another key's code hides Space: the counter holds and the handbrake stays on.
  press(Key::Space);
  controlStage(game);
  press(Key::Up);
  for (int i = 0; i < 5; ++i) controlStage(game);
  EXPECT_EQ(race().handbrakeTimer, 1);
}

TEST_F(ControlsTest, OnlyCapitalSTogglesTheSound) {
  struct Step {
    pc::KeyText key;
    std::int16_t sound;
    bool noted;
  };
  const pc::KeyText none{};
  const Step steps[] = {
      {pc::KeyText::of('s'), 1, true},
      {pc::KeyText::of('S'), -1, false},
      {none, -1, false},
      {pc::KeyText::of('s'), -1, false},
      {pc::keyText(pc::Key::Delete), -1, false},  // 0 and 83, the code of "S"
      {pc::keyText(pc::Key::S, true), 1, true},
  };
  for (const Step& s : steps) {
    if (!s.key.empty()) pc.typeKey(s.key);
    markNotes();
    frame();
    EXPECT_EQ(race().soundSwitch, s.sound) << s.key.view();
    EXPECT_EQ(newNotes().size(), s.noted ? 1u : 0u) << s.key.view();
  }
}

TEST_F(ControlsTest, SoundOffQueuesNoNoteNotEvenSpecialTones) {
  race().soundSwitch = -1;
  race().carSpeed = 0.9f;
  press(Key::Left);
  frames(4);
  press(Key::Space);
  frames(4);
  EXPECT_TRUE(newNotes().empty());
}

TEST_F(ControlsTest, SoundOnQueuesTheFrameToneEveryFrame) {
  race().carSpeed = 0.9f;
  press(Key::Space);
  frames(4);
  // Handbrake tone on the frames with toneBeat 1, the engine's on the others.
  ASSERT_EQ(newNotes().size(), 4u);
  EXPECT_EQ(newNotes()[0].frequencyHz, 3000);
  for (const pc::Note& n : newNotes()) EXPECT_EQ(n.steps, 4);  // 0.15 clock ticks
  EXPECT_EQ(newNotes()[2].frequencyHz, 3000);
  // 0.9 x 0.99 - 0.001 = 0.89 in gear 5: 0.89 x 400 - 163.
  EXPECT_EQ(newNotes()[1].frequencyHz, 193);
  EXPECT_LT(newNotes()[3].frequencyHz, 193);  // slower still, lower still
}

TEST_F(ControlsTest, EscEndsTheProgramBeforeTheKeyFlags) {
  type(pc::kEsc);
  press(Key::Up);
  try {
    controlStage(game);
    FAIL() << "Esc did not end the program";
  } catch (const pc::ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_FALSE(kit.started());
  EXPECT_EQ(race().keyFlag(KeyFlag::Up), 0);
}

TEST_F(ControlsTest, ExtendedKeyWithEscCodeDoesNotEndTheProgram) {
  pc.typeKey(pc::KeyText::extended(27));
  EXPECT_NO_THROW(controlStage(game));
  EXPECT_TRUE(kit.started());
}

}  // namespace
}  // namespace qv::game::testing
