// The six checkpoint areas a lap passes in order, tested against the car
// cell (rules/map.h). The areas belong to the game, not to the level file:
// every track is laid out through them. The race's checkpoint step, the asset
// generator's tracks and the editor's track check all read them from here.
#pragma once

#include <array>
#include <cstdint>

#include "rules/map.h"

namespace qv::rules {

// An area is the 3 x 3 car cells round its centre.
struct CheckpointArea {
  std::int16_t column, row;  // the centre cell

  constexpr bool contains(int x, int y) const {
    return x >= column - 1 && x <= column + 1 && y >= row - 1 && y <= row + 1;
  }
};

// In the order they must be passed: entry i takes checkpointState from i to
// i + 1; passing the last completes the lap.
inline constexpr int kCheckpointCount = 6;
inline constexpr std::array<CheckpointArea, kCheckpointCount> kCheckpointAreas = {
    {{50, 7}, {58, 38}, {40, 46}, {32, 55}, {10, 58}, {7, 7}}};

}  // namespace qv::rules
