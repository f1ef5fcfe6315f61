// The speaker as the audio device hears it: the notes the queue let in,
// rendered as a square wave.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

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
//
// Like the speaker, which sounds the last frequency it was given until it is
// given another, the wave never falls silent for want of a note: where the
// stream reaches a time the note timeline has not reached yet (knownUntil),
// it goes on at its tone, phase running on, and its timeline waits there.
// Once the game has caught up, the timeline catches up by skipping as much of
// the silence the late game left before its next note as it fell behind,
// the tone going on through the rest of that silence (up to kLateNoteGrace
// after the game was back, when no note comes). A silence between two notes,
// or after the last, shorter than kLateNoteGrace is the game a little late
// too, seen only once it had caught up: the tone goes on through it. Notes
// that follow straight on are played whole, a little shorter while the stream follows
// the device back to its target. No note is dropped or played twice.
class SpeakerWave {
 public:
  static constexpr int kCapacity = 64;
  // How long after coming back from being late the game may take to queue
  // its next note: two race frames.
  static constexpr Time kLateNoteGrace = 2 * kRaceFrameTime;
  SpeakerWave(int rate, std::int16_t amplitude, Time resync);
  // Adds a note to be played; when kCapacity are waiting the oldest is lost.
  void add(const Note& note);
  // The game has said what sounds up to host time t: every note that starts
  // before t has been added. Without it the whole timeline counts as known.
  // Called from the game's thread while another renders.
  void knownUntil(Time t) { known_.store(t, std::memory_order_release); }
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
  // Samples the tone went on for while the timeline waited for the game.
  std::int64_t heldSamples() const { return heldSamples_; }
  // Notes added that had ended before the stream reached them, never sounded.
  std::int64_t notesMissed() const { return missed_; }
  // True once the device plays: it has asked for a block at least half a
  // block after its first. A sound server fills its buffer with the first
  // blocks at once and may then take a long while before it starts playing
  // them (over a second has been seen); notes queued meanwhile would end
  // before the stream reaches them. Read from any thread.
  bool playing() const { return playing_.load(std::memory_order_acquire); }

 private:
  Time timeOf(std::int64_t sample) const;
  std::int16_t sampleOf(int frequencyHz);
  // True when t falls in a silence so short after the last note that the
  // game was only late with the next one.
  bool shortSilence(Time t, Time known) const;
  // Drops the notes that end by t (counting those never sounded).
  void passNotesBefore(Time t);

  Note notes_[kCapacity];
  bool sounded_[kCapacity] = {};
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
  std::atomic<Time> known_{std::numeric_limits<Time>::max()};
  std::atomic<bool> playing_{false};
  Time firstTarget_ = 0;  // the target of the first render
  int tone_ = 0;          // the frequency of the last sample
  bool held_ = false;     // the timeline waited for the game
  Time lastEnd_ = 0;      // the end of the last note that sounded
  Time backAt_ = -1;      // after a hold: when the game was back
  Time holdEnd_ = -1;     // after a hold: where the late game's silence ends
  std::int64_t heldSamples_ = 0;
  std::int64_t missed_ = 0;
};

}  // namespace qv::pc
