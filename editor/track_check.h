// The track check: can the car drive a lap on this map? With the game's own
// ground and wall classes and its six checkpoint areas, a search from the
// car's start cell through the areas in order and back to the first one,
// never entering a wall cell. The level's check adds what a driver would find
// besides: cells the game refuses, legs of the lap that run backwards, start
// values the game does not take as written and a start facing away from the
// route; and says it all in the editor's words.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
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

  // The level's check only (checkLevel), each list in reading order.
  // Cells of a kind the game refuses (outside 1..30), or of a rotation no
  // tile exists for, which the game draws turned by the odd angle.
  struct InvalidCell {
    Cell cell;
    int kind = 0;
    int rotation = 0;  // the editor's 1..4 when valid
  };
  std::vector<InvalidCell> invalidCells;
  // A leg of the lap, from area `from` to area `to`, whose shortest way runs
  // through another checkpoint's area (`throughArea`, 1..6) or back over the
  // cells of the leg that starts at area `overLeg`: the road ahead is blocked
  // and the driver would turn round.
  struct LegFault {
    int from = 0, to = 0;
    int throughArea = 0;
    int overLeg = 0;
  };
  std::vector<LegFault> legFaults;
  // A start value the level does not keep as typed (`replaced`: the start
  // field rule saves the default instead), or one the race brings into the
  // view's range (`used` differs from `saved`).
  struct StartNote {
    int field = 0;  // 0 column, 1 row, 2 heading
    std::string typed;
    bool replaced = false;
    std::int32_t saved = 0;
    std::int32_t used = 0;
  };
  std::vector<StartNote> startNotes;
  bool headingAgainstRoute = false;  // the car faces away from the way it must drive

  // Every checkpoint reached, the game reads every cell and no leg runs backwards.
  bool lappable() const { return unreachable == 0 && legFaults.empty() && !refusedByTheGame(); }
  bool refusedByTheGame() const;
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

// The level's check with the start values as the file holds them.
TrackCheck checkLevel(const MapLayer& kind, const MapLayer& rotation,
                      const std::array<std::int32_t, 3>& start);
// The same with the start fields as typed: the level as it would be saved.
TrackCheck checkLevel(const MapLayer& kind, const MapLayer& rotation, const StartFields& fields);

// The verdict in sentences, the first one saying whether the track can be
// lapped (UTF-8).
std::vector<std::string> verdictLines(const TrackCheck& check);

// A level file's verdict in one line, "FILE: sentence sentence", as
// `trackedit --check` prints it; a file that cannot be read says why.
// `lappable` tells whether the game reads it and a lap can be driven.
std::string checkLevelFile(const std::filesystem::path& path, bool& lappable);

}  // namespace qv::editor
