// The virtual host: a deterministic PC for tests of the whole program. Nothing
// here looks at the real clock; time is a virtual clock in host time units
// (pc.h) that only the machine's own calls advance.
//
// Time:
//   - every call into the machine costs kCallTime (about 1 us);
//   - the retrace: a pulse starts at every multiple of kFrameTime (70 Hz) and
//     lasts kPulseTime, two calls' worth. waitRetrace returns at once while a
//     pulse is under way, else jumps to the start of the next one. So in a loop
//     "take key; wait; count; wait" the second wait lands in the pulse the first
//     found, the next pass's first wait is past it, and each pass takes exactly
//     one display frame;
//   - showing a picture that differs from the last one shown (by present() or
//     at a retrace wait) costs kPulseTime more: drawing a screen takes longer
//     than a retrace pulse, so a loop that draws and waits once per pass takes
//     one frame per pass;
//   - note(): the waiting rule, step by step of the note timer;
//   - paceFrame(): when no note was started in the race frame, the frame lasts
//     at least kRaceFrameTime (4 note-timer steps) from the end of the last one
//     (pc/frame_pacer.h).
//
// Sound, when asked for (playSound): a virtual audio device renders the notes
// into a speaker wave block by block at the blocks' times, whatever the
// program is doing then, as an audio device's own thread does. In every call
// the program says what sounds up to the call's time; in a wait, up to the
// wait's end; time moved on by advance() is the program running late.
//
// Keys are scripted: events at a virtual time, a race frame (paceFrame calls),
// a retrace count (pulses waited for) or a present count; each puts a set-1
// code on the keyboard port and/or a key in the 15-key buffer. A frame hook,
// called at the end of every race frame, lets a driver read the game and press
// keys as it goes.
//
// What the program showed, printed, reported and played is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock_schedule.h"
#include "pc/frame_pacer.h"
#include "pc/host_time.h"
#include "pc/key_buffer.h"
#include "pc/note_queue.h"
#include "pc/pc.h"
#include "pc/speaker_wave.h"

namespace qv::pc {

inline constexpr Time kCallTime = 84;  // about 1 us
inline constexpr Time kPulseTime = 2 * kCallTime;

class VirtualHost;

// One key event: a byte for the keyboard port and/or a key for the buffer.
struct KeyEvent {
  std::optional<std::uint8_t> portCode;
  KeyText typed;
};

// Builds scripted key events; at...() picks when the following events fire.
// Events of one kind of trigger fire in the order of their trigger value, in
// the order given when equal.
class Script {
 public:
  Script& at(double seconds);
  Script& atTime(Time t);
  Script& atFrame(std::int64_t raceFrame);   // after that many paceFrame calls
  Script& atRetrace(std::int64_t retraces);  // after that many retrace pulses waited for
  Script& atPresent(std::int64_t presents);  // after that many present calls

  // The key's make code on the port, and what it types (shifted with `shift`).
  Script& press(Key key, bool shift = false);
  // The key's break code on the port.
  Script& release(Key key);
  // press then release.
  Script& tap(Key key, bool shift = false);
  // For every character: its key's make code, the character typed, the break
  // code. Characters without a key on the US layout are typed without codes.
  Script& type(std::string_view text);
  Script& portCode(std::uint8_t code);
  Script& typed(KeyText key);

 private:
  friend class VirtualHost;
  explicit Script(VirtualHost& host) : host_(host) {}
  enum class Trigger { AtTime, RaceFrame, Retrace, Present };
  Script& add(KeyEvent event);
  Script& when(Trigger trigger, std::int64_t value);

  VirtualHost& host_;
  Trigger trigger_ = Trigger::AtTime;
  std::int64_t value_ = 0;
};

// One picture the screen showed.
struct ShownFrame {
  std::uint64_t hash = 0;  // of the 64000 pixels and the 768 palette bytes
  Time time = 0;
  std::int64_t retraces = 0;    // pulses waited for before it was shown
  std::int64_t raceFrames = 0;  // race frames finished before it was shown
  // The pixels then the palette, for the frames kept (keepImages).
  std::vector<std::uint8_t> image;
};

class VirtualHost : public Machine {
 public:
  VirtualHost();

  // Machine.
  KeyText takeKey() override;
  std::uint8_t readKeyboardPort() override;
  void waitRetrace() override;
  void note(int frequencyHz, double durationTicks) override;
  void armClock() override;
  void disarmClock() override;
  int takeClockEvents() override;
  void present() override;
  void paceFrame() override;
  void printLine(std::string_view line) override;
  void reportError(std::string_view line) override;

