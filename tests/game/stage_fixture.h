// One race frame of stages on a prepared race: a flat map of one tile kind,
// the race set-up values, a scripted machine (keyboard port byte, typed keys,
// the notes queued) and a kit started with the game's two layers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "game/race.h"
#include "game/stages.h"
#include "kit/kit.h"
#include "pc/pc.h"

namespace qv::game::testing {

struct Note {
  int hz;
  double ticks;
  bool operator==(const Note&) const = default;
};

// The keyboard port shows the last byte written to it until another is; the
// typed-key buffer hands out one key per takeKey.
class ScriptedMachine : public pc::Machine {
 public:
  std::uint8_t port = 0;
  std::deque<pc::KeyText> typed;
  std::vector<Note> notes;
  bool clockArmed = true;

  pc::KeyText takeKey() override {
    if (typed.empty()) return {};
    const pc::KeyText k = typed.front();
    typed.pop_front();
    return k;
  }
  std::uint8_t readKeyboardPort() override { return port; }
  void waitRetrace() override {}
  void note(int hz, double ticks) override { notes.push_back({hz, ticks}); }
  void armClock() override { clockArmed = true; }
  void disarmClock() override { clockArmed = false; }
  int takeClockEvents() override { return 0; }
  void present() override {}
  void paceFrame() override {}
  void printLine(std::string_view) override {}
  void reportError(std::string_view) override {}
};

// Scan codes of the game's keys (release = make + 128).
inline constexpr std::uint8_t kLeft = 75, kRight = 77, kUp = 72, kDown = 80, kSpace = 57;
constexpr std::uint8_t released(std::uint8_t make) {
  return static_cast<std::uint8_t>(make + 128);
}

class StageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kit.start(2, 0, 0), 0);
    flatMap(2);
    startAt(20, 20, 0.0f);
  }

  // Every cell of the map of the given kind, rotation 0.
  void flatMap(std::int16_t kind) {
    for (int x = 1; x <= 64; ++x)
      for (int y = 1; y <= 64; ++y) race().tileKind(x, y) = kind;
  }

  // The race set-up values, with the view's top-left cell and the heading.
  void startAt(std::int16_t cellX, std::int16_t cellY, float heading) {
    Race& r = race();
    r.carCellX = cellX;
    r.carCellY = cellY;
    r.carSubX = r.carSubY = 16;
    r.carSpeed = 0;
    r.carHeading = r.motionHeading = heading;
    for (float& h : r.headingHistory) h = heading;
    r.soundSwitch = 1;
    r.handbrakeTimer = 0;
    r.damage = 0;
    r.animTimer = 0;
    r.animStep = r.animFrame = r.dirtStage = 1;
    r.toneBeat = 0;
    r.checkpointState = 0;
    r.lapNumber = 1;
    r.lapSeconds = r.lapMinutes = 0;
    r.bestTimeText.set("01:00");
    r.bestTimeSeconds = 60;
  }

  // The car cell (the view's top-left cell + (5, 3)).
  void putCarCell(int x, int y) {
    race().carCellX = static_cast<std::int16_t>(x - 5);
    race().carCellY = static_cast<std::int16_t>(y - 3);
  }

  // One race frame's stages in frame order, the drawing left out but the
  // wreck test kept at its place after the motion step.
  void frame() {
    controlStage(game);
    checkpointStep(game);
    groundAndWallStep(game);
    soundStage(game);
    motionStep(race());
    wreckTest(game);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  Race& race() { return *racePtr; }

  std::unique_ptr<Race> racePtr = std::make_unique<Race>();
  kit::Kit kit;
  ScriptedMachine pc;
  Game game{*racePtr, kit, pc};
};

}  // namespace qv::game::testing
