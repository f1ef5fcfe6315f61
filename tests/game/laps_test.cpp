// Checkpoints, lap completion, the lap clock and the two-digit clock text.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/stage_fixture.h"

namespace qv::game::testing {
namespace {

class LapsTest : public StageFixture {
 protected:
  // Drives the clock through its handler: whole seconds of a running lap.
  void clock(int seconds) {
    for (int i = 0; i < seconds; ++i) lapClockHandler(race());
  }
  // Completes a lap from checkpoint 5 with the car in the last area.
  void finishLap() {
    race().checkpointState = 5;
    putCarCell(7, 7);
    checkpointStep(game);
  }
};

TEST_F(LapsTest, AreasAdvanceOnlyInOrder) {
  struct Case {
    int x, y;
    std::int16_t before, after;
  };
  const Case cases[] = {
      {50, 7, 0, 1},  {49, 6, 0, 1},  {51, 8, 0, 1},  {52, 7, 0, 0},  {50, 9, 0, 0}, {48, 7, 0, 0},
      {58, 38, 0, 0}, {7, 7, 0, 0},   {58, 38, 1, 2}, {59, 39, 1, 2}, {50, 7, 1, 1}, {40, 46, 2, 3},
      {32, 55, 3, 4}, {10, 58, 4, 5}, {11, 59, 4, 5}, {32, 55, 4, 4}, {6, 8, 5, 0},  {10, 58, 5, 5},
  };
  for (const Case& c : cases) {
    race().checkpointState = c.before;
    putCarCell(c.x, c.y);
    checkpointStep(game);
    EXPECT_EQ(race().checkpointState, c.after)
        << "cell (" << c.x << ", " << c.y << ") from " << c.before;
  }
}

TEST_F(LapsTest, StayingInAnAreaAdvancesOnce) {
  putCarCell(50, 7);
  for (int i = 0; i < 20; ++i) checkpointStep(game);
  EXPECT_EQ(race().checkpointState, 1);
  EXPECT_EQ(race().lapNumber, 1);
}

TEST_F(LapsTest, LapClockCountsSecondsIntoMinutes) {
  clock(59);
  EXPECT_EQ(race().lapSeconds, 59);
  EXPECT_EQ(race().lapMinutes, 0);
  clock(1);
  EXPECT_EQ(race().lapSeconds, 0);
  EXPECT_EQ(race().lapMinutes, 1);
  clock(125);
  EXPECT_EQ(race().lapSeconds, 5);
  EXPECT_EQ(race().lapMinutes, 3);
}

// Laps one after another: only a lap strictly faster than the best counts.
TEST_F(LapsTest, BestTimeAgainstTheLapsDriven) {
  struct Lap {
    int seconds;
    std::string minutesText, secondsText, best;
    std::int16_t bestSeconds;
  };
  const Lap laps[] = {
      {60, "01", "00", "01:00", 60},
      {59, "00", "59", "00:59", 59},
      {59, "00", "59", "00:59", 59},
      {65, "01", "05", "00:59", 59},
      {7, "00", "07", "00:07", 7},
      // 600 minutes: the lap time is well past 16 bits and no record.
      {36007, "00", "07", "00:07", 7},
  };
  std::int16_t lap = 1;
  for (const Lap& l : laps) {
    clock(l.seconds);
    finishLap();
    ++lap;
    EXPECT_EQ(race().lapNumber, lap);
    EXPECT_EQ(race().checkpointState, 0);
    EXPECT_EQ(race().minutesText.view(), l.minutesText) << l.seconds;
    EXPECT_EQ(race().secondsText.view(), l.secondsText) << l.seconds;
    EXPECT_EQ(race().bestTimeText.view(), l.best) << l.seconds;
    EXPECT_EQ(race().bestTimeSeconds, l.bestSeconds) << l.seconds;
    EXPECT_EQ(race().lapSeconds, 0);
    EXPECT_EQ(race().lapMinutes, 0);
  }
}

TEST_F(LapsTest, FullLapThroughTheFramesWithTheSoundOff) {
  race().soundSwitch = -1;
  const int areas[6][2] = {{50, 7}, {58, 38}, {40, 46}, {32, 55}, {10, 58}, {7, 7}};
  clock(42);
  for (int i = 0; i < 6; ++i) {
    putCarCell(areas[i][0], areas[i][1]);
    frame();
    if (i < 5) {
      EXPECT_EQ(race().checkpointState, i + 1);
      EXPECT_EQ(race().lapNumber, 1);
      EXPECT_TRUE(newNotes().empty());
    }
  }
  // The frame of the sixth checkpoint already shows lap 2 and a fresh clock.
  EXPECT_EQ(race().checkpointState, 0);
  EXPECT_EQ(race().lapNumber, 2);
  EXPECT_EQ(race().lapSeconds, 0);
  EXPECT_EQ(race().bestTimeText.view(), "00:42");
  // The beep sounds although the engine sound is off.
  ASSERT_EQ(newNotes().size(), 1u);
  EXPECT_EQ(newNotes()[0].frequencyHz, 1000);
  EXPECT_EQ(newNotes()[0].steps, 16);  // 0.5 clock ticks
}

TEST(TwoDigits, ClockTexts) {
  struct Case {
    std::int16_t v;
    const char* text;
  };
  for (const Case c : {Case{0, "00"}, Case{7, "07"}, Case{9, "09"}, Case{10, "10"}, Case{59, "59"},
                       Case{100, "00"}, Case{123, "23"}, Case{32767, "67"}}) {
    EXPECT_EQ(twoDigits(c.v).view(), c.text) << c.v;
  }
}

}  // namespace
}  // namespace qv::game::testing
