// The web host: the virtual host's clock gated by the wall clock, the
// browser's keys and gamepads, the canvas and the audio output. The page
// (browser/shell.html) provides the object `qv` these calls reach.
#include "pc/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/kit.h"
#include "pc/web_keys.h"

namespace qv::pc {

namespace {

// clang-format off
EM_JS(double, qv_wall_ms, (), { return performance.now(); });
EM_ASYNC_JS(void, qv_next_frame, (), { await qv.nextFrame(); });
EM_ASYNC_JS(void, qv_test_wait, (double frame), { await qv.testWait(frame); });
EM_JS(double, qv_test_stop, (), { return qv.testStop; });
EM_JS(void, qv_draw, (const std::uint8_t* rgba), { qv.draw(HEAPU8.subarray(rgba, rgba + 256000)); });
EM_JS(int, qv_audio_rate, (), { return qv.audioRate(); });
EM_JS(void, qv_audio_push, (const std::int16_t* samples, int n), {
  qv.pushAudio(HEAP16.subarray(samples >> 1, (samples >> 1) + n));
});
EM_JS(void, qv_screenshot, (), { qv.screenshot(); });
EM_JS(void, qv_fullscreen, (), { qv.toggleFullscreen(); });
EM_JS(void, qv_print, (const char* line, int error), { qv.print(UTF8ToString(line), error); });
// clang-format on

// Sound square wave amplitude at full volume, and when the wave starts over.
constexpr std::int16_t kAmplitude = 6000;
constexpr Time kResync = kTimeUnitsPerSecond / 4;
// A wall clock this far ahead of the machine's is a stall, not a lag.
constexpr Time kStall = kTimeUnitsPerSecond / 2;
// Pad axes and triggers: pressed beyond the first, released within the second.
constexpr double kPressAt = 0.5;
constexpr double kReleaseAt = 0.35;

WebHost* theHost = nullptr;

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* /*data*/) {
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  const std::string_view code(e->code);
  if (code == "F12" || code == "PrintScreen") {
    if (down && !e->repeat) qv_screenshot();
    return EM_TRUE;
  }
  if ((code == "Enter" || code == "NumpadEnter") && e->altKey) {
    if (down && !e->repeat) qv_fullscreen();
    return EM_TRUE;
  }
  const std::optional<Key> key = keyOfCode(code);
  if (!key || theHost == nullptr) return EM_FALSE;
  theHost->pressKey(*key, down, down ? typedByKey(*key, e->key, e->ctrlKey) : KeyText{});
  return EM_TRUE;
}

}  // namespace

WebHost::WebHost(bool testClock, int volume)
    : testClock_(testClock), volume_(std::clamp(volume, 0, 100)) {
  setRecording(false);
  originMs_ = qv_wall_ms();
  theHost = this;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
}

WebHost::~WebHost() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  theHost = nullptr;
}

void WebHost::pressKey(Key key, bool down, KeyText typed) {
  ports_.push(down ? makeCode(key) : breakCode(key));
  if (down && !typed.empty()) typeKey(typed);
}

void WebHost::pollPads() {
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  std::array<bool, kPadActions> held{};
  const int pads = emscripten_get_num_gamepads();
  for (int i = 0; i < pads; ++i) {
    EmscriptenGamepadEvent g;
    if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
    if (std::strcmp(g.mapping, "standard") != 0) continue;
    const auto button = [&g](int b) { return b < g.numButtons && g.digitalButton[b] != 0; };
    const auto analog = [&g](int b) { return b < g.numButtons ? g.analogButton[b] : 0.0; };
    const auto beyond = [this](int action, double value) {
      return value > (padHeld_[static_cast<std::size_t>(action)] ? kReleaseAt : kPressAt);
    };
    const double x = g.numAxes > 0 ? g.axis[0] : 0.0;
    // The standard layout: 0 A, 1 B, 2 X, 3 Y, 6 left trigger, 7 right
    // trigger, 8 Back, 9 Start, 14 and 15 the d-pad's left and right.
    const bool now[kPadActions] = {
        button(14) || beyond(0, -x),
        button(15) || beyond(1, x),
        button(0) || beyond(2, analog(7)),
        button(1) || beyond(3, analog(6)),
        button(2),
        button(3),
        button(9),
        button(8),
    };
    for (std::size_t a = 0; a < held.size(); ++a) held[a] = held[a] || now[a];
  }
  static constexpr Key kKeys[kPadActions] = {Key::Left,  Key::Right, Key::Up,    Key::Down,
                                             Key::Space, Key::S,     Key::Enter, Key::Esc};
  for (std::size_t a = 0; a < held.size(); ++a) {
    if (held[a] == padHeld_[a]) continue;
    padHeld_[a] = held[a];
    // Y is the sound key: it types "S" as the bound key does on the desktop.
    const KeyText typed = kKeys[a] == Key::S ? KeyText::of('S') : keyText(kKeys[a]);
    pressKey(kKeys[a], held[a], typed);
  }
}

