// The SDL2 host: our PC in a window, the one players use.
//
//  - The window "Quarvel 2002" shows the 320 x 200 screen at the 4:3 shape of a
//    VGA monitor, as large as the window allows, with black bars: the picture is
//    first enlarged by the largest whole factor that fits (sharp pixels), then
//    smoothly to the final size. The options choose instead only whole
//    multiples at the 4:3 shape, or a picture that fills the window, and a
//    start in fullscreen. Resizable; Alt+Enter toggles fullscreen.
//  - Closing the window ends the program from any screen: the next call that
//    looks at the window's events (takeKey, readKeyboardPort, waitRetrace,
//    note, present, paceFrame) throws ProgramExit{0}.
//  - Keys reach the keyboard port as set-1 make and break codes and the 15-key
//    typed-key buffer as the characters the keyboard layout gives (code page
//    437 bytes), Esc 27, Enter 13, Backspace 8, Tab 9, and 0 plus the set-1 code
//    for keys without a character. Held keys repeat both. The codes wait in
//    arrival order and each read of the port takes the next one, so a key
//    released within one race frame is still seen released; with none waiting
//    the port keeps the last code, as the PC's does.
//  - A key bound to an action by the options stands for the action's usual key:
//    its set-1 codes and what it types ("S" for the sound key). Gamepads, plugged
//    in at any time, steer with the left stick or the d-pad; A or the right
//    trigger is the up arrow, B or the left trigger the down arrow, X Space,
//    Y "S", Start Enter and Back Esc.
//  - F12 and Print Screen save the screen as shot0001.bmp, shot0002.bmp, ... in
//    the working folder; the game does not see them. A shot that cannot be
//    written is reported in one line on stderr.
//  - Time is the monotonic clock: the retrace at 70 Hz, the note timer and the
//    clock event as on the PC; waits sleep to absolute deadlines. The speaker's
//    notes are played as square waves 2 ms behind the note timer, following
//    the audio device's own rate, in blocks of 256 samples (silently, after one
//    warning line, when there is no audio device). Every call and every wait
//    tells the wave how far the game has queued its notes, so that a game
//    late with a note leaves the tone going on rather than a silence.
//  - The game runs the program through runGame: the program on a thread of its
//    own, the window's events and pictures on the thread that opened it, so
//    that showing a picture (which a software renderer can take milliseconds
//    over) never holds up a note or a frame. Called directly, without runGame
//    (as the tests do), every call looks at the events itself and pictures
//    are shown in the waits that have room for them.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "pc/clock_schedule.h"
#include "pc/frame_pacer.h"
#include "pc/host_options.h"
#include "pc/host_time.h"
#include "pc/key_buffer.h"
#include "pc/note_queue.h"
#include "pc/pc.h"
#include "pc/port_queue.h"
#include "pc/speaker_wave.h"

namespace qv::pc {

class SdlHost : public Machine {
 public:
  // Opens the window and the audio device, which plays silence until the
  // first note (the first arming of the clock, or else the first note, waits
  // up to 3 s from the opening for the device to be playing); throws
  // std::runtime_error when SDL or the window cannot be started, or when there
  // is no display and SDL_VIDEODRIVER does not ask for SDL's windowless
  // drivers. A missing audio system or device only silences the speaker, with
  // one line on stderr.
  explicit SdlHost(const HostOptions& options = {});
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Runs the program on a thread of its own while this thread, the one that
  // opened the window, looks after the window: it takes the window's events
  // as they come and shows the pictures the program hands over (each call
  // that shows a picture only copies it), so that drawing the window never
  // holds up the program, its notes or its frames. The program makes all of
  // its calls on its own thread; closing the window ends it at its next call
  // (or wait) with ProgramExit{0}. Returns what the program returns, or the
  // status it ended with; anything else it throws is thrown here.
  int runGame(const std::function<int()>& program);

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
  // folder; the path written, or empty when nothing is shown or writing failed
  // (reported on stderr).
  std::filesystem::path saveScreenshot();
  SDL_Window* window() const { return window_; }
  // How many times the window has been drawn.
  std::int64_t windowDraws() const { return draws_.load(std::memory_order_relaxed); }
  // True when the audio device is open.
  bool hasAudio() const { return audio_ != 0; }
  // The gamepads open now.
  int padCount() const;

  // Where the picture goes in a window of w x h pixels and the whole factor by
  // which the 320 x 200 screen is first enlarged (at least 1). Sharp: the
  // largest 4:3 box, centred; Integer: the largest 4:3 box of 320k x 240k;
  // Stretch: the whole window.
  struct Layout {
    SDL_Rect box;
    int scale;
  };
  static Layout layoutFor(int w, int h, ScaleMode mode = ScaleMode::Sharp);

