// The SDL2 host: window, keyboard, speaker and time of our PC on the real
// machine.
#include "pc/sdl_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "kit/kit.h"

namespace qv::pc {

namespace {

__extension__ typedef __int128 Wide;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kScreenSize = kWidth * kHeight;
constexpr int kPaletteSize = 768;
// A retrace wait that comes back at once must find the pulse it waited for
// under way: within the first eighth of that frame, after at most one other
// call and with nothing drawn in between (real passes of the program's wait
// loops take longer than a pulse).
constexpr Time kPulseWindow = kFrameTime / 8;
constexpr std::int64_t kPulseCalls = 2;
// Shown at most this often; a frame held back is shown by the next call.
constexpr Time kMinShowInterval = kRaceFrameTime * 3 / 4;
constexpr Time kPumpInterval = kTimeUnitsPerSecond / 1000;
// The sound runs this far behind the note timer.
constexpr Time kSoundLatency = kTimeUnitsPerSecond * 30 / 1000;
constexpr Time kSoundResync = kTimeUnitsPerSecond * 40 / 1000;
constexpr int kSampleRate = 48000;
constexpr std::int16_t kAmplitude = 3000;

std::uint8_t widen(std::uint8_t c) {
  c &= 63;
  return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

}  // namespace

void SdlHost::audioCallback(void* self, Uint8* stream, int len) {
  // The device plays the wave a fixed latency behind the note timer.
  auto* host = static_cast<SdlHost*>(self);
  host->sound_->render(reinterpret_cast<std::int16_t*>(stream), len / 2,
                       host->now() - kSoundLatency);
}

SdlHost::SdlHost(const HostOptions& options)
    : options_(options),
      epoch_(std::chrono::steady_clock::now()),
      shown_(kScreenSize + kPaletteSize, 0) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
  }
  // A comfortable size: 960 x 720 where the desktop has room, else the
  // largest 4:3 size that leaves room for the window's frame.
  int w = 960;
  int h = 720;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const int roomW = usable.w - 40;
    const int roomH = usable.h - 80;
    if (w > roomW || h > roomH) {
      h = std::max(240, std::min(roomH, roomW * 3 / 4)) / 3 * 3;
      w = h * 4 / 3;
    }
  }
  window_ = SDL_CreateWindow("Quarvel 2002", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kWidth, kHeight);
  }
  if (texture_ == nullptr) {
    const std::string error = SDL_GetError();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("SDL window: " + error);
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_StartTextInput();

  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlHost::audioCallback;
    want.userdata = this;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_ != 0 && have.format == AUDIO_S16SYS && have.channels == 1) {
      sound_ = std::make_unique<SpeakerWave>(have.freq, kAmplitude, kSoundResync);
      SDL_PauseAudioDevice(audio_, 0);
    } else if (audio_ != 0) {
      SDL_CloseAudioDevice(audio_);
      audio_ = 0;
    }
  }
  redraw_ = true;
  render();
}

SdlHost::~SdlHost() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

Time SdlHost::now() const {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - epoch_)
                      .count();
  return static_cast<Time>(static_cast<Wide>(ns) * kTimeUnitsPerSecond / 1000000000);
}

