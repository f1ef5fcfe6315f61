// The race frame's pace: with the sound off no note holds the race loop back,
// so every host holds each race frame to at least kRaceFrameTime (4 note-timer
// steps) after the end of the last one, on its own time.
#pragma once

#include "pc/host_time.h"

namespace qv::pc {

class FramePacer {
 public:
  // A note was started in this frame: the note's wait paced it.
  void noteStarted() { noteThisFrame_ = true; }
  // True when no note paced this frame: it must last until due().
  bool waits() const { return !noteThisFrame_; }
  Time due() const { return mark_ + kRaceFrameTime; }
  // The frame ended at `now` (after waiting until due() if it waits). Frames
  // keep an even beat: the next one is counted from when this one was due,
  // unless it ended a whole race frame late or a note paced it.
  void frameEnded(Time now) {
    const Time target = mark_ + kRaceFrameTime;
    mark_ = !noteThisFrame_ && now - target < kRaceFrameTime ? target : now;
    noteThisFrame_ = false;
  }

 private:
  bool noteThisFrame_ = false;
  Time mark_ = 0;
};

}  // namespace qv::pc
