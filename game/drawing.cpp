// The race screen: the car picture's animation and the drawing of one race
// frame on layer 1 (track view, car, dashboard, gauges, damage bar, texts),
// shown by one copy of layer 1 to the screen.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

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

void drawTrackView(Race& r, std::uint8_t* layer) {
  const std::int16_t offsetX = floorToInt16(r.carSubX);
  const std::int16_t offsetY = floorToInt16(r.carSubY);
  for (int row = 0; row < kViewRows; ++row) {
    const int mapY = r.carCellY + row;
    if (mapY < 1 || mapY > kMapCells) continue;
    const auto y = static_cast<std::int16_t>(kCellPixels * row - offsetY);
    for (int col = 0; col < kViewColumns; ++col) {
      const int mapX = r.carCellX + col;
      if (mapX < 1 || mapX > kMapCells) continue;
      const std::int16_t kind = r.tileKind(mapX, mapY);
      // Only kinds 1..30 have a picture; the track loader refuses others.
      if (kind < 1 || kind > 30) continue;
      const auto x = static_cast<std::int16_t>(kCellPixels * col - offsetX);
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

  // The car picture of this dirt stage and animation frame, from the sheet.
  if (r.dirtStage >= 1 && r.dirtStage <= 5 && r.animFrame >= 1 && r.animFrame <= 4) {
    const auto& corner = r.carFramePos[r.dirtStage][r.animFrame];
    picture::grab(sheet, corner[1], corner[2], static_cast<std::int16_t>(corner[1] + kCarSize - 1),
                  static_cast<std::int16_t>(corner[2] + kCarSize - 1), r.carPictureBytes());
  }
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
