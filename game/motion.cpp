// The motion step: the heading history, the direction of travel delayed by a
// lag that grows with the speed, the move along it, the heading fold, the
// carry of the pixel offset into the map cell and the stops at the map's edge.
//
// Real expressions are evaluated in long double from single-precision values
// and constants and stored back as float.
#include <cmath>
#include <cstdint>

#include "game/stages.h"

namespace qv::game {
namespace {

// Radians = heading units / 40.77.
constexpr float kUnitsPerRadian = 40.77f;
constexpr float kCell = rules::kCellPixels;

// ⌊|speed| x factor⌋ + 1, kept inside the history (speeds within the control
// stage's limits give 1..61 forward and 1..41 in reverse).
std::int16_t lagFor(float speed, float factor) {
  const long double lag = std::floor(std::fabs(static_cast<long double>(speed)) * factor) + 1.0L;
  if (!(lag >= 1.0L)) return 1;
  if (lag > 62.0L) return 62;
  return static_cast<std::int16_t>(lag);
}

}  // namespace

void motionStep(Race& r) {
  auto& h = r.headingHistory;
  for (int i = 62; i >= 2; --i) h[i] = h[i - 1];
  h[1] = r.carHeading;

  r.headingLag = r.carSpeed >= 0.0f ? lagFor(r.carSpeed, 60.0f) : lagFor(r.carSpeed, 200.0f);
  // While the handbrake is on the car slides on along the direction it had.
  if (r.handbrakeTimer <= 0) r.motionHeading = h[r.headingLag];

  const long double a = static_cast<long double>(r.motionHeading) / kUnitsPerRadian;
  r.carSubX = static_cast<float>(r.carSubX + std::sin(a) * r.carSpeed * 3.0f);
  r.carSubY = static_cast<float>(r.carSubY - std::cos(a) * r.carSpeed * 3.0f);

  // The heading is set to the bound, not reduced by a full turn.
  if (r.carHeading > 255.0f) r.carHeading = 0.0f;
  if (r.carHeading < 0.0f) r.carHeading = 255.0f;

  // Carries into the neighbour cell; the overshoot is dropped.
  if (r.carSubX < 0.0f) {
    r.carSubX = kCell;
    --r.carCellX;
  }
  if (r.carSubY < 0.0f) {
    r.carSubY = kCell;
    --r.carCellY;
  }
  if (r.carSubX > kCell) {
    r.carSubX = 0.0f;
    ++r.carCellX;
  }
  if (r.carSubY > kCell) {
    r.carSubY = 0.0f;
    ++r.carCellY;
  }

  // At the map's edge the car stops.
  if (keepViewOnMap(r)) r.carSpeed = 0.0f;
}

bool keepViewOnMap(Race& r) {
  bool held = false;
  if (r.carCellX > rules::kMaxViewCellX) {
    r.carCellX = rules::kMaxViewCellX;
    r.carSubX = kCell;
    held = true;
  }
  if (r.carCellY > rules::kMaxViewCellY) {
    r.carCellY = rules::kMaxViewCellY;
    r.carSubY = kCell;
    held = true;
  }
  if (r.carCellX < 1) {
    r.carCellX = 1;
    r.carSubX = 0.0f;
    held = true;
  }
  if (r.carCellY < 1) {
    r.carCellY = 1;
    r.carSubY = 0.0f;
    held = true;
  }
  return held;
}

}  // namespace qv::game
