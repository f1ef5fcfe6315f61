// The parts of our PC that both hosts share: note lengths, host time, key
// texts, the typed-key buffer, the note queue, the clock schedule and files by
// DOS path.
#include "pc/pc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <system_error>

#include "picture/wide.h"

namespace qv::pc {

int noteSteps(double durationTicks) {
  if (!(durationTicks > 0)) return 0;
  // Long enough for any note anyone would play, and far from int overflow.
  const double ticks = std::min(durationTicks, 1.0e6);
  const long n = std::lrint(22.0 * ticks);
  return static_cast<int>(n + n / 2);
}

Time secondsToTime(double seconds) {
  return static_cast<Time>(std::llround(seconds * static_cast<double>(kTimeUnitsPerSecond)));
}

double timeToSeconds(Time t) {
  return static_cast<double>(t) / static_cast<double>(kTimeUnitsPerSecond);
}

Time countToTime(std::int64_t count, std::int64_t perSecond) {
  return static_cast<Time>(static_cast<Wide>(count) * kTimeUnitsPerSecond / perSecond);
}

namespace {

// Unshifted and shifted characters of the set-1 codes 0..57 on a US layout;
// 0 where the key has no character.
constexpr char kPlain[58] = {0,   0,   '1', '2', '3',  '4', '5', '6',  '7', '8', '9', '0',
                             '-', '=', 0,   0,   'q',  'w', 'e', 'r',  't', 'y', 'u', 'i',
                             'o', 'p', '[', ']', 0,    0,   'a', 's',  'd', 'f', 'g', 'h',
                             'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z', 'x', 'c', 'v',
                             'b', 'n', 'm', ',', '.',  '/', 0,   '*',  0,   ' '};
constexpr char kShifted[58] = {0,   0,   '!', '@', '#', '$', '%', '^', '&', '*', '(', ')',
                               '_', '+', 0,   0,   'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I',
                               'O', 'P', '{', '}', 0,   0,   'A', 'S', 'D', 'F', 'G', 'H',
                               'J', 'K', 'L', ':', '"', '~', 0,   '|', 'Z', 'X', 'C', 'V',
                               'B', 'N', 'M', '<', '>', '?', 0,   '*', 0,   ' '};

}  // namespace

KeyText keyText(Key key, bool shift) {
  switch (key) {
    case Key::Esc:
      return KeyText::of(kEsc);
    case Key::Enter:
      return KeyText::of(13);
    case Key::Backspace:
      return KeyText::of(8);
    case Key::Tab:
      return KeyText::of(9);
    case Key::Ctrl:
    case Key::LeftShift:
    case Key::RightShift:
    case Key::Alt:
    case Key::CapsLock:
    case Key::NumLock:
    case Key::ScrollLock:
      return {};
    default:
      break;
  }
  const std::uint8_t code = makeCode(key);
  if (code < 58) {
    const char c = shift ? kShifted[code] : kPlain[code];
    if (c != 0) return KeyText::of(c);
  }
  return KeyText::extended(code);
}

std::optional<Key> keyOfChar(char c) {
  if (c == kEsc) return Key::Esc;
  if (c == 13) return Key::Enter;
  if (c == 8) return Key::Backspace;
  if (c == 9) return Key::Tab;
  if (c == 0) return std::nullopt;
  for (std::uint8_t code = 0; code < 58; ++code) {
    if (kPlain[code] == c || kShifted[code] == c) return static_cast<Key>(code);
  }
  return std::nullopt;
}

bool KeyBuffer::push(KeyText key) {
  if (key.empty() || count_ == kCapacity) return false;
  keys_[(head_ + count_) % kCapacity] = key;
  ++count_;
  return true;
}

KeyText KeyBuffer::take() {
  if (count_ == 0) return {};
  const KeyText key = keys_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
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

int ClockSchedule::take(Time now) {
  if (!armed_ || now < armedAt_) return 0;
  const std::int64_t due = (now - armedAt_) / kClockEventTime;
  const std::int64_t n = due - taken_;
  taken_ = due;
  return static_cast<int>(std::clamp<std::int64_t>(n, 0, 1 << 30));
}

SpeakerWave::SpeakerWave(int rate, std::int16_t amplitude, Time resync)
    : rate_(std::max(rate, 1000)), amplitude_(amplitude), resync_(resync) {}

void SpeakerWave::add(const Note& note) {
  if (note.end <= note.start) return;
  if (count_ == kCapacity) {
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  notes_[(head_ + count_) % kCapacity] = note;
  ++count_;
}

Time SpeakerWave::timeOf(std::int64_t sample) const {
  return base_ + countToTime(sample, rate_);
}

void SpeakerWave::render(std::int16_t* out, int n, Time target) {
  if (!started_ || std::llabs(nextSampleTime() - target) > resync_) {
    base_ = target - countToTime(sample_, rate_);
    followed_ = target;
    started_ = true;
  }
  // Following the device, the block spans its nominal length stretched by
  // part of the distance to the target; the samples stay evenly spaced and
  // their times only grow.
  const Time from = followed_;
  const Time nominal = countToTime(n, rate_);
  const Time most = nominal / 8;
  const Time span = nominal + std::clamp<Time>((target - from) / 16, -most, most);
  const int half = rate_ / 2;
  for (int i = 0; i < n; ++i, ++sample_) {
    const Time t =
        follow_ ? from + static_cast<Time>(static_cast<Wide>(span) * i / n) : timeOf(sample_);
    while (count_ > 0 && notes_[head_].end <= t) {
      head_ = (head_ + 1) % kCapacity;
      --count_;
    }
    const int freq = count_ > 0 && notes_[head_].start <= t ? notes_[head_].frequencyHz : 0;
    if (freq < 37) {
      out[i] = 0;
      continue;
    }
    // One period is rate / freq samples: the phase advances by freq per
    // sample and wraps at rate, carrying the remainder.
    phase_ += std::min(freq, half);
    if (phase_ >= rate_) phase_ -= rate_;
    out[i] = phase_ < half ? amplitude_ : static_cast<std::int16_t>(-amplitude_);
  }
  if (follow_ && n > 0) followed_ = from + span;
}

std::filesystem::path resolveDosPath(const std::filesystem::path& folder,
                                     std::string_view dosPath) {
  namespace fs = std::filesystem;
  if (dosPath.empty()) return {};
  // Drive letters and absolute paths lead outside the working folder.
  if (dosPath.front() == '\\' || dosPath.front() == '/') return {};
  if (dosPath.find(':') != std::string_view::npos) return {};
  if (dosPath.find('\0') != std::string_view::npos) return {};
  fs::path result = folder;
  std::size_t pos = 0;
  while (pos <= dosPath.size()) {
    std::size_t end = dosPath.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = dosPath.size();
    const std::string_view name = dosPath.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty() || name == ".") {
      if (end == dosPath.size()) break;
      continue;
    }
    if (name == "..") return {};
    std::error_code ec;
    const fs::path exact = result / std::string(name);
    if (fs::exists(exact, ec)) {
      result = exact;
      continue;
    }
    // No entry of that exact name: look for one that differs only in case,
    // taking the first in name order so the choice does not depend on the
    // order the folder lists its entries.
    const auto sameName = [&](const std::string& entry) {
      return entry.size() == name.size() &&
             std::equal(entry.begin(), entry.end(), name.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
             });
    };
    std::string found;
    fs::directory_iterator it(result, ec);
    if (ec) return {};
    for (const fs::directory_iterator endIt; it != endIt; it.increment(ec)) {
      if (ec) return {};
      const std::string entry = it->path().filename().string();
      if (sameName(entry) && (found.empty() || entry < found)) found = entry;
    }
    if (found.empty()) return {};
    result /= found;
  }
  return result == folder ? fs::path{} : result;
}

std::FILE* Machine::openFile(std::string_view dosPath, const char* mode) {
  std::filesystem::path path = resolveDosPath(folder_, dosPath);
  std::error_code ec;
  const std::string_view m = mode ? mode : "rb";
  if (path.empty() &&
      (m.find('w') != std::string_view::npos || m.find('a') != std::string_view::npos)) {
    // A file to be created: its folder must exist, the name is taken as given.
    const std::size_t cut = dosPath.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return nullptr;
    std::filesystem::path parent = folder_;
    if (cut != std::string_view::npos) {
      parent = resolveDosPath(folder_, dosPath.substr(0, cut));
      if (parent.empty()) return nullptr;
    }
    path = parent / std::string(name);
    if (!std::filesystem::is_directory(parent, ec) || name.find(':') != std::string_view::npos) {
      return nullptr;
    }
    return std::fopen(path.c_str(), mode);
  }
  if (path.empty()) return nullptr;
  // Only regular files are opened: a folder of that name is no file.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  return std::fopen(path.c_str(), mode);
}

}  // namespace qv::pc
