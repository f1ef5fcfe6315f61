// The track check on the shipped first track, on that track with walls across
// its roads, and with the start on a wall.
#include "editor/track_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "assets/assets.h"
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
