// Note lengths in note-timer steps, and the note queue run by the timer.
#include "pc/note_queue.h"

#include <algorithm>
#include <cmath>

namespace qv::pc {

int noteSteps(double durationTicks) {
  if (!(durationTicks > 0)) return 0;
  // Long enough for any note anyone would play, and far from int overflow.
  const double ticks = std::min(durationTicks, 1.0e6);
  const long n = std::lrint(22.0 * ticks);
  return static_cast<int>(n + n / 2);
}

void NoteQueue::advanceTo(Time t) {
  const std::int64_t target = t / kNoteStepTime;
  while (lastStep_ < target) {
    if (stepsLeft_ == 0 && waiting_ == 0) {
      // Silent: nothing changes until the next note is queued.
      lastStep_ = target;
      break;
    }
    ++lastStep_;
    if (stepsLeft_ > 0) --stepsLeft_;
    while (stepsLeft_ == 0 && waiting_ > 0) {
      stepsLeft_ = steps_[head_];
      head_ = (head_ + 1) % kCapacity;
      --waiting_;
    }
  }
}

Note NoteQueue::push(int frequencyHz, int steps, Time now) {
  advanceTo(now);
  Note note{frequencyHz, std::max(steps, 0), now, now, now};
  if (note.steps == 0) return note;
  if (stepsLeft_ == 0 && waiting_ == 0) {
    // Sounds at once; its steps are counted off by the coming timer steps.
    stepsLeft_ = note.steps;
    note.start = now;
    note.end = (lastStep_ + note.steps) * kNoteStepTime;
  } else {
    // The waiting rule keeps at most two notes waiting; a caller that ignores
    // it loses the note rather than overrunning the queue.
    if (waiting_ == kCapacity) return Note{frequencyHz, 0, now, now, now};
    steps_[(head_ + waiting_) % kCapacity] = note.steps;
    ++waiting_;
    note.start = tailEnd_;
    note.end = tailEnd_ + note.steps * kNoteStepTime;
  }
  tailEnd_ = note.end;
  return note;
}

}  // namespace qv::pc
