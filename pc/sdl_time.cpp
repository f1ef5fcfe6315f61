// The SDL host's time: host time on the monotonic clock, the sleeps to
// absolute deadlines, the retrace, the note timer's waiting rule, the clock
// event and the race frame's pace.
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "pc/sdl_host.h"
#include "picture/wide.h"

namespace qv::pc {

namespace {

// A retrace wait that comes back at once must find the pulse it waited for
// under way: in the same frame, within an eighth of a frame of the wait that
// found it, after at most one other call and with nothing drawn in between
// (real passes of the program's wait loops take longer than a pulse).
constexpr Time kPulseWindow = kFrameTime / 8;
constexpr std::int64_t kPulseCalls = 2;
// Events are looked at at least this often during a long wait.
constexpr Time kPumpInterval = kTimeUnitsPerSecond / 100;
// The timer wakes a sleeper a little late; the last stretch is spun.
constexpr Time kSpin = kTimeUnitsPerSecond / 10000;
// What a wait must have to spare, beyond the last show's cost, to show a
// picture in it.
constexpr Time kShowMargin = kTimeUnitsPerSecond / 2000;

timespec monotonicAt(std::chrono::steady_clock::time_point t) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

Time SdlHost::now() const {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - epoch_)
                      .count();
  return countToTime(ns, 1000000000);
}

void SdlHost::sleepUntil(Time t) {
  // The steady clock is CLOCK_MONOTONIC: sleep to absolute points on it, so
  // that waking late once does not move the deadlines after it.
  const auto at = [this](Time when) {
    const auto ns =
        static_cast<std::int64_t>(static_cast<Wide>(when) * 1000000000 / kTimeUnitsPerSecond);
    return monotonicAt(epoch_ + std::chrono::nanoseconds(ns));
  };
  // Nothing is queued before the wait ends: the speaker's wave may count on
  // that and play on meanwhile, however long what follows takes.
  if (sound_) sound_->knownUntil(std::max(now(), t));
  // A picture held back for a wait is shown in the first wait long enough to
  // take it, or in any wait once it has waited three display frames.
  // (With runGame the window's own thread shows it.)
  if (!threaded_ && (pending_ || redraw_)) {
    const Time n = now();
    if (t - n > showCost_ + kShowMargin || n - lastShow_ >= 3 * kFrameTime) show(false);
  }
  const Time begin = now();
  if (t - begin > kShowMargin) lastSleep_ = begin;
  for (;;) {
    const Time n = now();
    if (n >= t) return;
    if (threaded_) {
      if (quit_.load(std::memory_order_acquire)) throw ProgramExit{0};
    } else if (n - lastPump_ >= kPumpInterval) {
      pumpEvents();
    }
    if (t - n > kSpin) {
      const Time wake = std::min(t - kSpin, n + kPumpInterval);
      const timespec ts = at(wake);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
      }
    }
  }
}

void SdlHost::waitRetrace() {
  enter();
  if (screenChanged()) drawnSincePulse_ = true;
  const Time t = now();
  const std::int64_t frame = t / kFrameTime;
  if (frame == pulseFrame_ && calls_ - pulseCalls_ < kPulseCalls && !drawnSincePulse_ &&
      t - pulseSeen_ < kPulseWindow) {
    return;
  }
  sleepUntil((frame + 1) * kFrameTime);
  // The pulse lasts from when the wait saw it, so that a sleep that woke late
  // does not make the wait after it miss the pulse and cost a frame more.
  pulseSeen_ = now();
  pulseFrame_ = pulseSeen_ / kFrameTime;
  pulseCalls_ = calls_;
  drawnSincePulse_ = false;
  // The retrace is where a monitor takes its picture: show what is due.
  if (threaded_) {
    handOver();
  } else {
    show(true);
  }
}

void SdlHost::note(int frequencyHz, double durationTicks) {
  enter();
  if (!audioAwaited_) awaitAudio();
  const int steps = noteSteps(durationTicks);
  queue_.advanceTo(now());
  while (queue_.mustWait()) {
    // One sleep to the step at which the waiting rule lets the note in.
    NoteQueue ahead = queue_;
    while (ahead.mustWait()) ahead.advanceTo(ahead.nextStep());
    sleepUntil(ahead.nextStep() - kNoteStepTime);
    queue_.advanceTo(now());
  }
  const Note n = queue_.push(frequencyHz, steps, now());
  if (audio_ != 0 && n.end > n.start) {
    SDL_LockAudioDevice(audio_);
    sound_->add(n);
    SDL_UnlockAudioDevice(audio_);
  }
  pacer_.noteStarted();
}

void SdlHost::armClock() {
  enter();
  // The race arms its clock once it is set up, before its first note: the
  // wait for the device comes before the clock runs, so that it costs the
  // lap time nothing.
  if (!audioAwaited_) awaitAudio();
  clock_.arm(now());
}

void SdlHost::disarmClock() {
  clock_.disarm();
}

int SdlHost::takeClockEvents() {
  enter();
  return clock_.take(now());
}

void SdlHost::present() {
  enter();
  if (threaded_) {
    if (handOver()) drawnSincePulse_ = true;
    return;
  }
  if (screenChanged()) {
    pending_ = true;
    drawnSincePulse_ = true;
  }
  showSoon();
}

void SdlHost::paceFrame() {
  enter();
  if (pacer_.waits()) sleepUntil(pacer_.due());
  pacer_.frameEnded(now());
}

}  // namespace qv::pc
