// The track check on the shipped first track, on that track with walls across
// its roads, and with the start on a wall.
#include "editor/track_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "assets/assets.h"
#include "editor/editor_core.h"
#include "rules/checkpoints.h"
#include "rules/ground.h"

namespace qv::editor {
namespace {

using rules::kCheckpointAreas;

bool wall(const MapLayer& kind, Cell c) {
  return rules::isWallKind(static_cast<std::int16_t>(kind[c.x][c.y]));
}

// What a route must be: cells one step apart (across a corner only between
// open cells), none of them a wall, entering the six areas in the game's order
// and then area 1 again, where it ends. `from` is the first checkpoint
// expected next.
void expectDrivable(const MapLayer& kind, const TrackCheck& check) {
  std::vector<Cell> cells = check.approach;
  cells.insert(cells.end(), check.route.begin(), check.route.end());
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.front(), check.start);
  int state = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell c = cells[i];
    if (i > 0) {
      const Cell p = cells[i - 1];
      ASSERT_LE(std::max(std::abs(c.x - p.x), std::abs(c.y - p.y)), 1) << "gap at " << i;
      EXPECT_FALSE(c == p) << "repeat at " << i;
      EXPECT_FALSE(wall(kind, c)) << "wall at " << c.x << "," << c.y;
      if (c.x != p.x && c.y != p.y) {
        EXPECT_FALSE(wall(kind, {c.x, p.y}) || wall(kind, {p.x, c.y}))
            << "across a wall's corner at " << c.x << "," << c.y;
      }
    }
    if (state < 7 && kCheckpointAreas[state % 6].contains(c.x, c.y)) {
      ++state;
      // The lap starts where area 1 is entered first and ends where it is entered again.
      if (state == 1) {
        EXPECT_EQ(i, check.approach.size());
      }
    }
  }
  EXPECT_EQ(state, 7);
  EXPECT_EQ(check.lapCells + 1, static_cast<int>(check.route.size()));
}

struct Shipped {
  MapLayer kind;
  std::array<std::int32_t, 3> start;
};
Shipped shipped() {
  const assets::Track t = assets::rallyTrack();
  return {t.kind, {t.startColumn, t.startRow, t.startHeading}};
}

TEST(TrackCheck, TheShippedTrackIsLappable) {
  const Shipped s = shipped();
  const TrackCheck check = checkTrack(s.kind, s.start);
  EXPECT_EQ(check.start, (Cell{s.start[0] + 5, s.start[1] + 3}));
  EXPECT_FALSE(check.startOnWall);
  ASSERT_EQ(check.unreachable, 0);
  expectDrivable(s.kind, check);
  // No shorter than the areas lie apart (each step moves at most one cell,
  // and an area is entered one cell from its centre); no longer than the
  // road's centre line, which the car can drive.
  int apart = 0;
  for (int i = 0; i < 6; ++i) {
    const auto a = kCheckpointAreas[i], b = kCheckpointAreas[(i + 1) % 6];
    apart += std::max(std::abs(a.column - b.column), std::abs(a.row - b.row)) - 2;
  }
  EXPECT_GE(check.lapCells, apart);
  EXPECT_LE(check.lapCells, static_cast<int>(assets::trackWaypoints().size()));
}

// The shipped track with walls drawn in, and the first area the car can no
// longer reach from the one before it.
struct Blocked {
  const char* name;
  std::function<bool(int x, int y)> wallAt;
  int unreachable;
};

