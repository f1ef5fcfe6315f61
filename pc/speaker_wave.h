// The speaker as the audio device hears it: the notes the queue let in,
// rendered as a square wave.
#pragma once

#include <cstdint>

#include "pc/host_time.h"
#include "pc/note_queue.h"

namespace qv::pc {

// The speaker as a square wave: renders the notes given to it, in order, as
// samples of +amplitude / -amplitude (silence 0) at `rate` samples per second.
// Sample k of the stream stands for host time base + k / rate; the first
// render sets the base from its target time, later ones keep counting samples
// and only start over when the target has drifted more than `resync` away.
// The wave's phase runs on from note to note, so a tone repeated note after
// note is one even wave. Periods are counted in samples with the remainders
// carried. Frequencies below 37 Hz are silent.
class SpeakerWave {
 public:
  static constexpr int kCapacity = 64;
  SpeakerWave(int rate, std::int16_t amplitude, Time resync);
  // Adds a note to be played; when kCapacity are waiting the oldest is lost.
  void add(const Note& note);
  // Renders n samples; `target` is the host time the first of them should
  // stand for.
  void render(std::int16_t* out, int n, Time target);
  // Following the device: instead of starting over, each render stretches
  // its block's stretch of the notes' timeline by a sixteenth of the distance
  // between the stream's time and its target (at most an eighth of the block),
  // so that a device whose clock runs a little fast or slow plays every note,
  // a little shorter or longer; only a distance beyond `resync` still starts
  // over. Call before the first render.
  void followDevice(bool on) { follow_ = on; }
  int rate() const { return rate_; }
  // The host time of the next sample to render.
  Time nextSampleTime() const { return follow_ ? followed_ : timeOf(sample_); }

 private:
  Time timeOf(std::int64_t sample) const;

  Note notes_[kCapacity];
  int head_ = 0;
  int count_ = 0;
  int rate_;
  std::int16_t amplitude_;
  Time resync_;
  bool started_ = false;
  bool follow_ = false;
  Time base_ = 0;
  Time followed_ = 0;  // following: the time of the next sample
  std::int64_t sample_ = 0;
  std::int64_t phase_ = 0;
};

}  // namespace qv::pc
