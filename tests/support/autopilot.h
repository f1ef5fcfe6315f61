// A driver for tests and benchmarks: it watches the race state (read-only)
// each frame and says which one keyboard code to send next, as a player at the
// keyboard would. It follows a closed path of map cells, steering toward a
// look-ahead point and braking before sharp turns.
//
// The keyboard port shows only the last code sent, so one code per frame is
// the most the game can see; the autopilot compares the keys it wants down
// with the key flags the game has seen and each frame sends the one change
// that matters most: steering first, then throttle and brake.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/race.h"
#include "pc/pc.h"
#include "pc/virtual_host.h"

namespace qv::game {

// Puts a code on the host as a player's key would: a key's make code
// (pc::makeCode) presses it (onto the keyboard port and into the key buffer),
// its break code (pc::breakCode) releases it; 0 does nothing.
void sendCode(pc::VirtualHost& host, std::uint8_t code);

struct PathCell {
  int column = 0;  // map column 1..64
  int row = 0;     // map row 1..64
};

class Autopilot {
 public:
  // `path`: the road's cells in driving order, closed (after the last comes
  // the first again). Allocates here only.
  explicit Autopilot(std::span<const PathCell> path);

  // The code to send before the next frame: the make or break code of one of
  // the arrow keys, or 0 to send nothing (every key already as wanted). Call
  // once per frame, before the frame runs.
  std::uint8_t nextCode(const Race& r);

  // Sends nextCode's code to the host (sendCode).
  void drive(pc::VirtualHost& host, const Race& r);

  // How far along the path the car is, in path cells since the start.
  int progress() const { return progress_; }

 private:
  struct Point {
    float x, y;  // map pixels, cell (1, 1) from (0, 0) to (31, 31)
  };

  Point at(int index) const;  // path point, index taken round the loop

  std::vector<Point> path_;
  int progress_ = 0;  // nearest path point, counted without wrapping
  bool located_ = false;
};

}  // namespace qv::game