  // The SDL scancode of a host key the options name.
  static SDL_Scancode scancodeOf(HostKey key);
  // The set-1 make code of an SDL scancode; 0 for keys the PC keyboard lacks.
  static std::uint8_t setOneCode(SDL_Scancode scancode);

  // Sleeps until host time t on the monotonic clock (an absolute deadline),
  // looking at the window's events now and then.
  void sleepUntil(Time t);

 private:
  // A gamepad: its state as its events left it.
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> buttons{};
    std::array<Sint16, SDL_CONTROLLER_AXIS_MAX> axes{};
  };
  static constexpr int kMaxPads = 8;
  // What the pads can do, in the order of padHeld_.
  enum class PadAction { SteerLeft, SteerRight, Accelerate, Brake, Handbrake, Sound, Start, Back };
  static constexpr int kPadActions = 8;

  void enter();  // every call: looks at the events, shows a frame still due
  void pumpEvents();
  // What an event does; a request to quit sets `quit`.
  void handleEvent(const SDL_Event& e, bool& quit);
  // The window must be drawn again (`upload`: and the picture uploaded again).
  void needRedraw(bool upload);
  void openWindow();
  void openAudio();
  void openAudioDevice();
  void awaitAudio();
  void handleKey(const SDL_KeyboardEvent& key);
  void handleText(const char* utf8);
  void handlePad(const SDL_Event& e);
  void padsChanged();
  // A press or release of the PC key `key`: its code on the port and, on a
  // press, `typed` in the buffer.
  void pressKey(Key key, bool down, KeyText typed);
  void toggleFullscreen();
  // Shows the attached screen when it changed or the window needs it; with
  // `force` even when the last show was only a moment ago.
  void show(bool force);
  // Shows a changed picture now or in the next wait that has room for it.
  void showSoon();
  bool screenChanged() const;
  // The picture (layer 0's pixels, then its palette) into the 320 x 200
  // texture.
  void upload(const std::uint8_t* picture);
  void render();
  // With runGame: the program's side copies a changed screen for the window's
  // side, which shows the newest one, at most once a display frame; true when
  // the screen had changed.
  bool handOver();
  void wakeWindow();
  void showHandedOver();
  // The picture a screenshot saves: the attached screen, or with runGame the
  // one the window shows; nullptr when there is none.
  const std::uint8_t* shotPicture(std::vector<std::uint8_t>& copy) const;
  static void audioCallback(void* self, Uint8* stream, int len);

  HostOptions options_;
  std::chrono::steady_clock::time_point epoch_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // 320 x 200, nearest
  SDL_Texture* scaled_ = nullptr;   // 320k x 200k, drawn smoothly to the window
  int scale_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  bool audioAwaited_ = false;  // the first note waited for the device
  Time audioOpened_ = 0;
  std::unique_ptr<SpeakerWave> sound_;  // only with an audio device

  KeyBuffer keys_;
  PortQueue ports_;
  // A key bound to an action went down: the text its layout gives is not typed.
  bool dropText_ = false;

  std::array<Pad, kMaxPads> pads_{};
  std::array<bool, kPadActions> padHeld_{};

  NoteQueue queue_;
  ClockSchedule clock_;
  FramePacer pacer_;

  // The retrace: the frame of the pulse the last wait found and when it found
  // it, the calls made since then and whether the screen changed since then.
  std::int64_t calls_ = 0;
  std::int64_t pulseFrame_ = -1;
  Time pulseSeen_ = 0;
  std::int64_t pulseCalls_ = 0;
  bool drawnSincePulse_ = false;

  std::vector<std::uint8_t> shown_;  // pixels and palette last shown
  bool pending_ = false;             // a changed screen not yet shown
  bool redraw_ = false;              // the window needs drawing again
  Time lastShow_ = 0;
  Time showCost_ = 0;                      // about how long a show takes
  Time lastSleep_ = -kTimeUnitsPerSecond;  // when a wait last slept
  Time lastPump_ = -kTimeUnitsPerSecond;   // when the system's events were last fetched

  // runGame: the program on a thread of its own.
  bool threaded_ = false;
  std::atomic<bool> quit_{false};  // the window asked the program to end
  Uint32 wakeEvent_ = 0;           // the program handed a picture over, or ended
  // The typed-key buffer and the port's codes, written by the window's side.
  std::mutex inputMutex_;
  // The picture handed over and not yet taken by the window's side.
  std::mutex pictureMutex_;
  std::vector<std::uint8_t> handed_;
  bool handedNew_ = false;
  // The window's side: the picture it shows, when it last showed one, and
  // whether the window needs drawing again (and the picture uploading again).
  std::vector<std::uint8_t> displayed_;
  bool displayedAny_ = false;
  Time lastDisplay_ = -kTimeUnitsPerSecond;
  bool windowRedraw_ = false;
  bool windowUpload_ = false;
  std::atomic<std::int64_t> draws_{0};
};

}  // namespace qv::pc