std::uint8_t SdlHost::setOneCode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    static constexpr std::uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                  36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                  31, 20, 22, 47, 17, 45, 21, 44};
    return kLetters[s - SDL_SCANCODE_A];
  }
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0)
    return static_cast<std::uint8_t>(2 + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10)
    return static_cast<std::uint8_t>(59 + (s - SDL_SCANCODE_F1));
  switch (s) {
    case SDL_SCANCODE_ESCAPE:
      return 1;
    case SDL_SCANCODE_MINUS:
      return 12;
    case SDL_SCANCODE_EQUALS:
      return 13;
    case SDL_SCANCODE_BACKSPACE:
      return 14;
    case SDL_SCANCODE_TAB:
      return 15;
    case SDL_SCANCODE_LEFTBRACKET:
      return 26;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 27;
    case SDL_SCANCODE_RETURN:
      return 28;
    case SDL_SCANCODE_KP_ENTER:
      return 28;
    case SDL_SCANCODE_LCTRL:
      return 29;
    case SDL_SCANCODE_RCTRL:
      return 29;
    case SDL_SCANCODE_SEMICOLON:
      return 39;
    case SDL_SCANCODE_APOSTROPHE:
      return 40;
    case SDL_SCANCODE_GRAVE:
      return 41;
    case SDL_SCANCODE_LSHIFT:
      return 42;
    case SDL_SCANCODE_BACKSLASH:
      return 43;
    case SDL_SCANCODE_NONUSHASH:
      return 43;
    case SDL_SCANCODE_COMMA:
      return 51;
    case SDL_SCANCODE_PERIOD:
      return 52;
    case SDL_SCANCODE_SLASH:
      return 53;
    case SDL_SCANCODE_KP_DIVIDE:
      return 53;
    case SDL_SCANCODE_RSHIFT:
      return 54;
    case SDL_SCANCODE_KP_MULTIPLY:
      return 55;
    case SDL_SCANCODE_LALT:
      return 56;
    case SDL_SCANCODE_RALT:
      return 56;
    case SDL_SCANCODE_SPACE:
      return 57;
    case SDL_SCANCODE_CAPSLOCK:
      return 58;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return 69;
    case SDL_SCANCODE_SCROLLLOCK:
      return 70;
    case SDL_SCANCODE_KP_7:
    case SDL_SCANCODE_HOME:
      return 71;
    case SDL_SCANCODE_KP_8:
    case SDL_SCANCODE_UP:
      return 72;
    case SDL_SCANCODE_KP_9:
    case SDL_SCANCODE_PAGEUP:
      return 73;
    case SDL_SCANCODE_KP_MINUS:
      return 74;
    case SDL_SCANCODE_KP_4:
    case SDL_SCANCODE_LEFT:
      return 75;
    case SDL_SCANCODE_KP_5:
      return 76;
    case SDL_SCANCODE_KP_6:
    case SDL_SCANCODE_RIGHT:
      return 77;
    case SDL_SCANCODE_KP_PLUS:
      return 78;
    case SDL_SCANCODE_KP_1:
    case SDL_SCANCODE_END:
      return 79;
    case SDL_SCANCODE_KP_2:
    case SDL_SCANCODE_DOWN:
      return 80;
    case SDL_SCANCODE_KP_3:
    case SDL_SCANCODE_PAGEDOWN:
      return 81;
    case SDL_SCANCODE_KP_0:
    case SDL_SCANCODE_INSERT:
      return 82;
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_DELETE:
      return 83;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 86;
    case SDL_SCANCODE_F11:
      return 87;
    case SDL_SCANCODE_F12:
      return 88;
    case SDL_SCANCODE_LGUI:
      return 91;
    case SDL_SCANCODE_RGUI:
      return 92;
    case SDL_SCANCODE_APPLICATION:
      return 93;
    default:
      return 0;
  }
}

namespace {

bool isKeypadDigit(SDL_Scancode s) {
  return (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_0) || s == SDL_SCANCODE_KP_PERIOD;
}

// Keys whose character comes as text input (from the keyboard layout).
bool typesText(SDL_Scancode s, Uint16 mod) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_0) return true;
  if (isKeypadDigit(s)) return (mod & KMOD_NUM) != 0;
  switch (s) {
    case SDL_SCANCODE_SPACE:
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_EQUALS:
    case SDL_SCANCODE_LEFTBRACKET:
    case SDL_SCANCODE_RIGHTBRACKET:
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_SEMICOLON:
    case SDL_SCANCODE_APOSTROPHE:
    case SDL_SCANCODE_GRAVE:
    case SDL_SCANCODE_COMMA:
    case SDL_SCANCODE_PERIOD:
    case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_NONUSBACKSLASH:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS:
      return true;
    default:
      return false;
  }
}

}  // namespace

void SdlHost::handleKey(const SDL_KeyboardEvent& e) {
  const SDL_Scancode s = e.keysym.scancode;
  const bool down = e.type == SDL_KEYDOWN;
  if (s == SDL_SCANCODE_F12 || s == SDL_SCANCODE_PRINTSCREEN) {
    if (down && e.repeat == 0) saveScreenshot();
    return;
  }
  if ((s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER) && (e.keysym.mod & KMOD_ALT)) {
    if (down && e.repeat == 0) {
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      redraw_ = true;
    }
    return;
  }
  const std::uint8_t code = setOneCode(s);
  if (code == 0) return;
  port_ = down ? code : static_cast<std::uint8_t>(code | 0x80);
  if (!down || typesText(s, e.keysym.mod)) {
    // Ctrl with a letter gives its control character, as the PC's keyboard
    // routine does; no text input comes for it.
    if (down && (e.keysym.mod & KMOD_CTRL) && s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
      keys_.push(KeyText::of(static_cast<char>(1 + (s - SDL_SCANCODE_A))));
    }
    return;
  }
  keys_.push(keyText(static_cast<Key>(code)));
}

