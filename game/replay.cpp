// The replay file's writer and reader, the race recorder and the replay player.
#include "game/replay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace qv::game {
namespace {

// Bits of the replay's flags byte. decodeReplay refuses a file with any other bit set, so a new
// flag has to be added to its mask too.
constexpr std::uint8_t kWholeRace = 1;
constexpr std::uint8_t kSoundOffAtStart = 2;
// One frame in the file: clock events 2 bytes, port 1, key size 1, key characters 2. encodeReplay
// and decodeReplay must both keep to this sum.
constexpr std::size_t kFrameBytes = 6;
// The largest replay file: every field at its most.
constexpr std::size_t kMaxReplayFileBytes = kReplayMagic.size() + 2 + 1 + 255 + 4 +
                                            kMaxReplayLevelBytes + 4 + 1 + 2 + 2 * kMaxReplayLaps +
                                            kFrameBytes * kReplayFrameCapacity;

void putU8(std::vector<std::uint8_t>& out, std::uint8_t v) {
  out.push_back(v);
}
// Low byte first, whatever the computer's own order: 0x1234 is written as 34 12, and Reader::u16
// puts it together the same way.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  putU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  putU16(out, static_cast<std::uint16_t>(v >> 16));
}

// Reads the file's fields in order; any read past the end marks it short.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The subtraction can't wrap as long as pos_ stays within the bytes, which holds when every take
  // is covered by a has before it.
  bool has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
  std::size_t left() const { return bytes_.size() - pos_; }
  // Makes no check of its own: the caller must have asked has(n), for one field or for several at
  // once. The part returned is a view into the file's bytes, not a copy.
  std::span<const std::uint8_t> take(std::size_t n) {
    const auto part = bytes_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  std::uint8_t u8() { return take(1)[0]; }
  std::uint16_t u16() {
    const auto b = take(2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t u32() {
    // The low half is read in a statement of its own, because the order in which the two sides of
    // | are evaluated is not fixed and each read moves the position.
    const std::uint32_t low = u16();
    return low | static_cast<std::uint32_t>(u16()) << 16;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

ReplayResult fault(ReplayFault f) {
  ReplayResult r;
  r.fault = f;
  return r;
}

}  // namespace

// `detail` is used only for CannotOpen and `version` only for WrongVersion, so whoever reports one
// of these has to fill it in. No fault gives an empty text.
std::string replayFaultText(const ReplayResult& result) {
  switch (result.fault) {
    case ReplayFault::None:
      return {};
    case ReplayFault::CannotOpen:
      return "cannot be read: " + result.detail;
    case ReplayFault::NotAReplay:
      return "not a replay";
    case ReplayFault::WrongVersion:
      return "replay format version " + std::to_string(result.version) +
             " (this program plays version " + std::to_string(kReplayVersion) + ")";
    case ReplayFault::Truncated:
      return "truncated replay";
    case ReplayFault::NoLevel:
      return "the replay holds no level";
  }
  return {};
}

// The order of the fields here is the file format: decodeReplay reads them in the same order, and
// a change to either needs the other changed and a new kReplayVersion.
std::vector<std::uint8_t> encodeReplay(const Replay& replay) {
  std::vector<std::uint8_t> out(kReplayMagic.begin(), kReplayMagic.end());
  out.reserve(kReplayMagic.size() + 64 + replay.programVersion.size() + replay.level.size() +
              2 * replay.lapTimes.size() + kFrameBytes * replay.frames.size());
  putU16(out, kReplayVersion);
  // The length has to fit one byte, so a longer version text is cut to its first 255 characters.
  const std::size_t versionSize = std::min<std::size_t>(replay.programVersion.size(), 255);
  putU8(out, static_cast<std::uint8_t>(versionSize));
  out.insert(out.end(), replay.programVersion.begin(),
             replay.programVersion.begin() + static_cast<std::ptrdiff_t>(versionSize));
  putU32(out, static_cast<std::uint32_t>(replay.level.size()));
  out.insert(out.end(), replay.level.begin(), replay.level.end());
  putU32(out, static_cast<std::uint32_t>(replay.frames.size()));
  std::uint8_t flags = 0;
  if (replay.complete) flags |= kWholeRace;
  if (!replay.soundAtStart) flags |= kSoundOffAtStart;
  putU8(out, flags);
  putU16(out, static_cast<std::uint16_t>(replay.lapTimes.size()));
  for (const std::uint16_t t : replay.lapTimes) putU16(out, t);
  for (const FrameInput& f : replay.frames) {
    putU16(out, f.clockEvents);
    putU8(out, f.port);
    // The size and both characters are written even for an empty key, so that every frame takes
    // the same space and the reader can work out the length of the rest from the counts.
    putU8(out, f.key.size);
    putU8(out, static_cast<std::uint8_t>(f.key.ch[0]));
    putU8(out, static_cast<std::uint8_t>(f.key.ch[1]));
  }
  return out;
}

// Each group of fields is checked for length before it is read, and each count for its limit
// before memory is taken for it. `replay` is filled along the way, so after a fault it may hold
// part of a file and must not be used.
ReplayResult decodeReplay(std::span<const std::uint8_t> bytes, Replay& replay) {
  Reader in(bytes);
  // The magic text: a file that stops inside it is a short replay, one that
  // differs from it none at all.
  const std::size_t magicBytes = std::min(bytes.size(), kReplayMagic.size());
  // An empty file matches over no bytes and is reported as truncated by the length check below, as
  // is one that holds just the first letters of the magic text.
  if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(magicBytes),
                  kReplayMagic.begin())) {
    return fault(ReplayFault::NotAReplay);
  }
  if (!in.has(kReplayMagic.size() + 2)) return fault(ReplayFault::Truncated);
  in.take(kReplayMagic.size());
  const std::uint16_t version = in.u16();
  // Tested before any later field is read, since the layout that follows is only known for this
  // version.
  if (version != kReplayVersion) {
    ReplayResult r = fault(ReplayFault::WrongVersion);
    r.version = version;
    return r;
  }

  if (!in.has(1)) return fault(ReplayFault::Truncated);
  const std::uint8_t versionSize = in.u8();
  // Covers the version text and the level size after it: a text of 6 characters needs 10 more
  // bytes.
  if (!in.has(versionSize + 4u)) return fault(ReplayFault::Truncated);
  const auto versionText = in.take(versionSize);
  replay.programVersion.assign(versionText.begin(), versionText.end());

  const std::uint32_t levelSize = in.u32();
  if (levelSize == 0) return fault(ReplayFault::NoLevel);
  // Must come before the sum in the next check, which is worked in 32 bits and would wrap for a
  // size close to 2^32.
  if (levelSize > kMaxReplayLevelBytes) return fault(ReplayFault::NotAReplay);
  if (!in.has(levelSize + 4u + 1u + 2u)) return fault(ReplayFault::Truncated);
  const auto level = in.take(levelSize);
  replay.level.assign(level.begin(), level.end());

  const std::uint32_t frameCount = in.u32();
  const std::uint8_t flags = in.u8();
  const std::uint16_t lapCount = in.u16();
  if (frameCount > kReplayFrameCapacity || lapCount > kMaxReplayLaps ||
      (flags & ~(kWholeRace | kSoundOffAtStart)) != 0) {
    return fault(ReplayFault::NotAReplay);
  }
  replay.complete = (flags & kWholeRace) != 0;
  replay.soundAtStart = (flags & kSoundOffAtStart) == 0;

  // What must be left, to the byte: 3 laps and 1000 frames need 6006 bytes. Once this matches, the
  // loops below can read without asking has again.
  const std::size_t rest = 2u * lapCount + kFrameBytes * frameCount;
  if (in.left() < rest) return fault(ReplayFault::Truncated);
  if (in.left() > rest) return fault(ReplayFault::NotAReplay);
  replay.lapTimes.resize(lapCount);
  for (std::uint16_t& t : replay.lapTimes) t = in.u16();
  replay.frames.resize(frameCount);
  for (FrameInput& f : replay.frames) {
    f.clockEvents = in.u16();
    f.port = in.u8();
    f.key.size = in.u8();
    f.key.ch[0] = static_cast<char>(in.u8());
    f.key.ch[1] = static_cast<char>(in.u8());
    // A key is empty, one character or two; the characters it does not use are 0.
    if (f.key.size > 2 || (f.key.size < 2 && f.key.ch[1] != 0) ||
        (f.key.size < 1 && f.key.ch[0] != 0)) {
      return fault(ReplayFault::NotAReplay);
    }
  }
  return {};
}

ReplayResult readReplayFile(const std::filesystem::path& path, Replay& replay) {
  std::error_code ec;
  // With the error code given, a failed query gives false instead of throwing, and ends up here as
  // a file that can't be read.
  if (!std::filesystem::is_regular_file(path, ec)) {
    ReplayResult r = fault(ReplayFault::CannotOpen);
    r.detail = std::filesystem::exists(path, ec) ? "not a file" : "no such file";
    return r;
  }
  // One byte beyond the largest replay is enough to refuse a longer file as
  // its whole would be refused, without reading all of it.
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  char buffer[65536];
  while (file.is_open() && bytes.size() <= kMaxReplayFileBytes) {
    file.read(buffer, sizeof buffer);
    const auto n = static_cast<std::size_t>(file.gcount());
    bytes.insert(bytes.end(), buffer, buffer + std::min(n, kMaxReplayFileBytes + 1 - bytes.size()));
    // A short read means the end of the file or an error; the test after the loop tells the two
    // apart.
    if (n < sizeof buffer) break;
  }
  // Reaching the end sets the stream's eof and fail bits but not bad, so a file read to its end
  // passes.
  if (file.bad() || !file.is_open()) {
    ReplayResult r = fault(ReplayFault::CannotOpen);
    r.detail = std::strerror(errno);
    return r;
  }
  return decodeReplay(bytes, replay);
}

// --- RaceRecorder ---

RaceRecorder::RaceRecorder(pc::Machine& inner, const Race& race, std::uint32_t capacity)
    : MachineDecorator(inner), race_(race), capacity_(capacity) {}

// Passes every call on, but only the first starts the recording; later ones leave the frames
// already taken alone.
void RaceRecorder::armClock() {
  MachineDecorator::armClock();
  // Race set-up arms the clock just before the first frame: the race begins.
  if (recording_) return;
  recording_ = true;
  // Room for the whole race is taken now, so that adding a frame during the race does not move the
  // ones before it to new memory.
  frames_.reserve(capacity_);
  lapTimes_.reserve(kMaxReplayLaps);
  // Starts from the current lap number, so the lap under way is not taken for one just completed.
  lapSeen_ = race_.lapNumber;
  soundAtStart_ = race_.soundSwitch == 1;
}

// Opens a new frame; takeKey and then readKeyboardPort fill it in, so the race must call the three
// in this order. What the machine returned is handed on unchanged, whether or not it is recorded.
int RaceRecorder::takeClockEvents() {
  const int n = MachineDecorator::takeClockEvents();
  if (!recording_ || full_) return n;
  // A race of exactly `capacity_` frames is still whole. The next frame sets full_, which stops
  // the recording for good, keeps what was taken and makes replay() mark it as not complete.
  if (frames_.size() >= capacity_) {
    full_ = true;
    return n;
  }
  FrameInput f;
  f.clockEvents = static_cast<std::uint16_t>(std::clamp(n, 0, 0xFFFF));
  frames_.push_back(f);
  // Stays false until the port is read, so that finish can tell a frame the race broke off in.
  frameWhole_ = false;
  return n;
}

pc::KeyText RaceRecorder::takeKey() {
  const pc::KeyText key = MachineDecorator::takeKey();
  if (!recording_ || full_ || frames_.empty()) return key;
  frames_.back().key = key;
  // The clock handlers of this frame have run and the checkpoint step has
  // not: a lap completed in the frame before shows now, and the clock holds
  // what this frame's checkpoint step will see.
  takeLap();
  // This must follow takeLap, which needs the clock of the frame before. If that was 1:05,
  // lapClock_ holds 65; when the lap number goes up in that frame, takeLap stores 65 here in the
  // next one, and only then is the new clock noted.
  const int clock = race_.lapMinutes * 60 + race_.lapSeconds;
  lapClock_ = static_cast<std::uint16_t>(std::clamp(clock, 0, 0xFFFF));
  return key;
}

std::uint8_t RaceRecorder::readKeyboardPort() {
  const std::uint8_t code = MachineDecorator::readKeyboardPort();
  if (recording_ && !full_ && !frames_.empty()) {
    frames_.back().port = code;
    // The port is the last input of a frame, so the frame is now complete.
    frameWhole_ = true;
  }
  return code;
}

// Any change of the lap number counts as one lap completed. Past kMaxReplayLaps the time is
// dropped, but lapSeen_ still moves on, so the lap is not looked at again.
void RaceRecorder::takeLap() {
  if (race_.lapNumber == lapSeen_) return;
  lapSeen_ = race_.lapNumber;
  if (lapTimes_.size() < kMaxReplayLaps) lapTimes_.push_back(lapClock_);
}

// Call once, after the race and before replay(). A lap completed in the last frame has no later
// takeKey to notice it, so it is taken here; a frame whose port was never read is removed, since
// it could not be played back in full.
void RaceRecorder::finish() {
  if (!recording_ || full_) return;
  takeLap();
  if (!frameWhole_ && !frames_.empty()) frames_.pop_back();
}

// Copies everything, so the result does not depend on the recorder. The level comes from the
// caller because the recorder keeps only the inputs, the lap times and the sound switch.
Replay RaceRecorder::replay(std::span<const std::uint8_t> level,
                            std::string_view programVersion) const {
  Replay r;
  r.programVersion = programVersion;
  r.level.assign(level.begin(), level.end());
  r.complete = !full_;
  r.soundAtStart = soundAtStart_;
  r.lapTimes.assign(lapTimes_.begin(), lapTimes_.end());
  r.frames.assign(frames_.begin(), frames_.end());
  return r;
}

// --- ReplayPlayer ---

ReplayPlayer::ReplayPlayer(pc::Machine& inner, const Replay& replay)
    : MachineDecorator(inner), replay_(replay) {}

// frame_ counts the frames begun, so the current one is at frame_ - 1. Before the first there is
// none, and takeKey and readKeyboardPort then pass on the real keyboard.
const FrameInput* ReplayPlayer::current() const {
  return frame_ == 0 ? nullptr : &replay_.frames[frame_ - 1];
}

// Reads the real keyboard through in(), as this class's own takeKey and readKeyboardPort return
// the recorded input. Without a pause it runs once and returns; while paused it stays in the loop,
// so Space can resume and Esc can still end the program.
void ReplayPlayer::playerKeys() {
  for (;;) {
    const pc::KeyText key = in().takeKey();
    if (key.is(pc::kEsc)) endProgram(0);
    if (key.is(' ')) paused_ = !paused_;
    const std::uint8_t code = in().readKeyboardPort();
    // Fast forward lasts while the right arrow is held, from its make code to its break code.
    if (code == pc::makeCode(pc::Key::Right)) fastForward_ = true;
    if (code == pc::breakCode(pc::Key::Right)) fastForward_ = false;
    if (!paused_) return;
    // Waits for the next retrace between looks at the keyboard, so a pause does not spin at full
    // speed.
    in().waitRetrace();
  }
}

// Called once at the start of each frame, which makes it the place for the viewer's keys: a pause
// here holds the whole race between two frames.
int ReplayPlayer::takeClockEvents() {
  playerKeys();
  // After the last recorded frame the program ends with status 0. The line below relies on
  // endProgram not returning, since the index would be past the end.
  if (frame_ >= replay_.frames.size()) endProgram(0);
  // The increment makes this frame the current one, so the takeKey and readKeyboardPort that
  // follow return the input recorded with these clock events.
  return replay_.frames[frame_++].clockEvents;
}

pc::KeyText ReplayPlayer::takeKey() {
  const FrameInput* f = current();
  return f != nullptr ? f->key : MachineDecorator::takeKey();
}

std::uint8_t ReplayPlayer::readKeyboardPort() {
  const FrameInput* f = current();
  return f != nullptr ? f->port : MachineDecorator::readKeyboardPort();
}

// For a skipped frame the sound, the picture and the wait are left out here and in the two methods
// below. The recorded input is still handed out for each frame, so the race runs through the same
// steps and stays in line with the recording.
void ReplayPlayer::note(int frequencyHz, double durationTicks) {
  if (!skipped()) MachineDecorator::note(frequencyHz, durationTicks);
}

void ReplayPlayer::present() {
  if (!skipped()) MachineDecorator::present();
}

void ReplayPlayer::paceFrame() {
  if (!skipped()) MachineDecorator::paceFrame();
}

}  // namespace qv::game
