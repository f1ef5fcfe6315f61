// The ghost's lap, found by playing a replay's race without drawing it.
#include "game/ghost.h"

#include <memory>
#include <utility>

#include "game/flow.h"
#include "game/setup.h"
#include "game/track.h"
#include "kit/kit.h"
#include "pc/silent_machine.h"
#include "picture/picture.h"

namespace qv::game {

namespace {

// Plays the replay's race without drawing it, calling `frame` after every
// race frame until it returns false or the race ends. False when the
// replay's level does not read.
template <typename Frame>
bool playSilently(const Replay& replay, Frame frame) {
  const auto race = std::make_unique<Race>();
  Race& r = *race;
  if (!prepareRace(r, replay.level, replay.soundAtStart).ok()) return false;
  kit::Kit kit;  // never started: the race's frames are not drawn
  pc::SilentMachine silent;
  ReplayPlayer player(silent, replay);
  Game g{r, kit, player};
  try {
    for (;;) {
      raceFrame(g);
      if (!frame(static_cast<const Race&>(r))) return true;
    }
  } catch (const pc::ProgramExit&) {
    // Esc, a wreck or the replay's end.
  }
  return true;
}

}  // namespace

std::vector<GhostFrame> ghostLap(const Replay& replay, int lapNumber) {
  std::vector<GhostFrame> lap;
  bool done = false;
  playSilently(replay, [&](const Race& r) {
    if (r.lapNumber > lapNumber) {
      done = true;
      return false;
    }
    if (r.lapNumber == lapNumber) {
      lap.push_back(
          {r.carCellX, r.carCellY, r.carSubX, r.carSubY, r.carHeading, r.dirtStage, r.animFrame});
    }
    return true;
  });
  if (!done) lap.clear();
  return lap;
}

std::vector<std::uint32_t> lapFrames(const Replay& replay) {
  std::vector<std::uint32_t> laps;
  std::uint32_t frames = 0;
  std::int16_t lap = 1;
  playSilently(replay, [&](const Race& r) {
    ++frames;
    if (r.lapNumber != lap) {
      lap = r.lapNumber;
      laps.push_back(frames);
      frames = 0;
    }
    return true;
  });
  return laps;
}

Ghost makeGhost(std::vector<GhostFrame> lap) {
  Ghost ghost;
  ghost.lap = std::move(lap);
  ghost.scratch.assign(kLayerSize, 0);
  return ghost;
}

}  // namespace qv::game