void SdlHost::handleText(const char* utf8) {
  // One typed key per character, as a code page 437 byte; characters the code
  // page lacks are not typed.
  std::string_view text(utf8);
  while (!text.empty()) {
    std::size_t len = 1;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead >= 0xF0) {
      len = 4;
    } else if (lead >= 0xE0) {
      len = 3;
    } else if (lead >= 0xC0) {
      len = 2;
    }
    len = std::min(len, text.size());
    const std::string_view ch = text.substr(0, len);
    text.remove_prefix(len);
    if (lead < 0x80) {
      if (lead >= 32 && lead != 127) keys_.push(KeyText::of(static_cast<char>(lead)));
      continue;
    }
    const std::string cp = kit::toCp437(ch);
    if (cp.size() == 1 && cp[0] != '?') keys_.push(KeyText::of(cp[0]));
  }
}

void SdlHost::pumpEvents() {
  lastPump_ = now();
  // The queue is read to its end before the program is ended, so that SDL's
  // polling starts afresh on the next call.
  bool quit = false;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
        redraw_ = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!quit) handleKey(e.key);
        break;
      case SDL_TEXTINPUT:
        if (!quit) handleText(e.text.text);
        break;
      case SDL_RENDER_TARGETS_RESET:
        redraw_ = true;
        break;
      case SDL_RENDER_DEVICE_RESET:
        // The textures lost their contents: upload the screen again.
        pending_ = true;
        redraw_ = true;
        break;
      default:
        break;
    }
  }
  if (quit) throw ProgramExit{0};
}

void SdlHost::enter() {
  ++calls_;
  pumpEvents();
  if (pending_ || redraw_) show(false);
}

void SdlHost::sleepUntil(Time t) {
  for (;;) {
    const Time n = now();
    if (n >= t) return;
    if (n - lastPump_ >= kPumpInterval) pumpEvents();
    if (t - n > kPumpInterval) {
      // Sleep in short pieces; the last stretch is spun, as a sleep can
      // overshoot by more than a note-timer step allows.
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    } else {
      std::this_thread::yield();
    }
  }
}

KeyText SdlHost::takeKey() {
  enter();
  return keys_.take();
}

std::uint8_t SdlHost::readKeyboardPort() {
  enter();
  return port_;
}

bool SdlHost::screenChanged() const {
  const Screen& s = screen();
  if (s.pixels == nullptr || s.palette == nullptr) return false;
  return std::memcmp(shown_.data(), s.pixels, kScreenSize) != 0 ||
         std::memcmp(shown_.data() + kScreenSize, s.palette, kPaletteSize) != 0;
}

void SdlHost::waitRetrace() {
  enter();
  if (screenChanged()) drawnSincePulse_ = true;
  const Time t = now();
  const std::int64_t frame = t / kFrameTime;
  if (frame == pulseFrame_ && calls_ - pulseCalls_ < kPulseCalls && !drawnSincePulse_ &&
      t % kFrameTime < kPulseWindow) {
    return;
  }
  sleepUntil((frame + 1) * kFrameTime);
  pulseFrame_ = now() / kFrameTime;
  pulseCalls_ = calls_;
  drawnSincePulse_ = false;
  // The retrace is where a monitor takes its picture: show what is due.
  show(true);
}

void SdlHost::note(int frequencyHz, double durationTicks) {
  enter();
  const int steps = noteSteps(durationTicks);
  queue_.advanceTo(now());
  while (queue_.mustWait()) {
    sleepUntil(queue_.nextStep());
    queue_.advanceTo(now());
  }
  const Note n = queue_.push(frequencyHz, steps, now());
  if (audio_ != 0 && n.end > n.start) {
    SDL_LockAudioDevice(audio_);
    sound_->add(n);
    SDL_UnlockAudioDevice(audio_);
  }
  noteThisFrame_ = true;
}

