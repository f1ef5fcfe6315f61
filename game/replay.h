// Replays: what the game read from the PC in every race frame, recorded while
// the race runs and served back frame by frame to play the race again.
//
// A race reads three things from the PC per frame: the number of one-second
// clock events delivered at its head, the key taken from the typed-key buffer
// and the scan code on the keyboard port. Everything else the race does
// follows from these and the level, so a replay holds just them, the level
// file's contents and a few facts about the race.
//
// The replay file, little-endian:
//   "Quarvel 2002 replay\n"      the magic text (20 bytes)
//   u16   format version (kReplayVersion)
//   u8    n, then n bytes: the program's version text
//   u32   L (1 .. kMaxReplayLevelBytes), then L bytes: the level file
//   u32   F (0 .. kReplayFrameCapacity): the frame count
//   u8    flags: 1 the whole race is held (else it outlasted the reserve),
//         2 the engine sound was off at the race's start
//   u16   N, then N x u16: the completed laps' times in seconds
//   F x 6 bytes, one per race frame: u16 clock events, u8 port code,
//         u8 key size (0..2), 2 key characters (unused ones 0)
// and nothing after.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/race.h"
#include "pc/machine_decorator.h"
#include "pc/pc.h"

namespace qv::game {

inline constexpr std::string_view kReplayMagic = "Quarvel 2002 replay\n";
inline constexpr std::uint16_t kReplayVersion = 1;
// Two hours at the engine's pace of 146 frames per second.
inline constexpr std::uint32_t kReplayFrameCapacity = 146u * 60 * 60 * 2;
inline constexpr std::uint32_t kMaxReplayLevelBytes = 1u << 20;
// Laps a replay holds at most (a lap takes many seconds; two hours hold far fewer).
inline constexpr std::uint16_t kMaxReplayLaps = 10000;

// What the game read from the PC in one race frame.
struct FrameInput {
  std::uint16_t clockEvents = 0;
  std::uint8_t port = 0;
  pc::KeyText key;
};

struct Replay {
  std::string programVersion;
  std::vector<std::uint8_t> level;
  bool complete = true;
  bool soundAtStart = true;
  std::vector<std::uint16_t> lapTimes;  // seconds, lap 1 first
  std::vector<FrameInput> frames;
};

enum class ReplayFault : std::uint8_t {
  None,
  CannotOpen,    // the file cannot be opened or read
  NotAReplay,    // no magic text, or bytes that no replay holds
  WrongVersion,  // another format version
  Truncated,     // the file ends before the replay does
  NoLevel,       // the replay holds no level
};

struct ReplayResult {
  ReplayFault fault = ReplayFault::None;
  std::uint16_t version = 0;  // WrongVersion: the file's version
  std::string detail;         // CannotOpen: why

  bool ok() const { return fault == ReplayFault::None; }
};

// The fault as the program says it, e.g. "truncated replay" or "replay format
// version 7 (this program plays version 1)".
std::string replayFaultText(const ReplayResult& result);

// The replay file's bytes.
std::vector<std::uint8_t> encodeReplay(const Replay& replay);
// Reads a replay file's bytes. Anything but exactly one replay of this format
// version is refused; on a refusal `replay` may be partly filled.
ReplayResult decodeReplay(std::span<const std::uint8_t> bytes, Replay& replay);
ReplayResult readReplayFile(const std::filesystem::path& path, Replay& replay);

// Records a race: from the race set-up's arming of the clock on, each race
// frame's clock events, key and port code, into storage reserved then, and the
// time of every lap the race state completes. A race longer than the reserve
// is recorded up to it.
class RaceRecorder : public pc::MachineDecorator {
 public:
  RaceRecorder(pc::Machine& inner, const Race& race, std::uint32_t capacity = kReplayFrameCapacity);

  void armClock() override;
  int takeClockEvents() override;
  pc::KeyText takeKey() override;
  std::uint8_t readKeyboardPort() override;

  // Once the race has ended: takes the lap its last frame completed, and
  // drops a last frame that ended before it read the keyboard port (the
  // window closed in it), which the race never showed.
  void finish();
  bool recording() const { return recording_; }
  // True when the race outlasted the reserve.
  bool full() const { return full_; }
  std::span<const FrameInput> frames() const { return frames_; }
  std::span<const std::uint16_t> lapTimes() const { return lapTimes_; }
  // The replay of the race recorded so far.
  Replay replay(std::span<const std::uint8_t> level, std::string_view programVersion) const;

 private:
  void takeLap();

  const Race& race_;
  std::uint32_t capacity_;
  bool recording_ = false;
  bool full_ = false;
  std::vector<FrameInput> frames_;
  std::vector<std::uint16_t> lapTimes_;
  bool frameWhole_ = true;  // the last frame read its port code too
  bool soundAtStart_ = true;
  std::int16_t lapSeen_ = 1;
  std::uint16_t lapClock_ = 0;  // the lap clock as this frame's checkpoint step sees it
};

// Plays a replay: in each race frame the recorded clock events, key and port
// code instead of the PC's; when the frames run out the program ends (status
// 0).
//
// The player's own keys steer the playback, read from the machine behind at
// the head of every frame: Esc ends it, Space pauses and goes on, the right
// arrow held down plays four frames for each one shown.
class ReplayPlayer : public pc::MachineDecorator {
 public:
  ReplayPlayer(pc::Machine& inner, const Replay& replay);

  int takeClockEvents() override;
  pc::KeyText takeKey() override;
  std::uint8_t readKeyboardPort() override;
  void note(int frequencyHz, double durationTicks) override;
  void present() override;
  void paceFrame() override;

  // Race frames served so far.
  std::size_t frame() const { return frame_; }
  bool paused() const { return paused_; }

 private:
  void playerKeys();
  // A frame that fast-forward plays without showing or sounding it.
  bool skipped() const { return fastForward_ && frame_ % 4 != 0; }
  const FrameInput* current() const;

  const Replay& replay_;
  std::size_t frame_ = 0;
  bool paused_ = false;
  bool fastForward_ = false;
};

}  // namespace qv::game
