// The speaker's square wave, rendered sample by sample from the notes.
#include "pc/speaker_wave.h"

#include <algorithm>
#include <cstdlib>

#include "picture/wide.h"

namespace qv::pc {

SpeakerWave::SpeakerWave(int rate, std::int16_t amplitude, Time resync)
    : rate_(std::max(rate, 1000)), amplitude_(amplitude), resync_(resync) {}

void SpeakerWave::add(const Note& note) {
  if (note.end <= note.start) return;
  if (count_ == kCapacity) {
    if (!sounded_[head_]) ++missed_;
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  const int at = (head_ + count_) % kCapacity;
  notes_[at] = note;
  sounded_[at] = false;
  ++count_;
}

Time SpeakerWave::timeOf(std::int64_t sample) const {
  return base_ + countToTime(sample, rate_);
}

bool SpeakerWave::shortSilence(Time t, Time known) const {
  // The note timeline falls silent between two notes only when the game
  // queued the second after the first had ended: a game a little late, not
  // a game gone quiet, when the silence is that short. After the last note
  // the next may still come, unless the whole timeline is known.
  if (tone_ == 0 || t - lastEnd_ >= kLateNoteGrace) return false;
  if (count_ == 0) return known != std::numeric_limits<Time>::max();
  return notes_[head_].start - lastEnd_ <= kLateNoteGrace;
}

void SpeakerWave::passNotesBefore(Time t) {
  while (count_ > 0 && notes_[head_].end <= t) {
    if (sounded_[head_]) lastEnd_ = notes_[head_].end;
    if (!sounded_[head_]) ++missed_;
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
}

std::int16_t SpeakerWave::sampleOf(int frequencyHz) {
  if (frequencyHz < 37) return 0;
  // One period is rate / freq samples: the phase advances by freq per
  // sample and wraps at rate, carrying the remainder.
  const int half = rate_ / 2;
  phase_ += std::min(frequencyHz, half);
  if (phase_ >= rate_) phase_ -= rate_;
  return phase_ < half ? amplitude_ : static_cast<std::int16_t>(-amplitude_);
}

void SpeakerWave::render(std::int16_t* out, int n, Time target) {
  if (!started_) {
    firstTarget_ = target;
  } else if (!playing_.load(std::memory_order_relaxed) &&
             target - firstTarget_ >= countToTime(n, rate_) / 2) {
    playing_.store(true, std::memory_order_release);
  }
  if (!started_ || std::llabs(nextSampleTime() - target) > resync_) {
    base_ = target - countToTime(sample_, rate_);
    followed_ = target;
    started_ = true;
    held_ = false;
  }
  const Time known = known_.load(std::memory_order_acquire);
  // Following the device, the block spans its nominal length stretched by
  // part of the distance to the target; the samples stay evenly spaced and
  // their times only grow.
  const Time from = followed_;
  const Time nominal = countToTime(n, rate_);
  const Time most = nominal / 8;
  const Time span = nominal + std::clamp<Time>((target - from) / 16, -most, most);
  const std::int64_t first = sample_;
  const auto even = [&](int i) {
    return follow_ ? from + static_cast<Time>(static_cast<Wide>(span) * i / n) : timeOf(first + i);
  };
  // How far the timeline has waited (negative) or caught up since the block
  // began.
  Time shift = 0;
  for (int i = 0; i < n; ++i) {
    Time t = even(i) + shift;
    passNotesBefore(t);
    bool covered = count_ > 0 && notes_[head_].start <= t;
    if (!covered && t >= known) {
      // The game has not said yet what sounds at t: the tone goes on and the
      // timeline waits here.
      shift -= even(i + 1) - even(i);
      held_ = true;
      backAt_ = -1;
      ++heldSamples_;
      out[i] = sampleOf(tone_);
      continue;
    }
    if (!covered && held_) {
      // Back from a hold: the silence before the next note is the late
      // game's. The timeline skips as much of it as it fell behind its
      // target; the tone goes on through the rest.
      // Its next note may still be on the way: the tone goes on for up to
      // two race frames after the game came back before the silence counts.
      if (backAt_ < 0) backAt_ = known;
      holdEnd_ = backAt_ + kLateNoteGrace;
      if (count_ > 0) holdEnd_ = std::min(holdEnd_, notes_[head_].start);
      const Time behind = target + countToTime(i, rate_) - t;
      const Time skip = std::clamp<Time>(behind, 0, std::max<Time>(holdEnd_ - t, 0));
      shift += skip;
      t += skip;
      if (t < holdEnd_) {
        out[i] = sampleOf(tone_);
        continue;
      }
      passNotesBefore(t);
      covered = count_ > 0 && notes_[head_].start <= t;
    } else if (!covered && shortSilence(t, known)) {
      out[i] = sampleOf(tone_);
      continue;
    }
    held_ = false;
    if (covered) sounded_[head_] = true;
    tone_ = covered ? notes_[head_].frequencyHz : 0;
    out[i] = sampleOf(tone_);
  }
  sample_ += n;
  if (follow_ && n > 0) {
    followed_ = from + span + shift;
  } else {
    base_ += shift;
  }
}

}  // namespace qv::pc
