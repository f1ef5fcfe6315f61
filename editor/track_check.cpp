// The track check's search: a shortest-path search over the car cells the
// game lets the car reach, in eight stages (areas passed so far), so that a
// route enters the six checkpoint areas in the game's order and then the
// first again. The map, the ground and wall classes and the areas are the
// track rules the game races by (rules/).
#include "editor/track_check.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>

#include "rules/checkpoints.h"
#include "rules/ground.h"
#include "rules/map.h"

namespace qv::editor {
namespace {

using rules::kCarCellOffsetX;
using rules::kCarCellOffsetY;
using rules::kCheckpointAreas;
using rules::kCheckpointCount;

// The car cells the motion step keeps the car on: the view origin stays in
// 1..kMaxViewCellX and 1..kMaxViewCellY.
constexpr int kMinX = 1 + kCarCellOffsetX, kMaxX = rules::kMaxViewCellX + kCarCellOffsetX;
constexpr int kMinY = 1 + kCarCellOffsetY, kMaxY = rules::kMaxViewCellY + kCarCellOffsetY;

// Stage s: the areas 1..s passed (0..6), and 7 once area 1 is entered again,
// which ends the search. The area to enter next is s mod 6 (0-based).
constexpr int kStages = kCheckpointCount + 2;

// Step costs: straight 5, diagonal 7 (about 5 times the square root of 2), so
// routes run as the car would rather than in staircases.
constexpr int kStraight = 5, kDiagonal = 7;

bool isWall(const MapLayer& kind, int x, int y) {
  return rules::isWallKind(static_cast<std::int16_t>(kind[x][y]));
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
  return {std::clamp(start[0], 1, static_cast<int>(rules::kMaxViewCellX)) + kCarCellOffsetX,
          std::clamp(start[1], 1, static_cast<int>(rules::kMaxViewCellY)) + kCarCellOffsetY};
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
  constexpr int kSide = rules::kMapCells + 1;  // cells 0..64 of a row or column
  std::vector<Node> nodes(static_cast<std::size_t>(kStages) * kSide * kSide);
  const auto index = [](int s, int x, int y) { return (s * kSide + y) * kSide + x; };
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
    const int s = at / (kSide * kSide), y = at / kSide % kSide, x = at % kSide;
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
    const Cell c{at % kSide, at / kSide % kSide};
    (at / (kSide * kSide) == 0 ? out.approach : out.route).push_back(c);
  }
  out.lapCells = static_cast<int>(out.route.size()) - 1;
  return out;
}

}  // namespace qv::editor
