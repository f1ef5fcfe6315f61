// The ghost: the car of the best lap recorded on the track, drawn see-through
// behind the player's car. Its lap restarts whenever the player's does, so the
// two race each other lap by lap.
#pragma once

#include <cstdint>
#include <vector>

#include "game/race.h"
#include "game/replay.h"

namespace qv::game {

// Where the ghost's car is after one frame of its lap, and which picture it shows.
struct GhostFrame {
  std::int16_t cellX = 0, cellY = 0;
  float subX = 16, subY = 16;
  float heading = 0;
  std::int16_t dirtStage = 1, animFrame = 1;
};

struct Ghost {
  // Frame by frame: the frame of the lap before that completes it, then every
  // frame of the lap up to the one before it completes.
  std::vector<GhostFrame> lap;
  // Set-up values; the race frames move them on.
  std::int16_t lapSeen = 0;  // the player's lap the ghost is racing
  std::size_t next = 0;      // its frame to draw next
  // The ghost's car picture, and a layer to turn it on before it is laid
  // over the frame every other pixel.
  decltype(Race::carPicture) picture{};
  std::vector<std::uint8_t> scratch;
};

// Plays the replay's race without drawing it, up to the end of lap `lapNumber`
// (1 for the first), and returns that lap frame by frame; empty when the
// replay's level does not read or the race ends before the lap is done.
std::vector<GhostFrame> ghostLap(const Replay& replay, int lapNumber);

// Plays the replay's race without drawing it and returns the race frames of
// every lap it completes, lap 1 first; empty when the level does not read.
std::vector<std::uint32_t> lapFrames(const Replay& replay);

// A ghost ready to race: the lap, and the scratch layer reserved.
Ghost makeGhost(std::vector<GhostFrame> lap);

// Draws the ghost's car of this frame on `layer` (the race frame's drawing
// calls it after the track view and before the player's car) and moves it on
// by a frame. A ghost whose lap is over is not drawn.
void drawGhost(Ghost& ghost, const Race& r, std::uint8_t* layer, const std::uint8_t* sheet);

}  // namespace qv::game
