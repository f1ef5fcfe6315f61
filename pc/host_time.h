// Host time: the unit every host counts in, and the PC's timer rates it is
// made of (the display frame, the note timer's step, the clock tick).
#pragma once

#include <cstdint>

namespace qv::pc {

// The note timer: the system timer's input clock divided by 2048, 32 steps per
// clock tick of 1193182 / 65536 Hz.
inline constexpr double kTimerInputHz = 1193182.0;
inline constexpr double kNoteStepHz = kTimerInputHz / 2048.0;
inline constexpr double kClockTickHz = kTimerInputHz / 65536.0;

// Host time: whole units of 1 / (70 * 1193182) s, so that the display frame
// (1/70 s), the note-timer step and the clock tick are all exact multiples.
using Time = std::int64_t;
inline constexpr Time kTimeUnitsPerSecond = 70LL * 1193182;
inline constexpr Time kFrameTime = 1193182;                   // one display frame, 1/70 s
inline constexpr Time kNoteStepTime = 70LL * 2048;            // one note-timer step
inline constexpr Time kClockTickTime = 70LL * 65536;          // one clock tick, 1/18.2 s
inline constexpr Time kClockEventTime = 18 * kClockTickTime;  // the one-second clock event
// The engine's pace with the sound off: one frame per 4 note-timer steps.
inline constexpr Time kRaceFrameTime = 4 * kNoteStepTime;
// Seconds to host time, rounded to the nearest unit; and back.
Time secondsToTime(double seconds);
double timeToSeconds(Time t);
// `count` units of 1 / perSecond seconds as host time, rounded toward zero;
// the product is taken in 128 bits, so only the result must fit.
Time countToTime(std::int64_t count, std::int64_t perSecond);

}  // namespace qv::pc