TEST(TrackCheck, NamesTheFirstCheckpointBehindAWallAcrossTheRoad) {
  const Blocked cases[] = {
      // Across the whole map below the top straight: the east and the west road.
      {"row 30", [](int, int y) { return y == 30; }, 2},
      // Round the bottom-left corner, across the road into it and out of it.
      {"corner box", [](int x, int y) { return (y == 50 && x <= 28) || (x == 28 && y >= 50); }, 5},
      // A box round the third area, across the road into it and out of it.
      {"box round area 3",
       [](int x, int y) {
         return y >= 40 && (x == 36 || x == 46 || (y == 40 && x > 36 && x < 46));
       },
       3},
  };
  for (const Blocked& c : cases) {
    Shipped s = shipped();
    for (int y = 1; y <= 64; ++y)
      for (int x = 1; x <= 64; ++x)
        if (c.wallAt(x, y)) s.kind[x][y] = 6;  // concrete
    const TrackCheck check = checkTrack(s.kind, s.start);
    EXPECT_EQ(check.unreachable, c.unreachable) << c.name;
    EXPECT_EQ(check.lapCells, 0) << c.name;
    EXPECT_TRUE(check.route.empty()) << c.name;
  }
}

TEST(TrackCheck, WarnsOfAStartOnAWallAndDrivesOffIt) {
  Shipped s = shipped();
  const Cell start{s.start[0] + 5, s.start[1] + 3};
  s.kind[start.x][start.y] = 5;  // tyres
  const TrackCheck check = checkTrack(s.kind, s.start);
  EXPECT_TRUE(check.startOnWall);
  ASSERT_EQ(check.unreachable, 0);
  expectDrivable(s.kind, check);
}

TEST(TrackCheck, AStartWalledInReachesNoCheckpoint) {
  Shipped s = shipped();
  const Cell start{s.start[0] + 5, s.start[1] + 3};
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0) s.kind[start.x + dx][start.y + dy] = 11;  // forest
  const TrackCheck check = checkTrack(s.kind, s.start);
  EXPECT_FALSE(check.startOnWall);
  EXPECT_EQ(check.unreachable, 1);
}

// Small crafted levels: forest everywhere but roads three cells wide of plain
// track drawn from corner to corner, round the loop.
struct Crafted {
  MapLayer kind{};
  MapLayer rotation{};
};
Crafted roads(std::initializer_list<std::vector<Cell>> paths) {
  Crafted level;
  for (int x = 1; x <= 64; ++x)
    for (int y = 1; y <= 64; ++y) level.kind[x][y] = 11, level.rotation[x][y] = 1;
  for (const std::vector<Cell>& path : paths) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      std::vector<Cell> cells = cellsBetween(path[i], path[i + 1]);
      cells.push_back(path[i]);
      for (const Cell c : cells)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (c.x + dx >= 1 && c.x + dx <= 64 && c.y + dy >= 1 && c.y + dy <= 64)
              level.kind[c.x + dx][c.y + dy] = 2;
    }
  }
  return level;
}
// Through the six areas' centres and back to the first.
Crafted loop() {
  return roads({{{50, 7}, {58, 38}, {40, 46}, {32, 55}, {10, 58}, {7, 7}, {50, 7}}});
}