void WebHost::showPicture() {
  if (framesShown() == static_cast<std::int64_t>(drawn_)) return;
  drawn_ = static_cast<std::uint64_t>(framesShown());
  const std::uint8_t* pixels = shownImage().data();
  const std::uint8_t* palette = pixels + kLayerSize;
  for (int i = 0; i < kLayerSize; ++i) {
    const std::uint8_t* c = palette + 3 * pixels[i];
    std::uint8_t* out = rgba_.data() + 4 * i;
    out[0] = kit::widenComponent(c[0]);
    out[1] = kit::widenComponent(c[1]);
    out[2] = kit::widenComponent(c[2]);
    out[3] = 255;
  }
  qv_draw(rgba_.data());
}

void WebHost::renderSound() {
  const int rate = qv_audio_rate();
  if (rate <= 0) return;
  if (!wave_) {
    wave_ = std::make_unique<SpeakerWave>(
        rate, static_cast<std::int16_t>(kAmplitude * volume_ / 100), kResync);
  }
  // The samples up to the machine's clock, which the wall clock gates.
  const Time unitsPerSample = kTimeUnitsPerSecond / rate;
  const Time behind = now() - wave_->nextSampleTime();
  const int most = static_cast<int>(samples_.size());
  int n = static_cast<int>(std::clamp<Time>(behind / unitsPerSample, 0, most));
  if (behind > kResync || behind < 0) n = std::min(most, rate / 60);
  if (n == 0) return;
  wave_->render(samples_.data(), n, now() - countToTime(n, rate));
  qv_audio_push(samples_.data(), n);
}

void WebHost::yieldFrame() {
  showPicture();
  renderSound();
  if (yieldHook_) yieldHook_();
  qv_next_frame();
  pollPads();
}

void WebHost::gate() {
  if (testClock_ || now() <= wallSeen_) return;
  for (;;) {
    const Time wall =
        countToTime(static_cast<std::int64_t>((qv_wall_ms() - originMs_) * 1000.0), 1000000);
    if (wall - now() > kStall) {
      // Taken up from here: a stall is not made up for.
      originMs_ += timeToSeconds(wall - now()) * 1000.0;
      continue;
    }
    wallSeen_ = wall;
    if (now() <= wall) return;
    yieldFrame();
  }
}

KeyText WebHost::takeKey() {
  gate();
  return VirtualHost::takeKey();
}

std::uint8_t WebHost::readKeyboardPort() {
  gate();
  if (ports_.waiting() > 0) setPort(ports_.read());
  return VirtualHost::readKeyboardPort();
}

void WebHost::waitRetrace() {
  VirtualHost::waitRetrace();
  gate();
}

void WebHost::note(int frequencyHz, double durationTicks) {
  VirtualHost::note(frequencyHz, durationTicks);
  const Note& n = lastNote();
  if (wave_ && n.end > n.start) wave_->add(n);
  gate();
}

void WebHost::armClock() {
  VirtualHost::armClock();
  gate();
}

void WebHost::disarmClock() {
  VirtualHost::disarmClock();
  gate();
}

int WebHost::takeClockEvents() {
  gate();
  return VirtualHost::takeClockEvents();
}

void WebHost::present() {
  VirtualHost::present();
  gate();
}

void WebHost::paceFrame() {
  VirtualHost::paceFrame();
  if (testClock_) {
    // The program waits at the page's stop until the page names the next.
    while (static_cast<double>(raceFrames()) >= qv_test_stop()) {
      showPicture();
      if (yieldHook_) yieldHook_();
      qv_test_wait(static_cast<double>(raceFrames()));
    }
    return;
  }
  gate();
}

void WebHost::printLine(std::string_view line) {
  VirtualHost::printLine(line);
  qv_print(std::string(line).c_str(), 0);
}

void WebHost::reportError(std::string_view line) {
  VirtualHost::reportError(line);
  qv_print(std::string(line).c_str(), 1);
}

}  // namespace qv::pc
