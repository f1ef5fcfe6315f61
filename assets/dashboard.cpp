// The dashboard panel, 78 x 50: a brushed metal plate with a rev counter
// round (27, 17), a speedometer round (53, 24) drawn over it, and a dark slot
// for the damage bar from (2, 37) to (32, 48). The needles are drawn by the
// race screen; the panel's rounded corners are colour 0, so the track shows.
#include <cmath>

#include "assets/painters.h"

namespace qv::assets {
namespace {

constexpr int W = kDashboardWidth, H = kDashboardHeight;

// Whether (x, y) lies inside the plate: a rectangle with rounded corners,
// the bottom-right one the widest.
bool onPlate(int x, int y) {
  auto outside = [&](int cx, int cy, int r, bool right, bool bottom) {
    const bool inCorner = (right ? x > cx : x < cx) && (bottom ? y > cy : y < cy);
    return inCorner && (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r;
  };
  return !(outside(3, 3, 3, false, false) || outside(W - 4, 3, 3, true, false) ||
           outside(3, H - 4, 3, false, true) || outside(W - 11, H - 11, 10, true, true));
}

void dial(art::Canvas& c, int cx, int cy, double radius, double from, double step, int ticks,
          int redTicks) {
  c.ellipse(cx + 0.5, cy + 0.5, radius + 1.6, radius + 1.6, [&](int, int, double u, double v) {
    return art::kMetal(static_cast<int>(8 + (-u - v) * 4));  // bevelled bezel
  });
  c.ellipse(cx + 0.5, cy + 0.5, radius + 0.4, radius + 0.4,
            [&](int, int, double, double) { return art::kDial; });
  for (int k = 0; k < ticks; ++k) {
    const double t = from - step * k;
    const bool red = k >= ticks - redTicks;
    const double inner = (k % 2 == 0) ? radius - 4 : radius - 2.5;
    for (double r = inner; r <= radius - 0.5; r += 0.5) {
      const int x = static_cast<int>(std::floor(std::sin(t) * r + cx + 0.5));
      const int y = static_cast<int>(std::floor(std::cos(t) * r + cy + 0.5));
      c.set(x, y, red ? art::kRedline : art::kDialTick);
    }
  }
  // The hub the needle turns on.
  c.box(cx - 1, cy - 1, cx + 1, cy + 1, art::kMetal(12));
  c.set(cx - 1, cy - 1, art::kMetal(15));
}

}  // namespace

void paintDashboard(art::Canvas& c) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!onPlate(x, y)) {
        c.set(x, y, kTransparent);
        continue;
      }
      // Brushed metal: fine horizontal streaks, darker toward the bottom.
      int s = 7 - y / 14 + static_cast<int>(art::hash(0, y, 5100) % 3u) - 1;
      if (art::roll(x / 3, y, 5101, 7) == 0) s += 1;
      if (x == 0 || y == 0) s = 12;  // lit upper and left edges
      if (x == W - 1 || y == H - 1) s = 2;
      if (!onPlate(x + 1, y) || !onPlate(x, y + 1)) s = 2;
      c.set(x, y, art::kMetal(s));
    }
  // Rev counter: idle at the bottom, sweeping clockwise; the last ticks red.
  dial(c, game::kRevGauge.x, game::kRevGauge.y, 14.0, -0.2, 0.545, 11, 3);
  // Speedometer in front of it, from rest at the bottom round to full speed.
  dial(c, game::kSpeedGauge.x, game::kSpeedGauge.y, 16.0, -0.2, 0.5, 11, 2);
  // Damage slot, sunk into the plate.
  c.box(1, 36, 33, 49 - 0, art::kMetal(3));
  c.box(game::kDamageBarLeft, game::kDamageBarTop, 32, game::kDamageBarBottom, art::kRubber(0));
  for (int x = 2; x <= 32; x += 5) c.set(x, 35, art::kMetal(2));  // scale marks above the slot
  for (int x = 1; x <= 33; ++x) c.set(x, 49, art::kMetal(10));    // its lit lower lip
  c.set(0, 49, art::kMetal(2));
  // Screws in the free corners.
  const int screws[3][2] = {{73, 4}, {4, 31}, {73, 33}};
  for (auto& s : screws) {
    c.set(s[0], s[1], art::kMetal(13));
    c.set(s[0] + 1, s[1] + 1, art::kMetal(3));
  }
}

}  // namespace qv::assets