TEST(TrackCheck, EachVerdictOnACraftedLevel) {
  struct Case {
    const char* name;
    std::function<Crafted()> level;
    StartFields fields;  // the car at column + 5, row + 3
    bool lappable;
    std::string line;  // a sentence of the verdict
  };
  const Case cases[] = {
      {"the loop", loop, {"35", "4", "64"}, true, "Die Strecke ist befahrbar: eine Runde ist"},
      {"tyres across the straight from 6 to 1",
       [] {
         Crafted l = loop();
         for (int y = 1; y <= 12; ++y) l.kind[30][y] = 5;
         return l;
       },
       {"35", "4", "64"},
       false,
       "Von 6 nach 1 führt der Weg über Checkpoint 5 zurück."},
      {"area 3 at the end of a dead end",
       [] {
         return roads({{{50, 7}, {58, 38}, {58, 55}, {32, 55}, {10, 58}, {7, 7}, {50, 7}},
                       {{40, 55}, {40, 46}}});
       },
       {"35", "4", "64"},
       false,
       "Von 3 nach 4 führt der Weg über den Weg von 2 nach 3 zurück."},
      {"a cell of kind 0",
       [] {
         Crafted l = loop();
         l.kind[39][29] = 0;
         return l;
       },
       {"35", "4", "64"},
       false,
       "Das Spiel liest die Strecke nicht: Ungültige Kachel 0 bei Spalte 39, Zeile 29."},
      {"a rotation without a tile",
       [] {
         Crafted l = loop();
         l.rotation[3][3] = 7;
         return l;
       },
       {"35", "4", "64"},
       true,
       "Der Editor hat dafür keine Kachel: Unbekannte Drehung bei Spalte 3, Zeile 3."},
      {"nothing read",
       [] { return Crafted{}; },
       {"35", "4", "64"},
       false,
       "Das Spiel liest die Strecke nicht: Ungültige Kachel 0 bei Spalte 1, Zeile 1; Ungültige "
       "Kachel 0 bei Spalte 2, Zeile 1; Ungültige Kachel 0 bei Spalte 3, Zeile 1; Ungültige "
       "Kachel 0 bei Spalte 4, Zeile 1; Ungültige Kachel 0 bei Spalte 5, Zeile 1 und 4091 "
       "weitere Felder."},
      {"a column beyond the view's range",
       loop,
       {"70", "4", "64"},
       false,
       "Player X 70 liegt außerhalb: das Spiel startet in Spalte 59."},
      {"a column before it",
       loop,
       {"-3", "4", "64"},
       true,
       "Player X -3 liegt außerhalb: das Spiel startet in Spalte 6."},
      {"a heading that is no number",
       loop,
       {"35", "4", "xy"},
       true,
       "Player R „xy“ wird als 0 gespeichert."},
      {"facing back",
       loop,
       {"35", "4", "192"},
       true,
       "Der Wagen steht beim Start gegen die Fahrtrichtung."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Crafted level = c.level();
    const TrackCheck check = checkLevel(level.kind, level.rotation, c.fields);
    EXPECT_EQ(check.lappable(), c.lappable);
    const std::vector<std::string> lines = verdictLines(check);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind(c.line, 0) == 0;
    })) << all;
    // A sound loop driven forward says nothing else.
    if (c.fields == StartFields{"35", "4", "64"} && c.lappable) {
      EXPECT_EQ(lines.size(), c.line.rfind("Die Strecke", 0) == 0 ? 1u : 2u) << all;
    }
    if (c.lappable) expectDrivable(level.kind, check);
  }
}

// Every shipped track is lapped forward from a start facing the way, with
// nothing to remark.
TEST(TrackCheck, TheShippedTracksPassWithoutARemark) {
  for (const assets::ShippedTrack& shipped : assets::shippedTracks()) {
    SCOPED_TRACE(shipped.file);
    const assets::Track& t = shipped.track;
    const TrackCheck check =
        checkLevel(t.kind, t.rotation, {t.startColumn, t.startRow, t.startHeading});
    const std::vector<std::string> lines = verdictLines(check);
    EXPECT_TRUE(check.lappable());
    ASSERT_EQ(lines.size(), 1u) << lines.back();
    EXPECT_EQ(lines[0].rfind("Die Strecke ist befahrbar", 0), 0u);
  }
}

TEST(TrackCheck, TheCarStartsWhereTheGameTakesTheFields) {
  struct Case {
    StartFields fields;
    Cell cell;
    int heading;
  };
  const Case cases[] = {
      {{"35", "4", "64"}, {40, 7}, 64},      {{"1", "1", "0"}, {6, 4}, 0},
      {{"0", "-3", "192"}, {6, 4}, 192},      // below the view's range: its first cell
      {{"60", "64", "128"}, {59, 60}, 128},   // above it: its last
      {{"1234", "abc", "9999"}, {10, 8}, 0},  // saved as 5, 5, 0
  };
  for (const Case& c : cases) {
    const CarStart start = carStart(c.fields);
    EXPECT_EQ(start.cell, c.cell) << c.fields[0] << " " << c.fields[1];
    EXPECT_EQ(start.heading, c.heading) << c.fields[2];
  }
}

}  // namespace
}  // namespace qv::editor
