// The ground and wall step and the wreck test on small prepared maps.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/stage_fixture.h"

namespace qv::game::testing {
namespace {

// Puts the car at a chosen offset and speed on a small map, runs the ground and wall step and
// compares speed, dirt, damage and offset with worked values. The map starts flat with kind 2,
// which leaves speed and dirt alone, so a change comes from the tile or value a test sets. One
// test runs the whole frame instead, because ending the race there also needs the wreck test that
// follows the motion step. Race state carries over between the cases of a loop, so the loops set
// again what their checks depend on.
class TerrainTest : public StageFixture {
 protected:
  // The car cell is (25, 23) at the fixture's start; its neighbours:
  void setNeighbour(int dx, int dy, std::int16_t kind) { race().tileKind(25 + dx, 23 + dy) = kind; }
};

// Kinds 1 and 25 multiply the speed by 0.992, kind 4 by 0.975, kinds 7 and 26 by 0.999, and 2, 5
// and 30 leave it. The sign is kept, so -0.1 becomes -0.0992. On kind 1 dirt grows by 3 at speed
// 0.5 but not at 0.01; kind 4 takes off 10 and stops at 0, even for a standing car.
TEST_F(TerrainTest, GroundClassesSlowAndSoil) {
  struct Case {
    std::int16_t kind;
    float speed;
    std::int16_t dirt;
    float speedAfter;
    std::int16_t dirtAfter;
  };
  const Case cases[] = {
      {1, 0.0f, 100, 0.0f, 100},       {1, -0.1f, 100, -0.0992f, 100},
      {1, 0.5f, 100, 0.496f, 103},     {1, 0.01f, 100, 0.00992f, 100},
      {25, 0.5f, 100, 0.496f, 103},    {4, 0.4f, 100, 0.39f, 90},
      {4, 0.0f, 5, 0.0f, 0},           {7, 0.5f, 100, 0.4995f, 101},
      {26, -0.2f, 100, -0.1998f, 100}, {2, 0.5f, 100, 0.5f, 100},
      {5, 0.5f, 100, 0.5f, 100},       {30, 0.5f, 100, 0.5f, 100},
  };
  for (const Case& c : cases) {
    // For kind 5 this also puts walls on all sides, but the start offset (16, 16) is inside the
    // wall limits, so no contact changes the speed.
    flatMap(c.kind);
    race().carSpeed = c.speed;
    race().dirtLevel = c.dirt;
    groundAndWallStep(game);
    EXPECT_EQ(race().groundKind, c.kind);
    EXPECT_NEAR(race().carSpeed, c.speedAfter, 1e-6) << "kind " << c.kind << " speed " << c.speed;
    EXPECT_EQ(race().dirtLevel, c.dirtAfter) << "kind " << c.kind << " speed " << c.speed;
  }
}

TEST_F(TerrainTest, WaterWashesTenAFrameDownToZero) {
  flatMap(4);
  race().dirtLevel = 2005;
  race().carSpeed = 0.4f;
  for (int f = 1; f <= 300; ++f) {
    groundAndWallStep(game);
    // Frame 200 leaves 5 and frame 201 would give -5, so 0 is expected from there on.
    EXPECT_EQ(race().dirtLevel, std::max(0, 2005 - 10 * f)) << f;
  }
  EXPECT_EQ(race().dirtStage, 1);
  EXPECT_NEAR(race().carSpeed, 0.4 * std::pow(0.975, 300), 1e-6);
}

TEST_F(TerrainTest, DirtStageThresholdsAndClamp) {
  struct Case {
    std::int16_t dirt, stage, clamped;
  };
  // The car stands still on kind 2, so no dirt is gained or lost and only the clamp to 0..5000 and
  // the stage steps at 1001, 2001, 3001 and 4001 show.
  for (const Case c : {Case{0, 1, 0}, Case{1000, 1, 1000}, Case{1001, 2, 1001}, Case{2000, 2, 2000},
                       Case{2001, 3, 2001}, Case{3001, 4, 3001}, Case{4000, 4, 4000},
                       Case{4001, 5, 4001}, Case{5002, 5, 5000}, Case{-3, 1, 0}}) {
    race().dirtLevel = c.dirt;
    groundAndWallStep(game);
    EXPECT_EQ(race().dirtStage, c.stage) << c.dirt;
    EXPECT_EQ(race().dirtLevel, c.clamped) << c.dirt;
  }
}

// The offset limits are 10 left, 22 right, 6 above and 18 below, and only passing one is a
// contact: exactly 10.0 changes nothing. A contact puts the offset back on the limit, multiplies
// the speed by 0.95 and sets the tone to 4500. Damage is 100 times the size of the speed before
// that cut, so -0.2 costs 20. At 0.1 the car is slowed but takes no damage, while 0.125 costs 12.
TEST_F(TerrainTest, WallContactsByTable) {
  struct Case {
    int dx, dy;  // the wall neighbour
    float subX, subY, speed;
    std::int16_t damage;
    float subXAfter, subYAfter, speedAfter;
    std::int16_t tone;
  };
  const Case cases[] = {
      {-1, 0, 9.5f, 16.0f, 0.5f, 50, 10.0f, 16.0f, 0.475f, 4500},
      {-1, 0, 9.5f, 16.0f, 0.1f, 0, 10.0f, 16.0f, 0.095f, 4500},
      {-1, 0, 9.5f, 16.0f, -0.2f, 20, 10.0f, 16.0f, -0.19f, 4500},
      {-1, 0, 10.0f, 16.0f, 0.5f, 0, 10.0f, 16.0f, 0.5f, 37},
      {1, 0, 22.5f, 16.0f, 0.3f, 30, 22.0f, 16.0f, 0.285f, 4500},
      {1, 0, 22.0f, 16.0f, 0.3f, 0, 22.0f, 16.0f, 0.3f, 37},
      {0, 1, 16.0f, 18.1f, 0.125f, 12, 16.0f, 18.0f, 0.11875f, 4500},  // 12.5 to even
      {0, -1, 16.0f, 5.0f, 0.375f, 38, 16.0f, 6.0f, 0.35625f, 4500},   // 37.5 to even
      {0, -1, 16.0f, 6.0f, 0.375f, 0, 16.0f, 6.0f, 0.375f, 37},
  };
  for (const Case& c : cases) {
    // Removes the wall of the case before, which could otherwise add a second contact.
    flatMap(2);
    setNeighbour(c.dx, c.dy, 11);
    race().carSubX = c.subX;
    race().carSubY = c.subY;
    race().carSpeed = c.speed;
    race().damage = 0;
    // A marker value: still finding 37 after the step proves that no contact set the tone.
    race().engineTone = 37;
    groundAndWallStep(game);
    const auto where = ::testing::Message() << "wall " << c.dx << "," << c.dy << " at " << c.subX
                                            << "," << c.subY << " speed " << c.speed;
    EXPECT_EQ(race().damage, c.damage) << where;
    EXPECT_EQ(race().carSubX, c.subXAfter) << where;
    EXPECT_EQ(race().carSubY, c.subYAfter) << where;
    EXPECT_NEAR(race().carSpeed, c.speedAfter, 1e-6) << where;
    EXPECT_EQ(race().engineTone, c.tone) << where;
  }
}

TEST_F(TerrainTest, EveryWallKindStopsAndNoOtherDoes) {
  for (std::int16_t kind = 1; kind <= 30; ++kind) {
    flatMap(2);
    setNeighbour(-1, 0, kind);
    race().carSubX = 9.0f;
    race().carSpeed = 0.0f;
    groundAndWallStep(game);
    // The pairs lie six apart, but 29 and 30 are no walls, so a rule by remainder of six would
    // fail here.
    const bool wall = kind == 5 || kind == 6 || kind == 11 || kind == 12 || kind == 17 ||
                      kind == 18 || kind == 23 || kind == 24;
    EXPECT_EQ(race().carSubX, wall ? 10.0f : 9.0f) << "kind " << kind;
  }
}

TEST_F(TerrainTest, TwoContactsInOneFrameEachTakeTheirShare) {
  setNeighbour(-1, 0, 5);
  setNeighbour(0, 1, 24);
  race().carSubX = 9.0f;
  race().carSubY = 19.0f;
  race().carSpeed = 0.5f;
  groundAndWallStep(game);
  // 50, then 47.4999... from the speed already reduced by the first contact.
  EXPECT_EQ(race().damage, 97);
  EXPECT_EQ(race().carSubX, 10.0f);
  EXPECT_EQ(race().carSubY, 18.0f);
  EXPECT_NEAR(race().carSpeed, 0.5 * 0.95 * 0.95, 1e-6);
}

// Offsets 2 and 30 are past the left and lower limits, yet nothing happens, because the neighbours
// are kind 2 and only their kind decides a contact.
TEST_F(TerrainTest, WallKindUnderTheCarDoesNothing) {
  race().tileKind(25, 23) = 12;
  race().carSubX = 2.0f;
  race().carSubY = 30.0f;
  race().carSpeed = 0.5f;
  groundAndWallStep(game);
  EXPECT_EQ(race().damage, 0);
  EXPECT_EQ(race().carSubX, 2.0f);
  EXPECT_EQ(race().carSubY, 30.0f);
  EXPECT_EQ(race().carSpeed, 0.5f);
}

TEST_F(TerrainTest, DamageAbove3000EndsTheRaceInTheFrameItIsReached) {
  struct Case {
    std::int16_t damageBefore;
    bool ends;
  };
  // 2950 + 50 is exactly 3000 and the race goes on; 2951 + 50 is 3001 and ends it.
  for (const Case c : {Case{2950, false}, Case{2951, true}}) {
    startAt(20, 20, 192.0f);
    setNeighbour(-1, 0, 6);
    // The kit is started only if an earlier case ended the race and stopped it, so the cases can
    // stand in any order.
    ASSERT_TRUE(kit.started() || kit.start(2, 0, 0) == 0);
    pc.armClock();
    race().damage = c.damageBefore;
    race().carSubX = 9.0f;
    race().carSpeed = 0.5f;  // 0.499 after the rolling friction: 50 points
    bool ended = false;
    try {
      frame();
    } catch (const pc::ProgramExit& e) {
      ended = true;
      EXPECT_EQ(e.status, 0);
    }
    // Holds in both cases, since the damage is added before the wreck test throws.
    EXPECT_EQ(race().damage, c.damageBefore + 50);
    EXPECT_EQ(ended, c.ends) << c.damageBefore;
    EXPECT_EQ(kit.started(), !c.ends) << c.damageBefore;
    // A disarmed clock has no events however long the machine runs on.
    pc.advance(pc::secondsToTime(3.0));
    EXPECT_EQ(pc.takeClockEvents() > 0, !c.ends) << c.damageBefore;
  }
}

TEST_F(TerrainTest, WreckTestThreshold) {
  race().damage = 3000;
  EXPECT_NO_THROW(wreckTest(game));
  race().damage = 3001;
  EXPECT_THROW(wreckTest(game), pc::ProgramExit);
  // Three seconds would bring events from a clock still armed, so a count of 0 proves that it was
  // disarmed before the throw.
  pc.advance(pc::secondsToTime(3.0));
  EXPECT_EQ(pc.takeClockEvents(), 0);
  EXPECT_FALSE(kit.started());
}

}  // namespace
}  // namespace qv::game::testing
