// The speaker's notes on the note timer: how long a note lasts, and the queue
// with its waiting rule that every host runs on its own time.
#pragma once

#include "pc/host_time.h"

namespace qv::pc {

// A duration of d clock ticks lasts n = round(22 d) steps plus floor(n / 2).
int noteSteps(double durationTicks);

// A note as the speaker plays it: [start, end) in host time. A frequency below
// 37 Hz is played as silence.
struct Note {
  int frequencyHz = 0;
  int steps = 0;
  Time queued = 0;
  Time start = 0;
  Time end = 0;
};

// The speaker's note queue, run by the note timer, whose steps fall at the
// multiples of kNoteStepTime. A note queued on a silent speaker sounds at once
// and ends at the step that counts its last step off; a queued note starts
// when the one before ends. Both hosts drive it from their own time.
class NoteQueue {
 public:
  // Runs the note timer through every step at or before t.
  void advanceTo(Time t);
  // The waiting rule: (notes waiting | steps left of the note playing) >= 2.
  bool mustWait() const { return (waiting_ | stepsLeft_) >= 2; }
  // The time of the first step after those already run.
  Time nextStep() const { return (lastStep_ + 1) * kNoteStepTime; }
  // Queues a note at `now` (after advanceTo(now)); a note of 0 steps never
  // sounds. Returns the note with its start and end.
  Note push(int frequencyHz, int steps, Time now);
  int waiting() const { return waiting_; }
  int stepsLeft() const { return stepsLeft_; }
  // The end of the last note queued (the speaker is silent from then on).
  Time silentFrom() const { return tailEnd_; }
  void reset() { *this = NoteQueue{}; }

 private:
  static constexpr int kCapacity = 8;
  int steps_[kCapacity] = {};
  int head_ = 0;
  int waiting_ = 0;
  int stepsLeft_ = 0;
  std::int64_t lastStep_ = 0;
  Time tailEnd_ = 0;
};

}  // namespace qv::pc