void SdlHost::armClock() {
  enter();
  clock_.arm(now());
}

void SdlHost::disarmClock() {
  clock_.disarm();
}

int SdlHost::takeClockEvents() {
  enter();
  return clock_.take(now());
}

void SdlHost::present() {
  enter();
  if (screenChanged()) {
    pending_ = true;
    drawnSincePulse_ = true;
  }
  show(false);
}

void SdlHost::paceFrame() {
  enter();
  if (!noteThisFrame_) {
    const Time target = frameMark_ + kRaceFrameTime;
    sleepUntil(target);
    const Time n = now();
    // Keep an even beat unless the frame was far late.
    frameMark_ = n - target < kRaceFrameTime ? target : n;
  } else {
    frameMark_ = now();
  }
  noteThisFrame_ = false;
}

void SdlHost::printLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void SdlHost::reportError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void SdlHost::show(bool force) {
  const Screen& s = screen();
  if (s.pixels != nullptr && s.palette != nullptr && screenChanged()) pending_ = true;
  if (!pending_ && !redraw_) return;
  const Time t = now();
  if (!force && t - lastShow_ < kMinShowInterval) return;
  if (pending_ && s.pixels != nullptr && s.palette != nullptr) {
    std::memcpy(shown_.data(), s.pixels, kScreenSize);
    std::memcpy(shown_.data() + kScreenSize, s.palette, kPaletteSize);
    Uint32 colours[256];
    for (int i = 0; i < 256; ++i) {
      colours[i] = 0xFF000000u | (Uint32{widen(s.palette[3 * i])} << 16) |
                   (Uint32{widen(s.palette[3 * i + 1])} << 8) | widen(s.palette[3 * i + 2]);
    }
    void* data = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &data, &pitch) == 0) {
      for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(data) + y * pitch);
        const std::uint8_t* src = s.pixels + y * kWidth;
        for (int x = 0; x < kWidth; ++x) row[x] = colours[src[x]];
      }
      SDL_UnlockTexture(texture_);
    }
  }
  pending_ = false;
  redraw_ = false;
  lastShow_ = t;
  render();
}

SdlHost::Layout SdlHost::layoutFor(int w, int h) {
  SDL_Rect box{0, 0, std::max(w, 1), std::max(h, 1)};
  if (static_cast<long>(box.w) * 3 > static_cast<long>(box.h) * 4) {
    box.w = std::max(1, box.h * 4 / 3);
  } else {
    box.h = std::max(1, box.w * 3 / 4);
  }
  box.x = (std::max(w, 1) - box.w) / 2;
  box.y = (std::max(h, 1) - box.h) / 2;
  // Sharp enlargement by a whole factor, then smoothly to the box.
  return {box, std::max(1, std::min(box.w / kWidth, box.h / kHeight))};
}

void SdlHost::render() {
  int outW = 0;
  int outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (outW > 0 && outH > 0) {
    const Layout layout = layoutFor(outW, outH);
    const SDL_Rect box = layout.box;
    const int k = layout.scale;
    if (k != scale_ || scaled_ == nullptr) {
      if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
      scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  kWidth * k, kHeight * k);
      if (scaled_ != nullptr) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
      scale_ = k;
    }
    if (scaled_ != nullptr && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &box);
    } else {
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, texture_, nullptr, &box);
    }
  }
  SDL_RenderPresent(renderer_);
}

std::filesystem::path SdlHost::saveScreenshot() {
  const Screen& s = screen();
  if (s.pixels == nullptr || s.palette == nullptr) return {};
  kit::Palette palette;
  std::memcpy(palette.data(), s.palette, palette.size());
  const std::vector<std::uint8_t> bmp = kit::encodeBmp(s.pixels, kWidth, kHeight, palette);
  if (bmp.empty()) return {};
  std::error_code ec;
  for (int n = 1; n <= 9999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "shot%04d.bmp", n);
    const std::filesystem::path path = workingFolder() / name;
    if (std::filesystem::exists(path, ec)) continue;
    // "x": never overwrite a shot another program wrote meanwhile.
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (f == nullptr) {
      if (errno == EEXIST) continue;
      return {};
    }
    const bool ok = std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
    if (std::fclose(f) != 0 || !ok) {
      std::filesystem::remove(path, ec);
      return {};
    }
    return path;
  }
  return {};
}

}  // namespace qv::pc
