// The track check's search: a shortest-path search over the car cells the
// game lets the car reach, in eight stages (areas passed so far), so that a
// route enters the six checkpoint areas in the game's order and then the
// first again. The map, the ground and wall classes and the areas are the
// track rules the game races by (rules/).
#include "editor/track_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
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

namespace {

// Cells a leg shares with another before it counts as running back over it:
// a crossing shares one or two.
constexpr int kSharedCells = 3;
// How far along the way the start's heading is compared with.
constexpr std::size_t kHeadingLookAhead = 4;
constexpr std::size_t kListedCells = 5;

int areaAt(Cell c) {
  for (int i = 0; i < kCheckpointCount; ++i) {
    if (kCheckpointAreas[i].contains(c.x, c.y)) return i + 1;
  }
  return 0;
}

// The lap's six legs: leg k (0-based) from entering area k + 1 to entering
// the next, both ends included.
std::vector<std::vector<Cell>> legsOf(const std::vector<Cell>& route) {
  std::vector<std::vector<Cell>> legs(kCheckpointCount);
  int passed = 1;  // the route starts where area 1 is entered
  for (std::size_t i = 0; i < route.size(); ++i) {
    const Cell c = route[i];
    const bool enters = i > 0 && passed <= kCheckpointCount &&
                        kCheckpointAreas[passed % kCheckpointCount].contains(c.x, c.y);
    legs[static_cast<std::size_t>(passed - 1)].push_back(c);
    if (enters) {
      ++passed;
      if (passed <= kCheckpointCount) legs[static_cast<std::size_t>(passed - 1)].push_back(c);
    }
  }
  return legs;
}

void findLegFaults(TrackCheck& out) {
  const std::vector<std::vector<Cell>> legs = legsOf(out.route);
  for (int k = 0; k < kCheckpointCount; ++k) {
    TrackCheck::LegFault fault{k + 1, (k + 1) % kCheckpointCount + 1, 0, 0};
    for (const Cell& c : legs[k]) {
      const int area = areaAt(c);
      if (area != 0 && area != fault.from && area != fault.to) {
        fault.throughArea = area;
        break;
      }
    }
    for (int m = 0; m < kCheckpointCount && fault.throughArea == 0 && fault.overLeg == 0; ++m) {
      if (m == k) continue;
      int shared = 0;
      for (const Cell& c : legs[k]) {
        if (areaAt(c) == 0 && std::find(legs[m].begin(), legs[m].end(), c) != legs[m].end()) {
          ++shared;
        }
      }
      if (shared >= kSharedCells) fault.overLeg = m + 1;
    }
    if (fault.throughArea != 0 || fault.overLeg != 0) out.legFaults.push_back(fault);
  }
}

// Whether the heading (256 to the full turn, 0 up, clockwise) points away
// from the first steps of the way.
bool facesAway(const TrackCheck& check, std::int32_t heading) {
  std::vector<Cell> way = check.approach;
  way.insert(way.end(), check.route.begin(), check.route.end());
  if (way.size() < 2) return false;
  const Cell ahead = way[std::min(kHeadingLookAhead, way.size() - 1)];
  const double angle = heading * 2 * std::numbers::pi / 256;
  const double along =
      (ahead.x - check.start.x) * std::sin(angle) - (ahead.y - check.start.y) * std::cos(angle);
  return along < 0;
}

constexpr const char* kFieldNames[] = {"Player X", "Player Y", "Player R"};

}  // namespace

bool TrackCheck::refusedByTheGame() const {
  return std::any_of(invalidCells.begin(), invalidCells.end(),
                     [](const InvalidCell& c) { return !rules::isTileKind(c.kind); });
}

TrackCheck checkLevel(const MapLayer& kind, const MapLayer& rotation,
                      const std::array<std::int32_t, 3>& start) {
  TrackCheck out = checkTrack(kind, start);
  for (int y = 1; y <= rules::kMapCells; ++y) {
    for (int x = 1; x <= rules::kMapCells; ++x) {
      if (!rules::isTileKind(kind[x][y]) || !rules::isRotation(rotation[x][y])) {
        out.invalidCells.push_back({{x, y}, kind[x][y], rotation[x][y]});
      }
    }
  }
  if (out.unreachable == 0) {
    findLegFaults(out);
    out.headingAgainstRoute = facesAway(out, start[2]);
  }
  const std::int32_t used[] = {out.start.x - kCarCellOffsetX, out.start.y - kCarCellOffsetY};
  for (int i = 0; i < 2; ++i) {
    if (used[i] != start[static_cast<std::size_t>(i)]) {
      const std::int32_t saved = start[static_cast<std::size_t>(i)];
      out.startNotes.push_back({i, std::to_string(saved), false, saved, used[i]});
    }
  }
  return out;
}

