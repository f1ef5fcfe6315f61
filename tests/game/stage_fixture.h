// One race frame of stages on a prepared race: a flat map of one tile kind,
// the race set-up values, the virtual host (keyboard port, typed keys, the
// notes queued, the one-second clock armed) and a kit started with the game's
// two layers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>

#include "game/race.h"
#include "game/stages.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "pc/virtual_host.h"

namespace qv::game::testing {

class StageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kit.start(2, 0, 0), 0);
    pc.armClock();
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

  // The keyboard port shows the key's press or release code until another is
  // set.
  void press(pc::Key key) { pc.setPort(pc::makeCode(key)); }
  void release(pc::Key key) { pc.setPort(pc::breakCode(key)); }
  void type(char c) { pc.typeKey(pc::KeyText::of(c)); }
  // The notes queued since the last mark.
  void markNotes() { noteMark = pc.notes().size(); }
  std::span<const pc::Note> newNotes() const {
    return std::span<const pc::Note>(pc.notes()).subspan(noteMark);
  }

  std::unique_ptr<Race> racePtr = std::make_unique<Race>();
  kit::Kit kit;
  pc::VirtualHost pc;
  Game game{*racePtr, kit, pc};
  std::size_t noteMark = 0;
};

}  // namespace qv::game::testing
