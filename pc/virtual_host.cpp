// The virtual host: the machine on a virtual clock, with scripted keys and a
// record of everything the program showed, printed and played.
#include "pc/virtual_host.h"

#include <algorithm>
#include <cstring>

namespace qv::pc {

namespace {

// Folds the values into a running digest.
template <std::size_t N>
void fold(std::uint64_t& digest, const std::int64_t (&values)[N]) {
  // The old digest fills the first 8 bytes, so the result depends on the order of the folds as
  // well as on their values. Five values make 48 bytes, six whole words for hashImage.
  std::uint8_t bytes[8 * N + 8];
  std::memcpy(bytes, &digest, 8);
  std::memcpy(bytes + 8, values, sizeof values);
  digest = VirtualHost::hashImage(bytes, sizeof bytes);
}

}  // namespace

// --- Script ---

Script& Script::at(double seconds) {
  return atTime(secondsToTime(seconds));
}

// The trigger stays set for the events added after it until another at...() call changes it.
Script& Script::when(Trigger trigger, std::int64_t value) {
  trigger_ = trigger;
  value_ = value;
  return *this;
}

Script& Script::atTime(Time t) {
  return when(Trigger::AtTime, t);
}

Script& Script::atFrame(std::int64_t raceFrame) {
  return when(Trigger::RaceFrame, raceFrame);
}

Script& Script::atRetrace(std::int64_t retraces) {
  return when(Trigger::Retrace, retraces);
}

Script& Script::atPresent(std::int64_t presents) {
  return when(Trigger::Present, presents);
}

// An event whose trigger value has already been reached fires inside this call, since schedule()
// ends with fireDue().
Script& Script::add(KeyEvent event) {
  host_.schedule(trigger_, value_, std::move(event));
  return *this;
}

Script& Script::press(Key key, bool shift) {
  return add({makeCode(key), keyText(key, shift)});
}

Script& Script::release(Key key) {
  return add({breakCode(key), {}});
}

// Both events share one trigger value and fire together, so a port read afterwards finds the break
// code; what the key types still goes to the buffer.
Script& Script::tap(Key key, bool shift) {
  return press(key, shift).release(key);
}

Script& Script::type(std::string_view text) {
  for (const char c : text) {
    const std::optional<Key> key = keyOfChar(c);
    if (key) {
      // The text is the character itself, not keyText() of the key, so its case is kept although
      // no Shift code is sent.
      add({makeCode(*key), KeyText::of(c)});
      add({breakCode(*key), {}});
    } else {
      add({std::nullopt, KeyText::of(c)});
    }
  }
  return *this;
}

Script& Script::portCode(std::uint8_t code) {
  return add({code, {}});
}

Script& Script::typed(KeyText key) {
  return add({std::nullopt, key});
}

// --- VirtualHost ---

VirtualHost::VirtualHost() : shown_(kLayerSize + kPaletteBytes, 0) {
  // Room for a long run without growing the records in the middle of it.
  notes_.reserve(1 << 14);
  frames_.reserve(1 << 14);
}

// Keeps each trigger's list sorted by value, then by order_, which is shared by all scripts;
// fireDue() relies on this to stop at the first event not yet due.
void VirtualHost::schedule(Script::Trigger trigger, std::int64_t value, KeyEvent event) {
  std::vector<Pending>& list = pending_[static_cast<int>(trigger)];
  const Pending p{value, order_++, std::move(event)};
  const auto pos =
      std::upper_bound(list.begin(), list.end(), p, [](const Pending& a, const Pending& b) {
        return a.value < b.value || (a.value == b.value && a.order < b.order);
      });
  list.insert(pos, p);
  fireDue();
}

void VirtualHost::fireDue() {
  // The counters must stand in the order of Script::Trigger, whose values index pending_. Events
  // of different kinds due in the same call fire in this order.
  const std::int64_t counters[4] = {now_, raceFrames_, retraces_, presents_};
  for (int kind = 0; kind < 4; ++kind) {
    std::vector<Pending>& list = pending_[kind];
    std::size_t n = 0;
    while (n < list.size() && list[n].value <= counters[kind]) apply(list[n++].event);
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

void VirtualHost::apply(const KeyEvent& e) {
  if (e.portCode) port_ = *e.portCode;
  // A full buffer loses only the typed key, which is counted; the port code has already been set.
  if (!e.typed.empty() && !keys_.push(e.typed)) ++keysDropped_;
}

void VirtualHost::pass(Time to, Time known) {
  if (wave_) {
    wave_->knownUntil(known);
    for (;;) {
      // Each block's time is worked out from the block count, so rounding does not add up. With
      // 480 samples at 48000 a second, blocks fall due every 10 ms: passing from 0 to 25 ms
      // renders those at 0, 10 and 20.
      const Time at = soundFrom_ + countToTime(blocks_ * block_, wave_->rate());
      if (at > to) break;
      const std::size_t size = sound_.size();
      sound_.resize(size + static_cast<std::size_t>(block_));
      wave_->render(sound_.data() + size, block_, at - lead_);
      ++blocks_;
    }
  }
  now_ = to;
}

void VirtualHost::tick(Time cost) {
  // The notes are known only up to the call's start, because note() ticks before it pushes its
  // note.
  pass(now_ + cost, now_);
  fireDue();
}

void VirtualHost::playSound(int rate, int block, Time lead) {
  wave_ = std::make_unique<SpeakerWave>(rate, 3000, kTimeUnitsPerSecond / 4);
  wave_->followDevice(true);
  wave_->knownUntil(now_);
  // A block of 0 samples would never move the next block's time on, and the loop in pass() would
  // not end.
  block_ = std::max(block, 1);
  lead_ = lead;
  soundFrom_ = now_;
  blocks_ = 0;
  sound_.clear();
  sound_.reserve(static_cast<std::size_t>(rate) * 60);
}

void VirtualHost::advance(Time dt) {
  tick(std::max<Time>(dt, 0));
}

void VirtualHost::press(Key key, bool shift) {
  apply({makeCode(key), keyText(key, shift)});
}

void VirtualHost::release(Key key) {
  apply({breakCode(key), {}});
}

void VirtualHost::typeKey(KeyText key) {
  apply({std::nullopt, key});
}

void VirtualHost::setPort(std::uint8_t code) {
  port_ = code;
}

KeyText VirtualHost::takeKey() {
  // The tick comes first, so a scripted key falling due during this call can be returned by it.
  tick();
  return keys_.take();
}

std::uint8_t VirtualHost::readKeyboardPort() {
  tick();
  return port_;
}

void VirtualHost::waitRetrace() {
  tick();
  // Drawing a new picture takes longer than a pulse.
  if (recordScreen()) pass(now_ + kPulseTime, now_);
  // A wait that jumped to a pulse ends at phase 0. Another wait straight after finds phase 84,
  // below the 168 of a pulse, and returns uncounted; with a takeKey() between, it finds 168 and
  // jumps to the next pulse.
  const Time phase = now_ % kFrameTime;
  if (phase < kPulseTime) return;
  const Time pulse = now_ + kFrameTime - phase;
  pass(pulse, pulse);
  ++retraces_;
  fireDue();
}

void VirtualHost::note(int frequencyHz, double durationTicks) {
  tick();
  const int steps = noteSteps(durationTicks);
  queue_.advanceTo(now_);
  // Jumps from one timer step to the next until the queue has room. Keys falling due meanwhile are
  // applied only after the whole wait.
  while (queue_.mustWait()) {
    const Time step = queue_.nextStep();
    pass(step, step);
    queue_.advanceTo(now_);
  }
  fireDue();
  const Note n = queue_.push(frequencyHz, steps, now_);
  if (wave_) wave_->add(n);
  lastNote_ = n;
  fold(notesDigest_, {n.frequencyHz, n.steps, n.queued, n.start, n.end});
  ++notesPlayed_;
  if (recording_) notes_.push_back(n);
  pacer_.noteStarted();
}

void VirtualHost::armClock() {
  tick();
  clock_.arm(now_);
}

void VirtualHost::disarmClock() {
  tick();
  clock_.disarm();
}

int VirtualHost::takeClockEvents() {
  tick();
  return clock_.take(now_);
}

void VirtualHost::present() {
  tick();
  ++presents_;
  if (recordScreen()) pass(now_ + kPulseTime, now_);
  fireDue();
}

void VirtualHost::paceFrame() {
  tick();
  if (pacer_.waits() && pacer_.due() > now_) pass(pacer_.due(), pacer_.due());
  // The frame's end is taken after the wait, so the next frame is measured from there. The count
  // goes up before fireDue(), and the hook runs last, when the keys scripted for this frame are
  // already applied.
  pacer_.frameEnded(now_);
  ++raceFrames_;
  fireDue();
  if (hook_) hook_(raceFrames_);
}

void VirtualHost::printLine(std::string_view line) {
  tick();
  lines_.emplace_back(line);
}

void VirtualHost::reportError(std::string_view line) {
  tick();
  errors_.emplace_back(line);
}

std::uint64_t VirtualHost::hashImage(const std::uint8_t* bytes, std::size_t size) {
  // FNV-1a over 8-byte words (then the tail bytes), each mixed in with a
  // multiply and a shift so that every bit reaches the whole hash.
  std::uint64_t h = 0xcbf29ce484222325ull ^ size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    h = (h ^ w) * 0x100000001b3ull;
    // The multiply carries changes only towards the higher bits; the shift brings them back down.
    h ^= h >> 29;
  }
  for (; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h;
}

bool VirtualHost::recordScreen() {
  const Screen& s = screen();
  if (s.pixels == nullptr || s.palette == nullptr) return false;
  std::uint8_t* pixels = shown_.data();
  std::uint8_t* palette = shown_.data() + kLayerSize;
  // shown_ starts as all zeros, so a first picture that is all zeros counts as unchanged.
  if (std::memcmp(pixels, s.pixels, kLayerSize) == 0 &&
      std::memcmp(palette, s.palette, kPaletteBytes) == 0) {
    return false;
  }
  std::memcpy(pixels, s.pixels, kLayerSize);
  std::memcpy(palette, s.palette, kPaletteBytes);
  ShownFrame f;
  f.hash = hashImage(shown_.data(), shown_.size());
  f.time = now_;
  f.retraces = retraces_;
  f.raceFrames = raceFrames_;
  fold(framesDigest_, {static_cast<std::int64_t>(f.hash), f.time, f.retraces, f.raceFrames});
  ++framesShown_;
  // The result is the same with recording off, because callers charge drawing time by it and the
  // clock must not depend on recording.
  if (!recording_) return true;
  if (keepImages_ > 0) {
    f.image = shown_;
    // Only the last keepImages_ frames keep their images.
    if (frames_.size() >= keepImages_) {
      // With keepImages_ 2 and five frames stored, the new one becomes index 5 and index 3 loses
      // its image. Swapping with an empty vector frees the memory, which clear() would keep.
      std::vector<std::uint8_t>().swap(frames_[frames_.size() - keepImages_].image);
    }
  }
  frames_.push_back(std::move(f));
  return true;
}

}  // namespace qv::pc
