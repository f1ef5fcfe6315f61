// The checkpoint step with the lap completion, the lap clock handler, the
// two-digit clock text and the "mm:ss" join.
#include <charconv>
#include <cstdint>

#include "game/stages.h"
#include "rules/checkpoints.h"

namespace qv::game {
namespace {

constexpr std::int16_t kLapDone = rules::kCheckpointCount;

constexpr int kBeepHz = 1000;
constexpr double kBeepTicks = 0.5;

}  // namespace

void checkpointStep(Game& g) {
  Race& r = g.race;
  const int carX = r.carColumn(), carY = r.carRow();
  // The area the state waits for moves it on when the car cell is in it.
  for (std::int16_t i = 0; i < rules::kCheckpointCount; ++i) {
    if (r.checkpointState == i &&
        rules::kCheckpointAreas[static_cast<std::size_t>(i)].contains(carX, carY)) {
      r.checkpointState = static_cast<std::int16_t>(i + 1);
    }
  }
  if (r.checkpointState != kLapDone) return;

  ++r.lapNumber;
  r.checkpointState = 0;
  r.secondsText = twoDigits(r.lapSeconds);
  r.minutesText = twoDigits(r.lapMinutes);
  const int lapTime = r.lapMinutes * 60 + r.lapSeconds;
  if (lapTime < r.bestTimeSeconds) {
    r.bestTimeText = joinTime(r.minutesText, r.secondsText);
    r.bestTimeSeconds = static_cast<std::int16_t>(lapTime);
  }
  r.lapSeconds = 0;
  r.lapMinutes = 0;
  // The lap beep sounds whether the engine sound is on or off.
  g.pc.note(kBeepHz, kBeepTicks);
}

void lapClockHandler(Race& r) {
  ++r.lapSeconds;
  if (r.lapSeconds > 59) {
    r.lapSeconds = 0;
    ++r.lapMinutes;
  }
}

ShortText joinTime(const ShortText& minutes, const ShortText& seconds) {
  char time[sizeof ShortText{}.ch];
  std::size_t n = 0;
  const auto append = [&](std::string_view part) {
    for (char ch : part) {
      if (n < sizeof time) time[n++] = ch;
    }
  };
  append(minutes.view());
  append(":");
  append(seconds.view());
  ShortText text;
  text.set(std::string_view(time, n));
  return text;
}

ShortText twoDigits(std::int16_t v) {
  ShortText t;
  if (v >= 0 && v < 10) {
    const char text[2] = {'0', static_cast<char>('0' + v)};
    t.set({text, 2});
    return t;
  }
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, v);
  const auto n = static_cast<std::size_t>(result.ptr - digits);
  const std::size_t from = n > 2 ? n - 2 : 0;
  t.set({digits + from, n - from});
  return t;
}

}  // namespace qv::game