  // The virtual clock.
  Time now() const { return now_; }
  double seconds() const { return timeToSeconds(now_); }
  // Moves the clock forward by dt (as time passing outside the program).
  void advance(Time dt);

  // From now on a virtual audio device plays the notes: a SpeakerWave of
  // `rate` samples a second following the device, which renders `block`
  // samples at each block's time, `lead` behind the note timer.
  void playSound(int rate, int block, Time lead);
  // What the device rendered, and its wave (nullptr before playSound).
  const std::vector<std::int16_t>& sound() const { return sound_; }
  const SpeakerWave* speaker() const { return wave_.get(); }

  // Scripted keys, and keys now (from a frame hook).
  Script script() { return Script(*this); }
  void press(Key key, bool shift = false);
  void release(Key key);
  void typeKey(KeyText key);
  void setPort(std::uint8_t code);
  // Called at the end of every race frame with its number (1 for the first).
  void setFrameHook(std::function<void(std::int64_t raceFrame)> hook) { hook_ = std::move(hook); }

  // Counters.
  std::int64_t raceFrames() const { return raceFrames_; }
  std::int64_t retraces() const { return retraces_; }
  std::int64_t presents() const { return presents_; }
  int keysWaiting() const { return keys_.size(); }
  std::int64_t keysDropped() const { return keysDropped_; }

  // Records. With recording off (a long run, a player's host built on this
  // one) the lists stay empty and only the digests and counts go on.
  void setRecording(bool on) { recording_ = on; }
  const std::vector<Note>& notes() const { return notes_; }
  const NoteQueue& noteQueue() const { return queue_; }
  const std::vector<ShownFrame>& frames() const { return frames_; }
  // Keeps the full image of the last n shown frames (0, the default: none).
  void keepImages(std::size_t n) { keepImages_ = n; }
  // The pixels and palette last shown (all 0 before the first).
  const std::vector<std::uint8_t>& shownImage() const { return shown_; }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<std::string>& errors() const { return errors_; }

  // Digests of everything shown (each frame's hash, time, retrace and race
  // frame counts) and played (each note's frequency, steps, queue, start and
  // end times), in order, and how many of each: two runs agree on them exactly
  // when they showed and played the same at the same host times.
  std::uint64_t framesDigest() const { return framesDigest_; }
  std::uint64_t notesDigest() const { return notesDigest_; }
  std::int64_t framesShown() const { return framesShown_; }
  std::int64_t notesPlayed() const { return notesPlayed_; }
  // The note note() queued last.
  const Note& lastNote() const { return lastNote_; }

  // A 64-bit hash of the bytes (FNV-1a over 8-byte words).
  static std::uint64_t hashImage(const std::uint8_t* bytes, std::size_t size);

 private:
  friend class Script;
  struct Pending {
    std::int64_t value;
    std::int64_t order;
    KeyEvent event;
  };

  void tick(Time cost = kCallTime);
  // Moves the clock to `to`; the program has said what sounds up to `known`.
  // The audio device renders the blocks that fall due meanwhile.
  void pass(Time to, Time known);
  void fireDue();
  void apply(const KeyEvent& e);
  void schedule(Script::Trigger trigger, std::int64_t value, KeyEvent event);
  // Records the attached screen when it differs from the last shown; true then.
  bool recordScreen();

  Time now_ = 0;
  KeyBuffer keys_;
  std::uint8_t port_ = 0;
  std::int64_t keysDropped_ = 0;
  NoteQueue queue_;
  ClockSchedule clock_;
  FramePacer pacer_;
  std::int64_t raceFrames_ = 0;
  std::int64_t retraces_ = 0;
  std::int64_t presents_ = 0;
  std::function<void(std::int64_t)> hook_;

  std::vector<Pending> pending_[4];
  std::int64_t order_ = 0;

  bool recording_ = true;
  std::uint64_t framesDigest_ = 0;
  std::uint64_t notesDigest_ = 0;
  std::int64_t framesShown_ = 0;
  std::int64_t notesPlayed_ = 0;
  Note lastNote_;
  std::vector<Note> notes_;
  std::unique_ptr<SpeakerWave> wave_;
  std::vector<std::int16_t> sound_;
  int block_ = 0;
  Time lead_ = 0;
  Time soundFrom_ = 0;
  std::int64_t blocks_ = 0;
  std::vector<ShownFrame> frames_;
  std::size_t keepImages_ = 0;
  std::vector<std::uint8_t> shown_;
  std::vector<std::string> lines_;
  std::vector<std::string> errors_;
};

}  // namespace qv::pc
