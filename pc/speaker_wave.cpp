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
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  notes_[(head_ + count_) % kCapacity] = note;
  ++count_;
}

Time SpeakerWave::timeOf(std::int64_t sample) const {
  return base_ + countToTime(sample, rate_);
}

void SpeakerWave::render(std::int16_t* out, int n, Time target) {
  if (!started_ || std::llabs(nextSampleTime() - target) > resync_) {
    base_ = target - countToTime(sample_, rate_);
    followed_ = target;
    started_ = true;
  }
  // Following the device, the block spans its nominal length stretched by
  // part of the distance to the target; the samples stay evenly spaced and
  // their times only grow.
  const Time from = followed_;
  const Time nominal = countToTime(n, rate_);
  const Time most = nominal / 8;
  const Time span = nominal + std::clamp<Time>((target - from) / 16, -most, most);
  const int half = rate_ / 2;
  for (int i = 0; i < n; ++i, ++sample_) {
    const Time t =
        follow_ ? from + static_cast<Time>(static_cast<Wide>(span) * i / n) : timeOf(sample_);
    while (count_ > 0 && notes_[head_].end <= t) {
      head_ = (head_ + 1) % kCapacity;
      --count_;
    }
    const int freq = count_ > 0 && notes_[head_].start <= t ? notes_[head_].frequencyHz : 0;
    if (freq < 37) {
      out[i] = 0;
      continue;
    }
    // One period is rate / freq samples: the phase advances by freq per
    // sample and wraps at rate, carrying the remainder.
    phase_ += std::min(freq, half);
    if (phase_ >= rate_) phase_ -= rate_;
    out[i] = phase_ < half ? amplitude_ : static_cast<std::int16_t>(-amplitude_);
  }
  if (follow_ && n > 0) followed_ = from + span;
}

}  // namespace qv::pc
