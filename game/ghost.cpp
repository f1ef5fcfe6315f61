// The ghost's lap, found by playing a replay's race without drawing it.
#include "game/ghost.h"

#include <memory>
#include <utility>

#include "game/flow.h"
#include "game/track.h"
#include "kit/kit.h"
#include "pc/silent_machine.h"
#include "picture/picture.h"

namespace qv::game {

std::vector<GhostFrame> ghostLap(const Replay& replay, int lapNumber) {
  const auto race = std::make_unique<Race>();
  Race& r = *race;
  placeCarAtSetUp(r);
  if (!parseTrack(replay.level, r).ok()) return {};
  startRaceState(r, replay.soundAtStart);
  kit::Kit kit;  // never started: the race's frames are not drawn
  pc::SilentMachine silent;
  ReplayPlayer player(silent, replay);
  Game g{r, kit, player};
  std::vector<GhostFrame> lap;
  try {
    for (;;) {
      raceFrame(g);
      if (r.lapNumber > lapNumber) return lap;
      if (r.lapNumber == lapNumber) {
        lap.push_back(
            {r.carCellX, r.carCellY, r.carSubX, r.carSubY, r.carHeading, r.dirtStage, r.animFrame});
      }
    }
  } catch (const pc::ProgramExit&) {
    // Esc, a wreck or the replay's end before the lap was done.
  }
  return {};
}

Ghost makeGhost(std::vector<GhostFrame> lap) {
  Ghost ghost;
  ghost.lap = std::move(lap);
  ghost.scratch.assign(kLayerSize, 0);
  return ghost;
}

}  // namespace qv::game
