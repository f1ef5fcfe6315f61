// The ground and wall step (ground class factors and dirt, the car picture's
// animation, the dirt stage, the four wall probes) and the wreck test.
//
// Real expressions are evaluated in long double from single-precision values
// and constants and stored back as float; damage rounds half to even.
#include <cmath>
#include <cstdint>

#include "game/stages.h"
#include "rules/ground.h"

namespace qv::game {
namespace {

constexpr std::int16_t kMaxDirt = 5000;
constexpr std::int16_t kCrashTone = 4500;
constexpr std::int16_t kWreckDamage = 3000;
// Wall limits on the pixel offset within the car cell.
constexpr float kLeftLimit = 10.0f, kRightLimit = 22.0f;
constexpr float kBelowLimit = 18.0f, kAboveLimit = 6.0f;

// The tile kind of a map cell; a cell off the map (only a level's start
// position outside the view's range can ask for one) has no kind.
std::int16_t kindAt(const Race& r, int x, int y) {
  if (x < 1 || x > rules::kMapCells || y < 1 || y > rules::kMapCells) return 0;
  return r.tileKind(x, y);
}

// A wall contact: damage when hitting faster than 0.1, then push-back to the
// limit, speed loss and the crash tone.
void wallContact(Race& r, float& offset, float limit) {
  const long double hitSpeed = std::fabs(static_cast<long double>(r.carSpeed));
  if (hitSpeed > 0.1f) {
    const long double sum = std::nearbyint(r.damage + hitSpeed * 100.0f);
    r.damage = sum > 32767.0L ? std::int16_t{32767} : static_cast<std::int16_t>(sum);
  }
  offset = limit;
  r.carSpeed = static_cast<float>(static_cast<long double>(r.carSpeed) * 0.95f);
  r.engineTone = kCrashTone;
}

}  // namespace

void groundAndWallStep(Game& g) {
  Race& r = g.race;
  const int cx = r.carColumn(), cy = r.carRow();
  r.groundKind = kindAt(r, cx, cy);

  const rules::GroundClass ground = rules::groundClass(r.groundKind);
  if (ground.factor != 1.0f) {
    r.carSpeed = static_cast<float>(static_cast<long double>(r.carSpeed) * ground.factor);
  }
  if (ground.dirt != 0 && (!ground.whenMoving || r.carSpeed > 0.01f)) {
    r.dirtLevel = static_cast<std::int16_t>(r.dirtLevel + ground.dirt);
  }

  animationUpdate(r);

  r.dirtStage = 1;
  if (r.dirtLevel > 1000) r.dirtStage = 2;
  if (r.dirtLevel > 2000) r.dirtStage = 3;
  if (r.dirtLevel > 3000) r.dirtStage = 4;
  if (r.dirtLevel > 4000) r.dirtStage = 5;
  if (r.dirtLevel > kMaxDirt) r.dirtLevel = kMaxDirt;
  if (r.dirtLevel < 0) r.dirtLevel = 0;

  // Probes left, right, below, above; a wall under the car itself does nothing.
  if (rules::isWallKind(kindAt(r, cx - 1, cy)) && r.carSubX < kLeftLimit) {
    wallContact(r, r.carSubX, kLeftLimit);
  }
  if (rules::isWallKind(kindAt(r, cx + 1, cy)) && r.carSubX > kRightLimit) {
    wallContact(r, r.carSubX, kRightLimit);
  }
  if (rules::isWallKind(kindAt(r, cx, cy + 1)) && r.carSubY > kBelowLimit) {
    wallContact(r, r.carSubY, kBelowLimit);
  }
  if (rules::isWallKind(kindAt(r, cx, cy - 1)) && r.carSubY < kAboveLimit) {
    wallContact(r, r.carSubY, kAboveLimit);
  }
}

void wreckTest(Game& g) {
  if (g.race.damage <= kWreckDamage) return;
  // A wrecked car ends the game normally: text screen back, clock off, status
  // 0, and one word on the error stream says why the race is over.
  g.kit.shutDown();
  g.pc.reportError("Totalschaden");
  g.pc.disarmClock();
  g.pc.endProgram(0);
}

}  // namespace qv::game
