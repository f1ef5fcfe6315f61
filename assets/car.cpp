// The rally car seen from above, nose up: blue paint with a yellow stripe
// and a white roof roundel, 11 pixels wide and 19 long round the block's
// centre (11, 11), with colour 0 all round so that the overlapping blocks of
// the sheet never touch each other. Frames roll the wheels' tread and flicker the exhaust; the dirt
// stages spatter more and more mud over it, thickest low down and behind the
// wheels.
#include <cmath>

#include "assets/painters.h"

namespace qv::assets {
namespace {

// The car's outline, rows 2..20; each row's half width from the centre column 11.
constexpr int kHalfWidth[19] = {3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3};
constexpr int kTop = 2, kBottom = 20, kMid = 11;

std::uint8_t body(int x, int y) {
  const int dx = x - kMid, row = y - kTop;
  const int side = std::abs(dx);
  if (row == 0) return side <= 1 ? art::kHeadlight : art::kPaint(2);  // lamps in the nose
  if (row == 18) return side >= 2 ? art::kRed(4) : art::kPaint(2);    // tail lights
  // Windscreen rows 5..7, roof 8..13, rear window 14..15.
  if (row >= 5 && row <= 7 && side <= 3)
    return side == 3 ? art::kPaint(3) : (row == 5 && dx < 0 ? art::kGlassLight : art::kGlass);
  if (row >= 14 && row <= 15 && side <= 3) return side == 3 ? art::kPaint(3) : art::kGlass;
  if (row >= 8 && row <= 13 && side <= 3) {
    if ((row == 10 || row == 11) && side <= 1) return art::kRed(4);  // number on the roundel
    if (row >= 9 && row <= 12 && side <= 2) return art::kWhite;      // roof roundel
    return art::kPaint(6);
  }
  if (side <= 1 && (row < 5 || row > 15)) return art::kLivery(5);  // stripe over bonnet and boot
  if (side == 4) return art::kPaint(3);                            // shaded flanks
  return art::kPaint(5 + (dx < 0 ? 1 : 0));
}

}  // namespace

void paintCar(int stage, int frame, art::Canvas& c) {
  c.box(0, 0, kCarSize - 1, kCarSize - 1, kTransparent);
  for (int y = kTop; y <= kBottom; ++y) {
    const int hw = kHalfWidth[y - kTop];
    for (int x = kMid - hw; x <= kMid + hw; ++x) c.set(x, y, body(x, y));
  }
  // Wheels stand out one pixel at the sides: rows 4..7 front, 14..17 rear.
  for (int wheel = 0; wheel < 2; ++wheel)
    for (int y = 0; y < 4; ++y) {
      const int wy = (wheel == 0 ? 4 : 14) + y;
      // Two tread pixels in four, a row further on each frame: the tyres roll
      // through four different pictures.
      const bool tread = ((y + frame) % 4) < 2;
      const std::uint8_t col = tread ? art::kRubber(4) : art::kRubber(1);
      c.set(kMid - 5, wy, col);
      c.set(kMid + 5, wy, col);
    }
  // The exhaust on the left behind the boot flickers: dark, glowing, bright,
  // glowing.
  if (frame % 2 == 0) c.set(kMid - 2, kBottom, art::kRed(6));
  if (frame == 3) c.set(kMid - 2, kBottom, art::kHeadlight);
  // Mud: thicker with each stage, most near the wheels and the back.
  if (stage > 1) {
    for (int y = kTop; y <= kBottom; ++y)
      for (int x = 0; x < kCarSize; ++x) {
        if (c.get(x, y) == kTransparent || x == kMid - 5 || x == kMid + 5)
          continue;  // not the tyres
        const int side = std::abs(x - kMid);
        // Out of 160: an even coat, more behind the wheels, more toward the back.
        constexpr int coat[6] = {0, 0, 6, 22, 48, 85};
        constexpr int wheels[6] = {0, 0, 22, 35, 45, 50};
        constexpr int back[6] = {0, 0, 6, 12, 16, 20};
        const bool behindWheels = side >= 3 && ((y >= 6 && y <= 9) || (y >= 16 && y <= 20));
        int weight = coat[stage] + (behindWheels ? wheels[stage] : 0) + (y > 12 ? back[stage] : 0);
        const bool windscreen = y >= kTop + 5 && y <= kTop + 7 && side <= 2;
        if (windscreen) weight /= 4;  // the wipers keep a window clear
        if (static_cast<int>(art::hash(x, y, 4242) % 160u) < weight) {
          // Darker on the flanks, so that the caked car keeps its outline.
          const int shade = side == 4 ? 0 : static_cast<int>(art::hash(x, y, 4343) % 3u);
          c.set(x, y, art::kMud(1 + shade + (stage == 5 && side < 4 ? 1 : 0)));
        }
      }
  }
}

}  // namespace qv::assets
