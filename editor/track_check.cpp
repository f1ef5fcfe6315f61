// The track check's search: a shortest-path search over the car cells the
// game lets the car reach, in eight stages (areas passed so far), so that a
// route enters the six checkpoint areas in the game's order and then the
// first again. The map, the ground and wall classes and the areas are the
// game's own.
#include "editor/track_check.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>

#include "game/checkpoints.h"
#include "game/ground.h"
#include "game/layout.h"

namespace qv::editor {
namespace {

using game::kCarCellOffsetX;
using game::kCarCellOffsetY;
using game::kCheckpointAreas;
using game::kCheckpointCount;

// The car cells the motion step keeps the car on: the view origin stays in
// 1..kMaxViewCellX and 1..kMaxViewCellY.
constexpr int kMinX = 1 + kCarCellOffsetX, kMaxX = game::kMaxViewCellX + kCarCellOffsetX;
constexpr int kMinY = 1 + kCarCellOffsetY, kMaxY = game::kMaxViewCellY + kCarCellOffsetY;

// Stage s: the areas 1..s passed (0..6), and 7 once area 1 is entered again,
// which ends the search. The area to enter next is s mod 6 (0-based).
constexpr int kStages = kCheckpointCount + 2;

// Step costs: straight 5, diagonal 7 (about 5 times the square root of 2), so
// routes run as the car would rather than in staircases.
constexpr int kStraight = 5, kDiagonal = 7;

bool isWall(const MapLayer& kind, int x, int y) {
  return game::isWallKind(static_cast<std::int16_t>(kind[x][y]));
}

// The stage after entering (x, y) at stage s.
int stageAt(int s, int x, int y) {
  return s < kStages - 1 && kCheckpointAreas[s % kCheckpointCount].contains(x, y) ? s + 1 : s;
}

std::int32_t number(const std::string& text) {
  std::int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

Cell carStartCell(const std::array<std::int32_t, 3>& start) {
  return {std::clamp(start[0], 1, static_cast<int>(game::kMaxViewCellX)) + kCarCellOffsetX,
          std::clamp(start[1], 1, static_cast<int>(game::kMaxViewCellY)) + kCarCellOffsetY};
}

CarStart carStart(const StartFields& fields) {
  StartFields ruled = fields;
  applyStartFieldRule(ruled);
  CarStart start;
  for (std::size_t i = 0; i < start.values.size(); ++i) start.values[i] = number(ruled[i]);
  start.cell = carStartCell(start.values);
  start.heading = start.values[2];
  return start;
}

TrackCheck checkTrack(const MapLayer& kind, const std::array<std::int32_t, 3>& start) {
  TrackCheck out;
  out.start = carStartCell(start);
  const int sx = out.start.x, sy = out.start.y;
  out.startOnWall = isWall(kind, sx, sy);

  // A wall under the car does not hold it (walls act from the neighbour
  // cells only), so the search leaves a start on a wall, but never enters one.
  constexpr int kUnseen = std::numeric_limits<int>::max();
  struct Node {
    int cost = kUnseen;
    int from = -1;  // index of the previous node
  };
  std::vector<Node> nodes(static_cast<std::size_t>(kStages) * 65 * 65);
  const auto index = [](int s, int x, int y) { return (s * 65 + y) * 65 + x; };
  using Entry = std::tuple<int, int>;  // cost, node index
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const int first = index(stageAt(0, sx, sy), sx, sy);
  nodes[first].cost = 0;
  open.push({0, first});
  int furthest = 0, goal = -1;
  while (!open.empty()) {
    const auto [cost, at] = open.top();
    open.pop();
    if (cost != nodes[at].cost) continue;
    const int s = at / (65 * 65), y = at / 65 % 65, x = at % 65;
    furthest = std::max(furthest, s);
    if (s == kStages - 1) {
      goal = at;
      break;
    }
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if ((dx == 0 && dy == 0) || nx < kMinX || nx > kMaxX || ny < kMinY || ny > kMaxY) continue;
        if (isWall(kind, nx, ny)) continue;
        // Across a corner only where both cells beside the corner are open:
        // the walls keep the car's centre away from their edges.
        if (dx != 0 && dy != 0 && (isWall(kind, nx, y) || isWall(kind, x, ny))) continue;
        const int next = index(stageAt(s, nx, ny), nx, ny);
        const int c = cost + (dx != 0 && dy != 0 ? kDiagonal : kStraight);
        if (c < nodes[next].cost) {
          nodes[next] = {c, at};
          open.push({c, next});
        }
      }
  }
  if (goal < 0) {
    // The stage reached says which areas were passed; the next one is the first missing.
    out.unreachable = furthest % kCheckpointCount + 1;
    return out;
  }

  std::vector<int> chain;
  for (int at = goal; at >= 0; at = nodes[at].from) chain.push_back(at);
  std::reverse(chain.begin(), chain.end());
  // The lap runs from the first node past stage 0 (area 1 entered) to the goal.
  for (const int at : chain) {
    const Cell c{at % 65, at / 65 % 65};
    (at / (65 * 65) == 0 ? out.approach : out.route).push_back(c);
  }
  out.lapCells = static_cast<int>(out.route.size()) - 1;
  return out;
}

}  // namespace qv::editor
