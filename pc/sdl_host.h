// The SDL2 host: our PC in a window, the one players use.
//
//  - The window "Quarvel 2002" shows the 320 x 200 screen at the 4:3 shape of a
//    VGA monitor, as large as the window allows, with black bars: the picture is
//    first enlarged by the largest whole factor that fits (sharp pixels), then
//    smoothly to the final size. Resizable; Alt+Enter toggles fullscreen.
//  - Closing the window ends the program from any screen: the next call that
//    looks at the window's events (takeKey, readKeyboardPort, waitRetrace,
//    note, present, paceFrame) throws ProgramExit{0}.
//  - Keys reach the keyboard port as set-1 make and break codes and the 15-key
//    typed-key buffer as the characters the keyboard layout gives (code page
//    437 bytes), Esc 27, Enter 13, Backspace 8, Tab 9, and 0 plus the set-1 code
//    for keys without a character. Held keys repeat both.
//  - F12 and Print Screen save the screen as shot0001.bmp, shot0002.bmp, ... in
//    the working folder; the game does not see them.
//  - Time is the monotonic clock: the retrace at 70 Hz, the note timer and the
//    clock event as on the PC. The speaker's notes are played as square waves
//    a little behind the note timer (silently when there is no audio device).
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "pc/host_options.h"
#include "pc/pc.h"

namespace qv::pc {

class SdlHost : public Machine {
 public:
  // Opens the window and the audio device; throws std::runtime_error when SDL
  // or the window cannot be started (a missing audio device only silences it).
  explicit SdlHost(const HostOptions& options = {});
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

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

  // Host time since the host started.
  Time now() const;
  // Saves what the screen shows as the next free shotNNNN.bmp in the working
  // folder; the path written, or empty when nothing is shown or writing failed.
  std::filesystem::path saveScreenshot();
  SDL_Window* window() const { return window_; }
  bool hasAudio() const { return audio_ != 0; }

  // Where the picture goes in a window of w x h pixels: the largest 4:3 box,
  // centred, and the whole factor by which the 320 x 200 screen is first
  // enlarged (at least 1).
  struct Layout {
    SDL_Rect box;
    int scale;
  };
  static Layout layoutFor(int w, int h);

  // The set-1 make code of an SDL scancode; 0 for keys the PC keyboard lacks.
  static std::uint8_t setOneCode(SDL_Scancode scancode);

 private:
  void enter();  // every call: looks at the events, shows a frame still due
  void pumpEvents();
  void handleKey(const SDL_KeyboardEvent& key);
  void handleText(const char* utf8);
  void sleepUntil(Time t);
  // Shows the attached screen when it changed or the window needs it; with
  // `force` even when the last show was only a moment ago.
  void show(bool force);
  bool screenChanged() const;
  void render();
  static void audioCallback(void* self, Uint8* stream, int len);

  HostOptions options_;
  std::chrono::steady_clock::time_point epoch_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // 320 x 200, nearest
  SDL_Texture* scaled_ = nullptr;   // 320k x 200k, drawn smoothly to the window
  int scale_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  std::unique_ptr<SpeakerWave> sound_;  // only with an audio device

  KeyBuffer keys_;
  std::uint8_t port_ = 0;
  NoteQueue queue_;
  ClockSchedule clock_;
  bool noteThisFrame_ = false;
  Time frameMark_ = 0;

  // The retrace: the frame of the pulse the last wait found, the calls made
  // since then and whether the screen changed since then.
  std::int64_t calls_ = 0;
  std::int64_t pulseFrame_ = -1;
  std::int64_t pulseCalls_ = 0;
  bool drawnSincePulse_ = false;

  std::vector<std::uint8_t> shown_;  // pixels and palette last shown
  bool pending_ = false;             // a changed screen not yet shown
  bool redraw_ = false;              // the window needs drawing again
  Time lastShow_ = 0;
  Time lastPump_ = 0;
};

}  // namespace qv::pc
