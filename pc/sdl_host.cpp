// The SDL host's core: starting and stopping SDL, the event pump every call
// runs first, and the terminal's lines. What the events do is in the files of
// their concern: sdl_picture.cpp (window and picture), sdl_input.cpp (keyboard
// and gamepads), sdl_sound.cpp (the speaker) and sdl_time.cpp (the clock and
// the waits).
#include "pc/sdl_host.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "picture/layer.h"
#include "text/printable.h"

namespace qv::pc {

namespace {

constexpr Time kPumpEvery = kTimeUnitsPerSecond / 1000;

// The game's desktop entry, net.quarvel2002.Quarvel2002.desktop.
constexpr const char* kDesktopId = "net.quarvel2002.Quarvel2002";

// A hang-up (the terminal closed) ends the program as SDL's own handling of
// SIGTERM and SIGINT does: as a closed window, at the next call that looks at
// the events.
volatile std::sig_atomic_t hungUp = 0;
struct sigaction previousHangUp {};

void onHangUp(int) {
  hungUp = 1;
}

}  // namespace

SdlHost::SdlHost(const HostOptions& options)
    : options_(options),
      epoch_(std::chrono::steady_clock::now()),
      shown_(kLayerSize + kPaletteBytes, 0),
      handed_(kLayerSize + kPaletteBytes, 0),
      displayed_(kLayerSize + kPaletteBytes, 0) {
  // SDL falls back on a windowless driver when no display answers; the player
  // would see nothing. Only a driver asked for by name may run without one.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = asked != nullptr && asked[0] != '\0';
  // On Wayland the window names the desktop entry it belongs to (on X11 its
  // WM_CLASS is the program's name, the entry's StartupWMClass).
  SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopId);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    const std::string error = SDL_GetError();
    throw std::runtime_error(chosen ? "SDL: " + error
                                    : "no display to open the window on (" + error +
                                          "); is DISPLAY or WAYLAND_DISPLAY set?");
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!chosen && (driver == "offscreen" || driver == "dummy")) {
    SDL_Quit();
    throw std::runtime_error(
        "no display to open the window on (DISPLAY and WAYLAND_DISPLAY give none); "
        "set SDL_VIDEODRIVER=dummy to run without a window");
  }
  hungUp = 0;
  struct sigaction hangUp {};
  hangUp.sa_handler = &onHangUp;
  sigemptyset(&hangUp.sa_mask);
  sigaction(SIGHUP, &hangUp, &previousHangUp);
  // Without gamepad support the keyboard still plays.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  openWindow();
  openAudio();
  redraw_ = true;
  render();
}

SdlHost::~SdlHost() {
  sigaction(SIGHUP, &previousHangUp, nullptr);
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  for (Pad& p : pads_) {
    if (p.controller != nullptr) SDL_GameControllerClose(p.controller);
  }
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlHost::pumpEvents() {
  // The system's events are fetched at most once a millisecond (the program
  // makes several calls in a row); what is already in SDL's queue is read on
  // every call. The queue is read to its end before the program is ended, so
  // that polling starts afresh on the next call.
  const Time t = now();
  if (t - lastPump_ >= kPumpEvery) {
    lastPump_ = t;
    SDL_PumpEvents();
  }
  bool quit = hungUp != 0;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    handleEvent(e, quit);
  }
  if (quit) throw ProgramExit{0};
}

void SdlHost::handleEvent(const SDL_Event& e, bool& quit) {
  // Only the text that comes straight after a bound key's press is its own.
  if (e.type != SDL_TEXTINPUT) dropText_ = false;
  switch (e.type) {
    case SDL_QUIT:
      quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
      needRedraw(false);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (!quit) handleKey(e.key);
      break;
    case SDL_TEXTINPUT:
      if (!quit && !dropText_) handleText(e.text.text);
      dropText_ = false;
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      if (!quit) handlePad(e);
      break;
    case SDL_RENDER_TARGETS_RESET:
      needRedraw(false);
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The textures lost their contents: upload the screen again.
      needRedraw(true);
      break;
    default:
      break;
  }
}

void SdlHost::needRedraw(bool upload) {
  if (threaded_) {
    windowRedraw_ = true;
    windowUpload_ = windowUpload_ || upload;
  } else {
    redraw_ = true;
    pending_ = pending_ || upload;
  }
}

void SdlHost::enter() {
  ++calls_;
  // The program is here: every note that starts before now has been queued.
  if (sound_) sound_->knownUntil(now());
  if (threaded_) {
    if (quit_.load(std::memory_order_acquire)) throw ProgramExit{0};
    return;
  }
  pumpEvents();
  if (pending_ || redraw_) showSoon();
}

int SdlHost::runGame(const std::function<int()>& program) {
  wakeEvent_ = SDL_RegisterEvents(1);
  threaded_ = true;
  quit_.store(false);
  std::atomic<bool> done{false};
  int result = 0;
  std::exception_ptr failure;
  std::thread game([&] {
    try {
      result = program();
    } catch (const ProgramExit& exit) {
      result = exit.status;
    } catch (...) {
      failure = std::current_exception();
    }
    done.store(true, std::memory_order_release);
    wakeWindow();
  });
  while (!done.load(std::memory_order_acquire)) {
    // Woken by the window's events, a picture handed over, the program's
    // end, or a picture coming due; else every 10 ms.
    int timeout = 10;
    bool waiting = windowRedraw_;
    {
      const std::lock_guard<std::mutex> lock(pictureMutex_);
      waiting = waiting || handedNew_;
    }
    if (waiting) {
      const Time due = lastDisplay_ + kFrameTime - now();
      timeout = static_cast<int>(
          std::clamp<Time>((due * 1000 + kTimeUnitsPerSecond - 1) / kTimeUnitsPerSecond, 0, 10));
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout) != 0) {
      bool quit = false;
      const std::lock_guard<std::mutex> lock(inputMutex_);
      do {
        handleEvent(e, quit);
      } while (SDL_PollEvent(&e) != 0);
      if (quit) quit_.store(true, std::memory_order_release);
    }
    if (hungUp != 0) quit_.store(true, std::memory_order_release);
    showHandedOver();
  }
  game.join();
  threaded_ = false;
  if (failure) std::rethrow_exception(failure);
  return result;
}

void SdlHost::printLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void SdlHost::reportError(std::string_view line) {
  const std::string shown = text::printable(line);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace qv::pc
