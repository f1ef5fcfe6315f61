// Drives of the whole program for tests: an open field without walls in
// patches of every ground class, and the autopilot's path through the six
// checkpoint areas on it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "rules/checkpoints.h"
#include "tests/game/game_fixture.h"
#include "tests/support/autopilot.h"

namespace qv::game::testing {

// Straight runs of cells from centre to centre, one cell apart, closed.
inline std::vector<PathCell> checkpointLoop() {
  std::vector<PathCell> path;
  const int n = rules::kCheckpointCount;
  for (int i = 0; i < n; ++i) {
    const rules::CheckpointArea ca = rules::kCheckpointAreas[i],
                                cb = rules::kCheckpointAreas[(i + 1) % n];
    const PathCell a{ca.column, ca.row}, b{cb.column, cb.row};
    const int steps = std::max(std::abs(b.column - a.column), std::abs(b.row - a.row));
    for (int s = 0; s < steps; ++s) {
      path.push_back(
          {a.column + (b.column - a.column) * s / steps, a.row + (b.row - a.row) * s / steps});
    }
  }
  return path;
}

// An open field without walls in patches of every ground class, the car on
// the first checkpoint facing roughly toward the second.
inline Level openField() {
  Level level;
  // Mostly ground without a factor: the rough and the wet kinds slow the car
  // to a crawl.
  static constexpr int kGround[] = {2, 2, 7, 2, 1, 2, 26, 2, 2, 3, 2, 7, 2, 25, 2, 4};
  level.kind = [](int x, int y) { return kGround[(x / 4 + 3 * (y / 4)) % 16]; };
  level.rotation = [](int x, int y) { return ((x / 3 + y) % 4) * 64; };
  // Moved in, not assigned from the literals: the release build's string
  // assignment from a literal trips a false overlap warning.
  level.startX = std::string("45");
  level.startY = std::string("4");
  level.heading = std::string("118");
  return level;
}

}  // namespace qv::game::testing
