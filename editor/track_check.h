// The track check: can the car drive a lap on this map? With the game's own
// ground and wall classes and its six checkpoint areas, a search from the
// car's start cell through the areas in order and back to the first one,
// never entering a wall cell.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "editor/level_file.h"

namespace qv::editor {

// A map cell: X the column and Y the row, both 1..64.
struct Cell {
  int x = 0;
  int y = 0;
  constexpr bool operator==(const Cell&) const = default;
};

struct TrackCheck {
  Cell start;                // the car's cell at the start
  bool startOnWall = false;  // the car starts on a wall cell
  int unreachable = 0;       // 0: lappable; else the first checkpoint area (1..6) not reached
  int lapCells = 0;          // lappable: the shortest lap's length in cells
  // Lappable: that lap's cells in driving order, from the cell where the car
  // first enters checkpoint area 1 to the cell where it enters it again
  // (lapCells steps, so lapCells + 1 cells).
  std::vector<Cell> route;
  // Lappable: the cells from the start up to the lap's first cell (empty when
  // the car starts in area 1).
  std::vector<Cell> approach;
};

// The car's cell at the start for the start values as the level file holds
// them: the game brings a view origin outside its range to the nearest end,
// and the car stands at its offset within the view.
Cell carStartCell(const std::array<std::int32_t, 3>& start);

// The car's start cell and heading as the game takes them from the start
// fields: the fields as they would be saved, the column and row brought into
// the view's range, plus the car's offset within the view.
struct CarStart {
  Cell cell;
  int heading = 0;
  std::array<std::int32_t, 3> values{};  // the three start values
};
CarStart carStart(const StartFields& fields);

// Checks the map with the start values as the level file holds them (the
// view's column and row, and the heading).
TrackCheck checkTrack(const MapLayer& kind, const std::array<std::int32_t, 3>& start);

}  // namespace qv::editor