TrackCheck checkLevel(const MapLayer& kind, const MapLayer& rotation, const StartFields& fields) {
  const CarStart start = carStart(fields);
  TrackCheck out = checkLevel(kind, rotation, start.values);
  StartFields ruled = fields;
  applyStartFieldRule(ruled);
  // A field the rule replaces is saved as its default, which lies in range:
  // its note says so; a field kept as typed may still be brought into range.
  std::vector<TrackCheck::StartNote> notes;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (ruled[f] != fields[f]) {
      notes.push_back({static_cast<int>(f), fields[f], true, start.values[f], start.values[f]});
    }
  }
  for (TrackCheck::StartNote note : out.startNotes) {
    note.typed = fields[static_cast<std::size_t>(note.field)];
    notes.push_back(note);
  }
  std::sort(notes.begin(), notes.end(),
            [](const TrackCheck::StartNote& a, const TrackCheck::StartNote& b) {
              return a.field < b.field;
            });
  out.startNotes = notes;
  return out;
}

std::vector<std::string> verdictLines(const TrackCheck& check) {
  std::vector<std::string> lines;
  if (check.unreachable != 0) {
    lines.push_back("Checkpoint " + std::to_string(check.unreachable) + " ist nicht erreichbar.");
  } else if (check.lappable()) {
    lines.push_back("Die Strecke ist befahrbar: eine Runde ist " + std::to_string(check.lapCells) +
                    " Felder lang.");
  } else {
    lines.push_back("Die Strecke ist nicht befahrbar.");
  }
  std::vector<std::string> kinds, rotations;
  int moreKinds = 0, moreRotations = 0;
  for (const TrackCheck::InvalidCell& c : check.invalidCells) {
    if (!rules::isTileKind(c.kind)) {
      if (kinds.size() < kListedCells) {
        kinds.push_back(rules::badTileKindText(c.kind, c.cell.x, c.cell.y));
      } else {
        ++moreKinds;
      }
    } else if (rotations.size() < kListedCells) {
      rotations.push_back("Unbekannte Drehung bei Spalte " + std::to_string(c.cell.x) + ", Zeile " +
                          std::to_string(c.cell.y));
    } else {
      ++moreRotations;
    }
  }
  const auto listed = [&lines](const std::string& head, const std::vector<std::string>& items,
                               int more) {
    if (items.empty()) return;
    std::string line = head;
    for (std::size_t i = 0; i < items.size(); ++i) line += (i == 0 ? "" : "; ") + items[i];
    if (more > 0) line += " und " + std::to_string(more) + " weitere Felder";
    lines.push_back(line + ".");
  };
  listed("Das Spiel liest die Strecke nicht: ", kinds, moreKinds);
  listed("Der Editor hat dafür keine Kachel: ", rotations, moreRotations);
  for (const TrackCheck::LegFault& leg : check.legFaults) {
    std::string line = "Von " + std::to_string(leg.from) + " nach " + std::to_string(leg.to) +
                       " führt der Weg über ";
    if (leg.throughArea != 0) {
      line += "Checkpoint " + std::to_string(leg.throughArea);
    } else {
      line += "den Weg von " + std::to_string(leg.overLeg) + " nach " +
              std::to_string(leg.overLeg % kCheckpointCount + 1);
    }
    lines.push_back(line + " zurück.");
  }
  for (const TrackCheck::StartNote& note : check.startNotes) {
    const std::string name = kFieldNames[note.field];
    if (note.replaced) {
      lines.push_back(name + " „" + note.typed + "“ wird als " + std::to_string(note.saved) +
                      " gespeichert.");
    } else {
      const int cell = note.used + (note.field == 0 ? kCarCellOffsetX : kCarCellOffsetY);
      lines.push_back(name + " " + note.typed + " liegt außerhalb: das Spiel startet in " +
                      (note.field == 0 ? "Spalte " : "Zeile ") + std::to_string(cell) + ".");
    }
  }
  if (check.headingAgainstRoute) {
    lines.push_back("Der Wagen steht beim Start gegen die Fahrtrichtung.");
  }
  if (check.startOnWall) {
    lines.push_back("Der Start (" + std::to_string(check.start.x) + ", " +
                    std::to_string(check.start.y) + ") steht auf einer Wand.");
  }
  return lines;
}

std::string checkLevelFile(const std::filesystem::path& path, bool& lappable) {
  lappable = false;
  std::string line = path.string() + ":";
  LevelData level;
  if (std::string error = readLevelFile(path, level); !error.empty()) return line + " " + error;
  const TrackCheck check = checkLevel(level.kind, level.rotation, level.start);
  lappable = check.lappable();
  for (const std::string& sentence : verdictLines(check)) line += " " + sentence;
  return line;
}

}  // namespace qv::editor
