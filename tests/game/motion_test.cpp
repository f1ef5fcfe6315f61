// The motion step on a prepared race: lag, direction of travel, movement,
// heading fold, carries and the map's edges.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/stage_fixture.h"

namespace qv::game::testing {
namespace {

// Each test sets race fields by hand, runs motionStep and checks what it leaves. A step records
// the heading in a history, takes the direction of travel from an element chosen by speed, moves
// the car 3 units per unit of speed and carries a position outside 0 to 32 into the next cell. The
// fixture's race lives through a whole test, so looped cases first reset what they depend on.
class MotionTest : public StageFixture {};

// The history holds 100 + k in element k before the step, so after the shift
// element k >= 2 holds 99 + k; the lag's element becomes the direction.
TEST_F(MotionTest, LagPicksTheDirectionFromTheHistory) {
  struct Case {
    float speed;
    std::int16_t lag;
  };
  // The lags fit 60 * speed + 1 forward and 200 * |speed| + 1 in reverse, fraction dropped: 0.0999
  // gives 6.99 and so 6, -0.0999 gives 20.98 and so 20.
  for (const Case c : {Case{0.0f, 1}, Case{0.5f, 31}, Case{1.0f, 61}, Case{-0.2f, 41},
                       Case{0.0999f, 6}, Case{-0.0999f, 20}}) {
    for (int k = 1; k <= 62; ++k) race().headingHistory[k] = static_cast<float>(100 + k);
    race().carHeading = 50.0f;
    race().carSpeed = c.speed;
    motionStep(race());
    EXPECT_EQ(race().headingLag, c.lag) << c.speed;
    EXPECT_EQ(race().headingHistory[1], 50.0f);
    EXPECT_EQ(race().motionHeading, c.lag == 1 ? 50.0f : static_cast<float>(99 + c.lag)) << c.speed;
  }
}

TEST_F(MotionTest, MovesAlongTheDirectionOfTravel) {
  struct Case {
    float heading, speed, dx, dy;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 0.0f, -3.0f},   {64.0f, 1.0f, 3.0f, 0.0f}, {128.0f, 0.5f, 0.0f, 1.5f},
      {192.0f, 1.0f, -3.0f, 0.0f}, {0.0f, -0.2f, 0.0f, 0.6f}, {0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    startAt(20, 20, c.heading);
    race().carSpeed = c.speed;
    motionStep(race());
    // 40.77 units per radian, not 256 / 2 pi, so a quarter turn is slightly off.
    EXPECT_NEAR(race().carSubX - 16.0f, c.dx, 0.01f) << c.heading << " " << c.speed;
    EXPECT_NEAR(race().carSubY - 16.0f, c.dy, 0.01f) << c.heading << " " << c.speed;
  }
  startAt(20, 20, 64.0f);
  race().carSpeed = 1.0f;
  motionStep(race());
  EXPECT_FLOAT_EQ(race().carSubX, static_cast<float>(16.0L + std::sin(64.0L / 40.77f) * 3.0L));
  EXPECT_LT(race().carSubY, 16.0f);  // 64 / 40.77 is a little short of a right angle
}

TEST_F(MotionTest, HandbrakeFreezesTheDirectionOfTravel) {
  startAt(20, 20, 64.0f);
  race().carSpeed = 0.1f;
  race().handbrakeTimer = 5;
  race().motionHeading = 0.0f;
  // Ten steps of 0.3 units lead straight up from 16 to 13 while the heading turns from 64 to 100.
  // They outnumber the timer's 5, so the freeze lasts only because motionStep does not count the
  // timer down.
  for (int i = 0; i < 10; ++i) {
    race().carHeading = static_cast<float>(64 + 4 * i);
    motionStep(race());
  }
  EXPECT_EQ(race().motionHeading, 0.0f);
  EXPECT_NEAR(race().carSubX, 16.0f, 1e-4);
  EXPECT_NEAR(race().carSubY, 13.0f, 1e-4);
  race().handbrakeTimer = 0;
  motionStep(race());
  EXPECT_EQ(race().motionHeading, race().headingHistory[race().headingLag]);
  EXPECT_NE(race().motionHeading, 0.0f);
}

TEST_F(MotionTest, HeadingFoldsToTheBound) {
  struct Case {
    float in, out;
  };
  // The fold jumps to the opposite bound and is no modulo: 300 becomes 0, not 44, and -40 becomes
  // 255, not 216.
  for (const Case c : {Case{255.5f, 0.0f}, Case{-0.5f, 255.0f}, Case{255.0f, 255.0f},
                       Case{0.0f, 0.0f}, Case{300.0f, 0.0f}, Case{-40.0f, 255.0f}}) {
    race().carHeading = c.in;
    motionStep(race());
    EXPECT_EQ(race().carHeading, c.out) << c.in;
  }
}

TEST_F(MotionTest, CarriesDropTheOvershoot) {
  struct Case {
    float sub;
    float subAfter;
    int cellStep;
  };
  // Both 0 and 32 are valid positions, so only values beyond them carry: 32.2 becomes 0 in the
  // next cell, not 0.2.
  for (const Case c :
       {Case{-0.3f, 32.0f, -1}, Case{32.0f, 32.0f, 0}, Case{32.2f, 0.0f, 1}, Case{0.0f, 0.0f, 0}}) {
    startAt(20, 20, 0.0f);
    race().carSubX = c.sub;
    motionStep(race());
    EXPECT_EQ(race().carSubX, c.subAfter) << c.sub;
    EXPECT_EQ(race().carCellX, 20 + c.cellStep) << c.sub;
    EXPECT_EQ(race().carCellY, 20) << c.sub;

    startAt(20, 20, 0.0f);
    race().carSubY = c.sub;
    motionStep(race());
    EXPECT_EQ(race().carSubY, c.subAfter) << c.sub;
    EXPECT_EQ(race().carCellY, 20 + c.cellStep) << c.sub;
    EXPECT_EQ(race().carCellX, 20) << c.sub;
  }
}

TEST_F(MotionTest, DiagonalMoveCarriesBothAxes) {
  startAt(20, 20, 32.0f);  // up and to the right
  race().carSubX = 31.5f;
  race().carSubY = 0.5f;
  race().carSpeed = 1.0f;
  // Each axis moves about 2.1 units, to 33.6 and -1.6, so both carry in one step.
  motionStep(race());
  EXPECT_EQ(race().carCellX, 21);
  EXPECT_EQ(race().carCellY, 19);
  EXPECT_EQ(race().carSubX, 0.0f);
  EXPECT_EQ(race().carSubY, 32.0f);
}

TEST_F(MotionTest, MapEdgesStopTheCarEveryFrame) {
  struct Case {
    std::int16_t cellX, cellY;
    float heading;
    std::int16_t stopX, stopY;
    float subX, subY;
  };
  // A negative subX or subY marks the axis along the edge, which is not checked.
  const Case cases[] = {
      {54, 30, 64.0f, 54, 30, 32.0f, -1.0f},
      {1, 30, 192.0f, 1, 30, 0.0f, -1.0f},
      {30, 57, 128.0f, 30, 57, -1.0f, 32.0f},
      {30, 1, 0.0f, 30, 1, -1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    startAt(c.cellX, c.cellY, c.heading);
    for (int f = 0; f < 30; ++f) {
      // The edge zeroes the speed, so it is set again to push the car against the edge each frame.
      race().carSpeed = 1.0f;
      motionStep(race());
    }
    EXPECT_EQ(race().carCellX, c.stopX) << c.heading;
    EXPECT_EQ(race().carCellY, c.stopY) << c.heading;
    EXPECT_EQ(race().carSpeed, 0.0f) << c.heading;
    if (c.subX >= 0) {
      EXPECT_EQ(race().carSubX, c.subX) << c.heading;
    }
    if (c.subY >= 0) {
      EXPECT_EQ(race().carSubY, c.subY) << c.heading;
    }
  }
}

TEST_F(MotionTest, DrivesAwayFromTheEdgeAgain) {
  startAt(54, 30, 64.0f);
  race().carSubX = 32.0f;
  race().carSpeed = 0.0f;
  race().carHeading = 192.0f;
  // At speed 0.5 the direction comes from history element 31, so a new heading alone would not
  // turn the travel at once.
  for (float& h : race().headingHistory) h = 192.0f;
  race().carSpeed = 0.5f;
  motionStep(race());
  EXPECT_EQ(race().carCellX, 54);
  EXPECT_NEAR(race().carSubX, 30.5f, 0.01f);
  EXPECT_EQ(race().carSpeed, 0.5f);
}

}  // namespace
}  // namespace qv::game::testing
