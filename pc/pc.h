// Our PC as the game sees it: the machine it talks to (the keyboard data port
// and the typed-key buffer, the vertical retrace, the speaker's notes, the
// periodic one-second clock event, the screen, files by DOS relative path, the
// terminal and the end of the program) and the keys' codes and texts.
//
// Hosts implement it: the SDL2 host players use (pc/sdl_host.h) and the
// deterministic virtual host for tests (pc/virtual_host.h). What every host
// needs behind the seam has its own file: host time (host_time.h), the
// typed-key buffer (key_buffer.h), the note queue (note_queue.h), the
// speaker's wave (speaker_wave.h), the clock event (clock_schedule.h) and the
// race frame's pace (frame_pacer.h); a machine put in front of another is a
// MachineDecorator (machine_decorator.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "picture/layer.h"

namespace qv::pc {

// A key taken from the typed-key buffer: empty, one character, or two
// characters (0 and the set-1 code) for a key without a character.
struct KeyText {
  std::uint8_t size = 0;
  char ch[2] = {0, 0};

  bool empty() const { return size == 0; }
  // True when the key is the single character c.
  bool is(char c) const { return size == 1 && ch[0] == c; }
  std::string_view view() const { return {ch, size}; }
  static KeyText of(char c) { return KeyText{1, {c, 0}}; }
  static KeyText extended(std::uint8_t code) { return KeyText{2, {0, static_cast<char>(code)}}; }
};

inline constexpr char kEsc = 27;

// Thrown to end the program with an exit status; the program's main catches it.
struct ProgramExit {
  int status;
};

// Set-1 make codes of the keys (the release code is the make code + 128).
// Extended keys (arrows, Home, ...) share the base code of their keypad twin.
// clang-format off
enum class Key : std::uint8_t {
  Esc = 1, D1 = 2, D2, D3, D4, D5, D6, D7, D8, D9, D0, Minus, Equals, Backspace, Tab,
  Q = 16, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket, Enter, Ctrl,
  A = 30, S, D, F, G, H, J, K, L, Semicolon, Apostrophe, Grave, LeftShift, Backslash,
  Z = 44, X, C, V, B, N, M, Comma, Period, Slash, RightShift, KeypadStar, Alt, Space, CapsLock,
  F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10, NumLock, ScrollLock,
  Home = 71, Up = 72, PageUp = 73, KeypadMinus = 74, Left = 75, Keypad5 = 76, Right = 77,
  KeypadPlus = 78, End = 79, Down = 80, PageDown = 81, Insert = 82, Delete = 83,
  NonUsBackslash = 86, F11 = 87, F12 = 88, LeftWindows = 91, RightWindows = 92, Menu = 93,
};
// clang-format on
inline constexpr std::uint8_t makeCode(Key k) {
  return static_cast<std::uint8_t>(k);
}
inline constexpr std::uint8_t breakCode(Key k) {
  return static_cast<std::uint8_t>(makeCode(k) | 0x80);
}
// What a key types into the buffer on a US layout: its character (with shift
// for Shift or Caps Lock on letters), 27 for Esc, 13 Enter, 8 Backspace, 9 Tab,
// 0 and its code for keys without a character, nothing for Shift, Ctrl, Alt
// and the lock keys.
KeyText keyText(Key key, bool shift = false);
// The key whose unshifted or shifted character is c on a US layout.
std::optional<Key> keyOfChar(char c);

// What the host shows: layer 0 (kLayerSize bytes) and the palette
// (kPaletteBytes, components 0..63). Both pointers stay valid while attached.
struct Screen {
  const std::uint8_t* pixels = nullptr;
  const std::uint8_t* palette = nullptr;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Takes one key from the typed-key buffer without waiting.
  virtual KeyText takeKey() = 0;
  // The last set-1 scan code the keyboard sent (release = make + 128).
  virtual std::uint8_t readKeyboardPort() = 0;
  // Waits until a vertical retrace (70 Hz) is under way; returns at once while
  // one is. Shows the screen.
  virtual void waitRetrace() = 0;
  // Starts a speaker note: first waits while (notes waiting | steps left of the
  // note playing) >= 2, then queues the note and returns.
  virtual void note(int frequencyHz, double durationTicks) = 0;
  // The periodic one-second clock event: armed, it falls due every 18 clock
  // ticks. The game asks at fixed points how many events fell due since it
  // last asked, and runs its handler that often.
  virtual void armClock() = 0;
  virtual void disarmClock() = 0;
  virtual int takeClockEvents() = 0;
  // Shows the attached screen now (after a copy to layer 0 or a palette change).
  virtual void present() = 0;
  // Called once at the end of every race frame: holds the race loop to one
  // frame per engine note (4 note-timer steps) when no note paced it.
  virtual void paceFrame() = 0;
  // Opens a file by its DOS relative path ("dat\\level1.lvl"): backslashes
  // separate folders, names match case-insensitively, relative to the
  // machine's working folder. nullptr when there is no such file (a folder is
  // no file). With a writing mode ("wb", "a") a file that does not exist yet
  // is created under the name given, in a folder that must exist.
  virtual std::FILE* openFile(std::string_view dosPath, const char* mode = "rb");
  // Lines on the terminal: out for what the program prints, error for reports.
  virtual void printLine(std::string_view line) = 0;
  virtual void reportError(std::string_view line) = 0;

  // The host reads the attached screen whenever it shows it: detach it (an
  // empty Screen) before the memory goes away. A machine put in front of
  // another passes both on to it.
  virtual void attachScreen(Screen screen) { screen_ = screen; }
  const Screen& screen() const { return screen_; }
  virtual void setWorkingFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  const std::filesystem::path& workingFolder() const { return folder_; }

  // Ends the program with the given exit status (throws ProgramExit).
  [[noreturn]] void endProgram(int status) { throw ProgramExit{status}; }

 private:
  Screen screen_;
  std::filesystem::path folder_ = ".";
};

// Resolves a DOS relative path below `folder`, matching each name
// case-insensitively (an entry of the exact name first, else the first in name
// order that differs only in case); empty when a component does not exist.
// Refuses absolute paths, drive letters and ".." components.
std::filesystem::path resolveDosPath(const std::filesystem::path& folder, std::string_view dosPath);

}  // namespace qv::pc
