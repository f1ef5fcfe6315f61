// What the ground of each tile kind does to the car: its speed factor and
// dirt per frame, and whether it is a wall. The asset generator designs the
// tiles and the first track for these classes.
#pragma once

#include <cstdint>

namespace qv::rules {

struct GroundClass {
  float factor;       // speed factor per frame (1 = none)
  std::int16_t dirt;  // dirt change per frame
  bool whenMoving;    // dirt only while driving forward faster than 0.01

  constexpr bool operator==(const GroundClass&) const = default;
};

constexpr GroundClass kNoEffect{1.0f, 0, false};
constexpr GroundClass kRough{0.992f, 3, true};
constexpr GroundClass kWater{0.975f, -10, false};
constexpr GroundClass kLoose{0.999f, 1, true};

constexpr GroundClass groundClass(std::int16_t kind) {
  switch (kind) {
    case 1:
    case 3:
    case 25:
    case 27:
    case 28:
      return kRough;
    case 4:
      return kWater;
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 14:
    case 15:
    case 16:
    case 19:
    case 20:
    case 21:
    case 22:
    case 26:
      return kLoose;
    default:
      return kNoEffect;
  }
}

constexpr bool isWallKind(std::int16_t kind) {
  switch (kind) {
    case 5:
    case 6:
    case 11:
    case 12:
    case 17:
    case 18:
    case 23:
    case 24:
      return true;
    default:
      return false;
  }
}

// Rough ground: it slows the car most and dirties it fastest.
constexpr bool isRoughKind(std::int16_t kind) {
  return groundClass(kind) == kRough;
}

}  // namespace qv::rules
