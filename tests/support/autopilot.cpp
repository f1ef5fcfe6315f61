// The test driver's decisions: where the car is, where it will travel while
// its direction of travel catches up with its heading, which way to steer and
// how fast to go into the turns ahead.
#include "tests/support/autopilot.h"

#include <algorithm>
#include <cmath>

namespace qv::game {
namespace {

// The motion step turns heading units into radians by dividing by this.
constexpr float kUnitsPerRadian = 40.77f;
constexpr float kCell = 32.0f;

// The game's key flags: keyFlags[i] is 1 while the key is down.
constexpr std::size_t kFlagLeft = 1, kFlagRight = 2, kFlagUp = 3, kFlagDown = 4;

// Angle difference folded into -128..128 heading units.
float fold(float d) {
  while (d > 128.0f) d -= 256.0f;
  while (d < -128.0f) d += 256.0f;
  return d;
}

// The heading (0 up, growing clockwise) of the direction (dx, dy) on the map.
float headingOf(float dx, float dy) {
  return std::atan2(dx, -dy) * kUnitsPerRadian;
}

}  // namespace

Autopilot::Autopilot(std::span<const PathCell> path) {
  path_.reserve(path.size());
  for (const PathCell& c : path) {
    const Point p{(static_cast<float>(c.column) - 0.5f) * kCell,
                  (static_cast<float>(c.row) - 0.5f) * kCell};
    // Repeated cells (a closed path may end where it starts) carry no direction.
    if (!path_.empty() && path_.back().x == p.x && path_.back().y == p.y) continue;
    path_.push_back(p);
  }
  if (path_.size() > 1 && path_.front().x == path_.back().x && path_.front().y == path_.back().y)
    path_.pop_back();
}

Autopilot::Point Autopilot::at(int index) const {
  const int n = static_cast<int>(path_.size());
  return path_[static_cast<std::size_t>(((index % n) + n) % n)];
}

std::uint8_t Autopilot::nextCode(const Race& r) {
  if (path_.empty()) return 0;

  // The car's centre on the map: screen (160, 100) lies ⌊carSubX⌋ right of
  // the car cell's left edge and ⌊carSubY⌋ + 4 below its top edge.
  const float carX = static_cast<float>(r.carCellX + 4) * kCell + r.carSubX;
  const float carY = static_cast<float>(r.carCellY + 2) * kCell + r.carSubY + 4.0f;
  const auto distance2 = [&](Point p, float x, float y) {
    return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
  };

  // First the nearest point of the whole path; then progress only forward, to
  // the nearest of the next few points.
  int best = progress_;
  const int last = located_ ? progress_ + 4 : static_cast<int>(path_.size()) - 1;
  located_ = true;
  for (int k = progress_ + 1; k <= last; ++k)
    if (distance2(at(k), carX, carY) < distance2(at(best), carX, carY)) best = k;
  progress_ = best;

  // Where the car will be once its direction of travel, which trails the
  // heading by headingLag frames, has caught up: it moves along the headings
  // of the history meanwhile.
  const float speed = r.carSpeed;
  float px = carX, py = carY;
  const int lag = std::clamp(static_cast<int>(std::fabs(speed) * 60.0f) + 1, 1, 61);
  for (int k = lag - 1; k >= 1; --k) {
    const float a = r.headingHistory[static_cast<std::size_t>(k)] / kUnitsPerRadian;
    px += std::sin(a) * speed * 3.0f;
    py -= std::cos(a) * speed * 3.0f;
  }

  // Steer the heading toward a point ahead of where the car is heading.
  int nearFuture = progress_;
  for (int k = progress_; k <= progress_ + 12; ++k)
    if (distance2(at(k), px, py) < distance2(at(nearFuture), px, py)) nearFuture = k;
  const Point target = at(nearFuture + 2);
  const float error = fold(headingOf(target.x - px, target.y - py) - r.carHeading);

  // Slow down for the sharpest turn of the path within braking distance.
  float sharpest = 0;
  const int reach = 4 + static_cast<int>(std::max(speed, 0.0f) * 10.0f);
  for (int k = progress_; k <= progress_ + reach; ++k) {
    const Point a = at(k), b = at(k + 2), c = at(k + 4);
    const float turn =
        std::fabs(fold(headingOf(c.x - b.x, c.y - b.y) - headingOf(b.x - a.x, b.y - a.y)));
    sharpest = std::max(sharpest, turn);
  }
  const float wanted = sharpest > 56.0f ? 0.45f : sharpest > 28.0f ? 0.6f : 1.0f;

  const bool left = error < -1.5f;
  const bool right = error > 1.5f;
  const bool up = speed < wanted - 0.02f;
  const bool down = speed > wanted + 0.08f;

  // One change per frame, the most urgent first: a steering key the wrong
  // way, a steering key wanted, then throttle and brake.
  using pc::breakCode;
  using pc::Key;
  using pc::makeCode;
  const auto isDown = [&](std::size_t flag) { return r.keyFlags[flag] == 1; };
  if (isDown(kFlagLeft) && !left) return breakCode(Key::Left);
  if (isDown(kFlagRight) && !right) return breakCode(Key::Right);
  if (!isDown(kFlagLeft) && left) return makeCode(Key::Left);
  if (!isDown(kFlagRight) && right) return makeCode(Key::Right);
  if (isDown(kFlagDown) && !down) return breakCode(Key::Down);
  if (isDown(kFlagUp) && !up) return breakCode(Key::Up);
  if (!isDown(kFlagUp) && up) return makeCode(Key::Up);
  if (!isDown(kFlagDown) && down) return makeCode(Key::Down);
  return 0;
}

void Autopilot::drive(pc::VirtualHost& host, const Race& r) {
  sendCode(host, nextCode(r));
}

void sendCode(pc::VirtualHost& host, std::uint8_t code) {
  if (code == 0) return;
  // A break code is its key's make code with the top bit set.
  const auto key = static_cast<pc::Key>(code & 0x7F);
  if (code == pc::breakCode(key)) {
    host.release(key);
  } else {
    host.press(key);
  }
}

}  // namespace qv::game
