// Our PC: the machine the game talks to. The keyboard data port and the typed-key
// buffer, the vertical retrace, the speaker's note queue, the periodic
// one-second clock event, the screen, files by DOS relative path, the terminal
// and the end of the program.
//
// Two hosts implement it: the SDL2 host players use (pc/sdl_host.h) and the
// deterministic virtual host for tests (pc/virtual_host.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "picture/layer.h"

namespace qv::pc {

// A key taken from the typed-key buffer: empty, one character, or two
// characters (0 and the set-1 code) for a key without a character.
struct KeyText {
  std::uint8_t size = 0;
  char ch[2] = {0, 0};

  bool empty() const { return size == 0; }
  // True when the key is the single character c.
  bool is(char c) const { return size == 1 && ch[0] == c; }
  std::string_view view() const { return {ch, size}; }
  static KeyText of(char c) { return KeyText{1, {c, 0}}; }
  static KeyText extended(std::uint8_t code) { return KeyText{2, {0, static_cast<char>(code)}}; }
};

inline constexpr char kEsc = 27;

// Thrown to end the program with an exit status; the program's main catches it.
struct ProgramExit {
  int status;
};

// The note timer: the system timer's input clock divided by 2048, 32 steps per
// clock tick of 1193182 / 65536 Hz.
inline constexpr double kTimerInputHz = 1193182.0;
inline constexpr double kNoteStepHz = kTimerInputHz / 2048.0;
inline constexpr double kClockTickHz = kTimerInputHz / 65536.0;
// A duration of d clock ticks lasts n = round(22 d) steps plus floor(n / 2).
int noteSteps(double durationTicks);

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

// Set-1 make codes of the keys (the release code is the make code + 128).
// Extended keys (arrows, Home, ...) share the base code of their keypad twin.
// clang-format off
enum class Key : std::uint8_t {
  Esc = 1, D1 = 2, D2, D3, D4, D5, D6, D7, D8, D9, D0, Minus, Equals, Backspace, Tab,
  Q = 16, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket, Enter, Ctrl,
  A = 30, S, D, F, G, H, J, K, L, Semicolon, Apostrophe, Grave, LeftShift, Backslash,
  Z = 44, X, C, V, B, N, M, Comma, Period, Slash, RightShift, KeypadStar, Alt, Space, CapsLock,
  F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10, NumLock, ScrollLock,
  Home = 71, Up = 72, PageUp = 73, KeypadMinus = 74, Left = 75, Keypad5 = 76, Right = 77,
  KeypadPlus = 78, End = 79, Down = 80, PageDown = 81, Insert = 82, Delete = 83,
  NonUsBackslash = 86, F11 = 87, F12 = 88, LeftWindows = 91, RightWindows = 92, Menu = 93,
};
// clang-format on
inline constexpr std::uint8_t makeCode(Key k) {
  return static_cast<std::uint8_t>(k);
}
inline constexpr std::uint8_t breakCode(Key k) {
  return static_cast<std::uint8_t>(makeCode(k) | 0x80);
}
// What a key types into the buffer on a US layout: its character (with shift
// for Shift or Caps Lock on letters), 27 for Esc, 13 Enter, 8 Backspace, 9 Tab,
// 0 and its code for keys without a character, nothing for Shift, Ctrl, Alt
// and the lock keys.
KeyText keyText(Key key, bool shift = false);
// The key whose unshifted or shifted character is c on a US layout.
std::optional<Key> keyOfChar(char c);

// The typed-key buffer: 15 keys; keys typed while it is full are dropped.
class KeyBuffer {
 public:
  static constexpr int kCapacity = 15;
  // False when the key was dropped.
  bool push(KeyText key);
  KeyText take();
  int size() const { return count_; }
  void clear() { count_ = 0; }

 private:
  KeyText keys_[kCapacity];
  int head_ = 0;
  int count_ = 0;
};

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

// The one-second clock event's schedule: armed at time a, events fall due at
// a + k * kClockEventTime, k = 1, 2, ...
class ClockSchedule {
 public:
  void arm(Time now) {
    armed_ = true;
    armedAt_ = now;
    taken_ = 0;
  }
  void disarm() { armed_ = false; }
  bool armed() const { return armed_; }
  // The events due by `now` and not yet taken.
  int take(Time now);
  // The time the next event falls due (only meaningful while armed).
  Time nextDue() const { return armedAt_ + (taken_ + 1) * kClockEventTime; }

 private:
  bool armed_ = false;
  Time armedAt_ = 0;
  std::int64_t taken_ = 0;
};

// What the host shows: layer 0 (kLayerSize bytes) and the palette
// (kPaletteBytes, components 0..63). Both pointers stay valid while attached.
struct Screen {
  const std::uint8_t* pixels = nullptr;
  const std::uint8_t* palette = nullptr;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Takes one key from the typed-key buffer without waiting.
  virtual KeyText takeKey() = 0;
  // The last set-1 scan code the keyboard sent (release = make + 128).
  virtual std::uint8_t readKeyboardPort() = 0;
  // Waits until a vertical retrace (70 Hz) is under way; returns at once while
  // one is. Shows the screen.
  virtual void waitRetrace() = 0;
  // Starts a speaker note: first waits while (notes waiting | steps left of the
  // note playing) >= 2, then queues the note and returns.
  virtual void note(int frequencyHz, double durationTicks) = 0;
  // The periodic one-second clock event: armed, it falls due every 18 clock
  // ticks. The game asks at fixed points how many events fell due since it
  // last asked, and runs its handler that often.
  virtual void armClock() = 0;
  virtual void disarmClock() = 0;
  virtual int takeClockEvents() = 0;
  // Shows the attached screen now (after a copy to layer 0 or a palette change).
  virtual void present() = 0;
  // Called once at the end of every race frame: holds the race loop to one
  // frame per engine note (4 note-timer steps) when no note paced it.
  virtual void paceFrame() = 0;
  // Opens a file by its DOS relative path ("dat\\level1.lvl"): backslashes
  // separate folders, names match case-insensitively, relative to the
  // machine's working folder. nullptr when there is no such file (a folder is
  // no file). With a writing mode ("wb", "a") a file that does not exist yet
  // is created under the name given, in a folder that must exist.
  virtual std::FILE* openFile(std::string_view dosPath, const char* mode = "rb");
  // Lines on the terminal: out for what the program prints, error for reports.
  virtual void printLine(std::string_view line) = 0;
  virtual void reportError(std::string_view line) = 0;

  // The host reads the attached screen whenever it shows it: detach it (an
  // empty Screen) before the memory goes away. A machine put in front of
  // another passes both on to it.
  virtual void attachScreen(Screen screen) { screen_ = screen; }
  const Screen& screen() const { return screen_; }
  virtual void setWorkingFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  const std::filesystem::path& workingFolder() const { return folder_; }

  // Ends the program with the given exit status (throws ProgramExit).
  [[noreturn]] void endProgram(int status) { throw ProgramExit{status}; }

 private:
  Screen screen_;
  std::filesystem::path folder_ = ".";
};

// Resolves a DOS relative path below `folder`, matching each name
// case-insensitively (an entry of the exact name first, else the first in name
// order that differs only in case); empty when a component does not exist.
// Refuses absolute paths, drive letters and ".." components.
std::filesystem::path resolveDosPath(const std::filesystem::path& folder, std::string_view dosPath);

}  // namespace qv::pc
