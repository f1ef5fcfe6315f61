// The palette: ramps for every surface of the track, the car, the dashboard
// and the two screens, plus the fixed colours the race screen draws with.
#include <vector>

#include "assets/art.h"

namespace qv::assets {
namespace {

using art::Ramp;

// Plain ints, so that mix can take negative differences; put narrows them to bytes.
struct Rgb {
  int r, g, b;
};

// Each colour takes three bytes from index * 3. Components are clamped to 0..63, but the index is
// not checked and must be 0..255.
void put(Palette& p, int index, Rgb c) {
  p[static_cast<std::size_t>(index * 3)] = static_cast<std::uint8_t>(std::clamp(c.r, 0, 63));
  p[static_cast<std::size_t>(index * 3 + 1)] = static_cast<std::uint8_t>(std::clamp(c.g, 0, 63));
  p[static_cast<std::size_t>(index * 3 + 2)] = static_cast<std::uint8_t>(std::clamp(c.b, 0, 63));
}

// A ramp running through the given stops, evenly spaced, dark to light.
void ramp(Palette& p, Ramp r, std::initializer_list<Rgb> stops) {
  // At least two stops are needed, because each entry is mixed from stop seg and the one after it.
  const std::vector<Rgb> s(stops);
  const int segments = static_cast<int>(s.size()) - 1;
  // The number of steps between entries; at least 1, so that a ramp of one entry does not divide
  // by zero.
  const int n = std::max(1, r.count - 1);
  for (int i = 0; i < r.count; ++i) {
    // The last entry would land one segment too far, so min holds it in the final one, where t
    // equals n and gives the last stop exactly. For kGrey, n is 14 with 2 segments: entry 7 gets
    // seg 1 and t 0, the middle stop, and entry 14 gets seg 1 and t 14.
    const int seg = std::min(segments - 1, (i * segments) / n);
    const int t = i * segments - seg * n;  // position within the segment, out of n
    const Rgb a = s[static_cast<std::size_t>(seg)], b = s[static_cast<std::size_t>(seg + 1)];
    // Rounds to the nearest value. Integer division cuts toward zero, so the half added takes the
    // sign of the change. Blue falling from 62 to 40 at t 3 of 15 gives 62 + (-132 - 15) / 30 =
    // 58, for an exact 57.6.
    auto mix = [&](int u, int v) { return u + ((v - u) * t * 2 + (v >= u ? n : -n)) / (2 * n); };
    put(p, r.first + i, {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)});
  }
}

// Entries that no call below sets stay black too, and a later call overwrites an earlier one on
// the same index.
Palette build() {
  Palette p{};  // colour 0 stays black: the see-through colour of car and dashboard
  ramp(p, art::kGrey, {{4, 4, 4}, {32, 32, 32}, {60, 60, 60}});
  ramp(p, art::kGrass, {{4, 14, 3}, {12, 28, 6}, {22, 40, 10}, {38, 52, 20}});
  ramp(p, art::kGravel, {{18, 13, 8}, {34, 27, 18}, {46, 39, 28}, {53, 47, 35}});
  ramp(p, art::kMud, {{10, 6, 2}, {22, 14, 6}, {34, 24, 12}});
  ramp(p, art::kSand, {{40, 32, 16}, {52, 45, 27}, {60, 56, 40}});
  ramp(p, art::kWater, {{2, 8, 22}, {6, 20, 40}, {16, 36, 54}, {46, 56, 62}});
  ramp(p, art::kLeaf, {{2, 10, 3}, {8, 22, 6}, {20, 36, 10}});
  ramp(p, art::kRoof, {{22, 6, 3}, {42, 16, 8}, {56, 30, 18}});
  ramp(p, art::kRock, {{14, 13, 12}, {30, 28, 25}, {50, 48, 44}});
  ramp(p, art::kStraw, {{30, 22, 6}, {48, 38, 12}, {62, 56, 30}});
  ramp(p, art::kPaint, {{2, 6, 22}, {6, 16, 44}, {24, 38, 62}});
  ramp(p, art::kLivery, {{40, 28, 0}, {60, 50, 4}, {63, 63, 36}});
  ramp(p, art::kRubber, {{2, 2, 2}, {9, 9, 10}, {20, 20, 22}});
  ramp(p, art::kRed, {{24, 2, 2}, {50, 6, 4}, {63, 34, 30}});
  ramp(p, art::kAsphalt, {{8, 8, 10}, {18, 18, 21}, {30, 30, 33}});
  ramp(p, art::kSky, {{8, 18, 44}, {20, 36, 58}, {44, 52, 62}, {62, 52, 40}});
  ramp(p, art::kGold, {{22, 8, 0}, {50, 26, 2}, {63, 50, 10}, {63, 63, 44}});
  ramp(p, art::kHill, {{6, 14, 12}, {14, 26, 22}, {28, 38, 40}, {40, 46, 52}});
  ramp(p, art::kNight, {{0, 0, 6}, {2, 4, 18}, {8, 14, 34}});
  ramp(p, art::kMetal, {{3, 4, 6}, {14, 16, 20}, {34, 36, 40}, {56, 58, 60}});
  put(p, art::kWhite, {62, 62, 60});
  put(p, art::kFlowerPink, {62, 30, 46});
  put(p, art::kFlowerBlue, {34, 40, 63});
  put(p, art::kFlowerYellow, {63, 58, 10});
  put(p, art::kGlass, {4, 10, 16});
  put(p, art::kGlassLight, {24, 36, 46});
  put(p, kNeedleShadow, {2, 2, 3});
  put(p, art::kHeadlight, {63, 63, 48});
  put(p, kNeedle, {63, 24, 0});
  put(p, art::kDial, {5, 6, 8});
  put(p, art::kDialTick, {50, 52, 54});
  put(p, kHudText, {63, 63, 24});
  put(p, art::kBand, {3, 3, 8});
  put(p, art::kRedline, {54, 4, 2});
  put(p, kTitleText, {63, 63, 63});
  return p;
}

}  // namespace

const Palette& gamePalette() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const Palette p = build();
  return p;
}

}  // namespace qv::assets
