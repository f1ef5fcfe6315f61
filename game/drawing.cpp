// The race screen: the car picture's animation and the drawing of one race
// frame on layer 1 (track view, car, dashboard, gauges, damage bar, texts),
// shown by one copy of layer 1 to the screen.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/ghost.h"
#include "game/setup.h"
#include "game/stages.h"
#include "picture/picture.h"

namespace qv::game {
namespace {

constexpr std::int16_t kTileZoom = 101;
constexpr std::int16_t kCarZoom = 100;
constexpr std::int16_t kCarX = 149, kCarY = 89;

// ⌊v⌋ as a 16-bit integer; values beyond its range (never met in a race) are
// held at its ends instead of overflowing.
std::int16_t floorToInt16(long double v) {
  const long double f = std::floor(v);
  if (!(f >= std::numeric_limits<std::int16_t>::min()))
    return std::numeric_limits<std::int16_t>::min();
  if (f > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(f);
}

// A gauge's needle at angle theta (radians, 0 pointing down the dashboard):
// a shadow line one pixel to the right, then the needle itself. The end point
// is kept in needleX, needleY.
void drawNeedle(Game& g, const Gauge& gauge, long double theta, bool atRest) {
  Race& r = g.race;
  if (atRest) {
    r.needleX = 50;
    r.needleY = 38;
  } else {
    r.needleX = floorToInt16(std::sin(theta) * gauge.needleLength + gauge.x);
    r.needleY = floorToInt16(std::cos(theta) * gauge.needleLength + gauge.y);
  }
  g.kit.line(kComposeLayer, gauge.x, gauge.y, r.needleX + 1, r.needleY, kNeedleShadow);
  g.kit.line(kComposeLayer, gauge.x, gauge.y, r.needleX, r.needleY, kNeedle);
}

// The lap number as two characters: the last two of its decimal text, which
// carries one leading blank when the number is not negative (1 -> " 1").
ShortText lapNumberText(std::int16_t lap) {
  char digits[8];
  char* begin = digits;
  if (lap >= 0) *begin++ = ' ';
  const auto result = std::to_chars(begin, digits + sizeof digits, lap);
  const auto length = static_cast<std::size_t>(result.ptr - digits);
  ShortText text;
  text.set(std::string_view(digits, length).substr(length - 2));
  return text;
}

// Grabs the car picture of a dirt stage and animation frame from the sheet.
void grabCarPicture(const Race& r, const std::uint8_t* sheet, std::int16_t dirtStage,
                    std::int16_t animFrame, std::span<std::uint8_t> picture) {
  if (dirtStage < 1 || dirtStage > 5 || animFrame < 1 || animFrame > 4) return;
  const auto& corner = r.carFramePos[dirtStage][animFrame];
  picture::grab(sheet, corner[1], corner[2], static_cast<std::int16_t>(corner[1] + kCarSize - 1),
                static_cast<std::int16_t>(corner[2] + kCarSize - 1), picture);
}

void drawTrackView(Race& r, std::uint8_t* layer) {
  const std::int16_t offsetX = floorToInt16(r.carSubX);
  const std::int16_t offsetY = floorToInt16(r.carSubY);
  for (int row = 0; row < rules::kViewRows; ++row) {
    const int mapY = r.carCellY + row;
    if (mapY < 1 || mapY > rules::kMapCells) continue;
    const auto y = static_cast<std::int16_t>(rules::kCellPixels * row - offsetY);
    for (int col = 0; col < rules::kViewColumns; ++col) {
      const int mapX = r.carCellX + col;
      if (mapX < 1 || mapX > rules::kMapCells) continue;
      const std::int16_t kind = r.tileKind(mapX, mapY);
      // Only kinds 1..30 have a picture; the track loader refuses others.
      if (kind < 1 || kind > 30) continue;
      const auto x = static_cast<std::int16_t>(rules::kCellPixels * col - offsetX);
      const std::int16_t angle = r.tileRotation(mapX, mapY);
      const picture::PreparedPicture& prepared = r.preparedTiles[kind];
      if (prepared.isPrepared()) {
        prepared.draw(layer, x, y, angle);
      } else {
        picture::drawRotated(layer, x, y, r.tilePictureBytes(kind), angle, kTileZoom);
      }
    }
  }
}

}  // namespace

void animationUpdate(Race& r) {
  ++r.animTimer;
  if (r.animTimer > 10) {
    r.animFrame = static_cast<std::int16_t>(r.animFrame + r.animStep);
    r.animTimer = 0;
  }
  if (r.animFrame > 4) {
    r.animFrame = 4;
    r.animStep = static_cast<std::int16_t>(-r.animStep);
  }
  if (r.animFrame < 1) {
    r.animFrame = 1;
    r.animStep = static_cast<std::int16_t>(-r.animStep);
  }
}

void drawGhost(Ghost& ghost, const Race& r, std::uint8_t* layer, const std::uint8_t* sheet) {
  // The ghost's lap starts with the player's.
  if (ghost.lapSeen != r.lapNumber) {
    ghost.lapSeen = r.lapNumber;
    ghost.next = 0;
  }
  if (ghost.next >= ghost.lap.size() || ghost.scratch.size() < kLayerSize) return;
  const GhostFrame& f = ghost.lap[ghost.next++];
  // Its place on the screen: the player's car is at (kCarX, kCarY), and map
  // pixels lie kCellPixels to a cell.
  const long dx = long{rules::kCellPixels} * (f.cellX - r.carCellX) + floorToInt16(f.subX) -
                  floorToInt16(r.carSubX);
  const long dy = long{rules::kCellPixels} * (f.cellY - r.carCellY) + floorToInt16(f.subY) -
                  floorToInt16(r.carSubY);
  if (dx <= -kLayerWidth || dx >= kLayerWidth || dy <= -kLayerHeight || dy >= kLayerHeight) return;
  const auto x = static_cast<std::int16_t>(kCarX + dx);
  const auto y = static_cast<std::int16_t>(kCarY + dy);
  const std::span<std::uint8_t> picture{reinterpret_cast<std::uint8_t*>(ghost.picture.data()),
                                        sizeof ghost.picture};
  grabCarPicture(r, sheet, f.dirtStage, f.animFrame, picture);
  // Turned on the cleared box of the scratch layer, then laid over the frame
  // on every other pixel, like a checkerboard: the track shows through.
  const int left = std::max<int>(x, 0), right = std::min<int>(x + kCarSize, kLayerWidth);
  const int top = std::max<int>(y, 0), bottom = std::min<int>(y + kCarSize, kLayerHeight);
  if (left >= right || top >= bottom) return;  // off the screen
  std::uint8_t* const scratch = ghost.scratch.data();
  for (int row = top; row < bottom; ++row) {
    std::fill(scratch + row * kLayerWidth + left, scratch + row * kLayerWidth + right, 0);
  }
  picture::drawRotated(scratch, x, y, picture, floorToInt16(f.heading), kCarZoom);
  for (int row = top; row < bottom; ++row) {
    for (int col = left + ((left + row) & 1); col < right; col += 2) {
      const std::uint8_t c = scratch[row * kLayerWidth + col];
      if (c != 0) layer[row * kLayerWidth + col] = c;
    }
  }
}

void prepareTilePictures(Race& r) {
  for (int k = 1; k <= 30; ++k) r.preparedTiles[k].prepare(r.tilePictureBytes(k), kTileZoom);
}

void drawFrame(Game& g) {
  Race& r = g.race;
  std::uint8_t* const layer = g.kit.layer(kComposeLayer);
  const std::uint8_t* const sheet = g.kit.layer(kImageLayer);
  if (layer == nullptr || sheet == nullptr) {
    // Nothing to draw on while the kit is not running; a wreck still ends the race.
    wreckTest(g);
    return;
  }

  picture::setPutMode(picture::PutMode::Solid);
  drawTrackView(r, layer);

  if (g.options != nullptr && g.options->ghost != nullptr) {
    drawGhost(*g.options->ghost, r, layer, sheet);
  }

  // The car picture of this dirt stage and animation frame, from the sheet.
  grabCarPicture(r, sheet, r.dirtStage, r.animFrame, r.carPictureBytes());
  picture::setPutMode(picture::PutMode::Transparent);
  picture::drawRotated(layer, kCarX, kCarY, r.carPictureBytes(), floorToInt16(r.carHeading),
                       kCarZoom);

  // The dashboard panel; its colour-0 pixels let the track show through.
  g.kit.blockCopy(kImageLayer, kDashboardLeft, kDashboardTop, kDashboardRight, kDashboardBottom,
                  kComposeLayer, 0, 0);

  // Speed gauge, sweeping clockwise with the speed; parked at rest in reverse.
  const long double speedTheta = -static_cast<long double>(r.carSpeed) * 5.0f - 0.2f;
  drawNeedle(g, kSpeedGauge, speedTheta, r.carSpeed < 0);
  // Rev gauge, following the gear band's tone.
  const long double revTheta = static_cast<long double>(37 - r.baseTone) * 0.015f - 0.2f;
  drawNeedle(g, kRevGauge, revTheta, false);

  // Damage bar: one pixel wide undamaged, one more per 100 points.
  const std::int16_t barEnd = floorToInt16(static_cast<long double>(r.damage) / 100 + 2);
  g.kit.box(kComposeLayer, kDamageBarLeft, kDamageBarTop, barEnd, kDamageBarBottom, kDamageBar);

  wreckTest(g);

  r.secondsText = twoDigits(r.lapSeconds);
  r.minutesText = twoDigits(r.lapMinutes);
  r.lapText = lapNumberText(r.lapNumber);
  r.timeText = joinTime(r.minutesText, r.secondsText);
  g.kit.print(kComposeLayer, r.lapText.view(), 0, 52, kHudText);
  g.kit.print(kComposeLayer, r.timeText.view(), 0, 62, kHudText);
  g.kit.print(kComposeLayer, r.bestTimeText.view(), 0, 72, kHudText);

  g.kit.copyLayer(kComposeLayer, kScreenLayer);
}

}  // namespace qv::game
