// The web host: our PC in a browser page, built with emscripten.
//
//  - Time is the virtual host's (pc/virtual_host.h): every call advances the
//    machine's own clock exactly as it does in the tests, so a race in the
//    browser is frame for frame the one the virtual host runs. The clock is
//    gated by the wall clock: whenever the machine's clock is ahead of it, the
//    host shows the picture, plays the sound made so far and waits for the
//    browser's next animation frame (the program's waits are suspended there).
//    After a long stall (a hidden tab) the machine's clock is not hurried to
//    catch up: the wall clock is taken up from where the machine stands.
//  - With a test clock the wall clock is not looked at: the program runs to
//    the race frame the page names and waits there until the page names the
//    next (keys pressed meanwhile count from that frame on).
//  - Keys reach the keyboard port as set-1 make and break codes, queued in
//    arrival order (each read of the port takes the next), and the typed-key
//    buffer as the characters the layout gives (pc/web_keys.h). F12 and Print
//    Screen save a PNG of the picture, Alt+Enter toggles fullscreen; the game
//    sees neither. Gamepads (the Gamepad API's standard layout) work as on the
//    desktop: the left stick or the d-pad steers, A or the right trigger is the
//    up arrow, B or the left trigger the down arrow, X Space, Y "S", Start
//    Enter and Back Esc.
//  - The picture goes to the page's canvas, 320 x 200 shown at 4:3 with sharp
//    pixels; the speaker's notes are rendered as a square wave and handed to
//    the page's audio output, which browsers start with the first key.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "pc/pc.h"
#include "pc/port_queue.h"
#include "pc/speaker_wave.h"
#include "pc/virtual_host.h"

namespace qv::pc {

class WebHost : public VirtualHost {
 public:
  explicit WebHost(bool testClock, int volume = 100);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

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

  // A press or release of the PC key `key` from the browser: its code on the
  // port and, on a press, `typed` in the buffer.
  void pressKey(Key key, bool down, KeyText typed);
  // Looks at the gamepads and presses or releases what they changed.
  void pollPads();
  // Shows the picture last shown on the canvas now.
  void showPicture();
  // Called at every stop of the browser's animation frames and of the test
  // clock, for the page to read the game.
  void setYieldHook(std::function<void()> hook) { yieldHook_ = std::move(hook); }

 private:
  void gate();
  void yieldFrame();
  void renderSound();

  bool testClock_;
  int volume_;
  double originMs_ = 0;      // the wall clock's reading at host time 0
  Time wallSeen_ = 0;        // the wall clock when last read, in host time
  std::uint64_t drawn_ = 0;  // the frames shown when the canvas was last drawn
  std::array<std::uint8_t, 320 * 200 * 4> rgba_{};
  std::unique_ptr<SpeakerWave> wave_;
  std::array<std::int16_t, 8192> samples_{};

  PortQueue ports_;

  static constexpr int kPadActions = 8;
  std::array<bool, kPadActions> padHeld_{};
  std::function<void()> yieldHook_;
};

}  // namespace qv::pc
