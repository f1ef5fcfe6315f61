// The control stage (keys, steering, acceleration, handbrake, brake, limits,
// rolling friction and the gear band's engine tone) and the sound stage, which
// queues the frame's tone on the speaker.
//
// Speed and heading arithmetic is done in long double from single-precision
// values and constants and stored back as float; tones round half to even.
#include <cmath>
#include <cstdint>

#include "game/stages.h"

namespace qv::game {
namespace {

using pc::breakCode;
using pc::Key;
using pc::makeCode;

constexpr std::int16_t kStandstillTone = 37;
constexpr std::int16_t kSteerTone = 1500;
constexpr std::int16_t kHardSteerTone = 2000;
constexpr std::int16_t kHandbrakeTone = 3000;
// One engine note lasts 0.15 clock ticks (4 note-timer steps).
constexpr double kEngineNoteTicks = 0.15;

// A tone formula's value rounded to the nearest Hz, halves to even.
std::int16_t toneOf(long double hz) {
  return static_cast<std::int16_t>(std::nearbyint(hz));
}

// x + d, evaluated in long double and stored as float.
void add(float& x, float d) {
  x = static_cast<float>(static_cast<long double>(x) + d);
}

// The engine tone of the gear band of the speed: six tests in order, the
// reverse test between the second and third gears.
void gearBandTone(Race& r) {
  const long double s = r.absSpeed;
  if (s > 0.0f && s <= 0.2f) r.engineTone = toneOf(s * 1000.0f + 37.0f);
  if (s > 0.2f && s <= 0.35f) r.engineTone = toneOf(s * 900.0f - 53.0f);
  if (r.carSpeed < 0.0f) r.engineTone = toneOf(s * 1000.0f + 37.0f);
  if (s > 0.35f && s <= 0.55f) r.engineTone = toneOf(s * 700.0f - 138.0f);
  if (s > 0.55f && s <= 0.8f) r.engineTone = toneOf(s * 500.0f - 138.0f);
  if (s > 0.8f && s <= 1.0f) r.engineTone = toneOf(s * 400.0f - 163.0f);
}

// The arrow keys' press codes set their flags, their release codes clear them.
void keyFlagsFrom(Race& r) {
  struct Arrow {
    Key key;
    KeyFlag flag;
  };
  static constexpr Arrow kArrows[] = {
      {Key::Left, KeyFlag::Left},
      {Key::Right, KeyFlag::Right},
      {Key::Up, KeyFlag::Up},
      {Key::Down, KeyFlag::Down},
  };
  for (const Arrow& a : kArrows) {
    if (r.scanCode == makeCode(a.key)) r.keyFlag(a.flag) = 1;
    if (r.scanCode == breakCode(a.key)) r.keyFlag(a.flag) = 0;
  }
}

// Turn per frame of a steering band, and the handbrake's extra turn on top.
struct SteerBand {
  float turn;
  float handbrakeTurn;
};

void steer(Race& r) {
  const bool left = r.keyFlag(KeyFlag::Left) == 1;
  const bool right = r.keyFlag(KeyFlag::Right) == 1;
  const float v = r.carSpeed;
  SteerBand band{0.0f, 0.0f};
  bool inBand = true;
  if (v > 0.05f && v < 0.1f) {
    band = {0.5f, 0.8f};
  } else if (v >= 0.1f && v < 0.85f) {
    band = {0.8f, 1.2f};
  } else if (v >= 0.85f && v <= 1.0f) {
    band = {0.6f, 1.0f};
  } else {
    inBand = false;
  }
  if (inBand) {
    const bool handbrakeOn = r.handbrakeTimer > 0;
    if (left) {
      add(r.carHeading, -band.turn);
      if (handbrakeOn) add(r.carHeading, -band.handbrakeTurn);
    }
    if (right) {
      add(r.carHeading, band.turn);
      if (handbrakeOn) add(r.carHeading, band.handbrakeTurn);
    }
  }
  // Steering at speed costs speed and makes the tyres heard. Each key's test
  // sees the speed the tests before it left.
  const auto costs = [&r](bool key, float from, std::int16_t tone, float loss) {
    if (key && r.carSpeed >= from) {
      r.engineTone = tone;
      add(r.carSpeed, -loss);
    }
  };
  costs(left, 0.6f, kSteerTone, 0.0005f);
  costs(right, 0.6f, kSteerTone, 0.0005f);
  costs(left, 0.8f, kHardSteerTone, 0.001f);
  costs(right, 0.8f, kHardSteerTone, 0.001f);
  // A reversing car turns the other way.
  if (r.carSpeed < -0.05f) {
    if (left) add(r.carHeading, 0.9f);
    if (right) add(r.carHeading, -0.9f);
  }
}

// The acceleration of the band of the speed the frame started with.
void accelerate(Race& r) {
  if (r.keyFlag(KeyFlag::Up) != 1) return;
  const float s = r.absSpeed;
  if (s >= 0.0f && s <= 0.2f) {
    add(r.carSpeed, 0.0032f);
  } else if (s > 0.2f && s <= 0.35f) {
    add(r.carSpeed, 0.002f);
  } else if (s > 0.35f && s <= 0.55f) {
    add(r.carSpeed, 0.0012f);
  } else if (s > 0.55f && s <= 0.8f) {
    add(r.carSpeed, 0.0008f);
  } else if (s > 0.8f && s <= 1.0f) {
    add(r.carSpeed, 0.0005f);
  }
}

// The handbrake counter: 0 ready, 1..80 on, below 0 locked out.
void handbrake(Race& r) {
  if (r.scanCode == makeCode(Key::Space) && r.handbrakeTimer >= 0) {
    ++r.handbrakeTimer;
    r.carSpeed = static_cast<float>(static_cast<long double>(r.carSpeed) * 0.99f);
    r.engineTone = kHandbrakeTone;
  }
  if (r.scanCode == makeCode(Key::Space) && r.handbrakeTimer < 0) r.handbrakeTimer = -20;
  if (r.handbrakeTimer > 80) r.handbrakeTimer = -5;
  if (r.scanCode == breakCode(Key::Space) && r.handbrakeTimer > 0) r.handbrakeTimer = -5;
}

}  // namespace

void controlStage(Game& g) {
  Race& r = g.race;
  ++r.toneBeat;
  if (r.toneBeat > 1) r.toneBeat = 0;
  if (r.handbrakeTimer < 0) ++r.handbrakeTimer;
  r.lastKey = g.pc.takeKey();
  r.scanCode = g.pc.readKeyboardPort();
  r.absSpeed = std::fabs(r.carSpeed);
  r.engineTone = kStandstillTone;
  if (r.lastKey.is('S')) r.soundSwitch = static_cast<std::int16_t>(-r.soundSwitch);
  gearBandTone(r);
  r.baseTone = r.engineTone;
  if (r.lastKey.is(pc::kEsc)) {
    g.kit.shutDown();
    g.pc.endProgram(0);
  }
  keyFlagsFrom(r);
  steer(r);
  accelerate(r);
  handbrake(r);
  if (r.keyFlag(KeyFlag::Down) == 1) add(r.carSpeed, -0.003f);
  if (r.carSpeed > 1.0f) r.carSpeed = 1.0f;
  if (r.carSpeed < -0.2f) r.carSpeed = -0.2f;
  // Rolling friction: the second test sees the first one's result, so a speed
  // below 0.001 is taken off and put back and the car creeps on.
  if (r.keyFlag(KeyFlag::Up) == 0) {
    if (r.carSpeed > 0.0f) add(r.carSpeed, -0.001f);
    if (r.carSpeed < 0.0f) add(r.carSpeed, 0.001f);
  }
}

void soundStage(Game& g) {
  Race& r = g.race;
  // Every other frame the engine's own tone replaces an effect tone.
  if (r.toneBeat <= 0) r.engineTone = r.baseTone;
  if (r.soundSwitch == 1) g.pc.note(r.engineTone, kEngineNoteTicks);
}

}  // namespace qv::game
