// Our PC: the machine the game talks to. The keyboard data port and the typed-key
// buffer, the vertical retrace, the speaker's note queue, the periodic
// one-second clock event, the screen, files by DOS relative path, the terminal
// and the end of the program.
//
// Two hosts implement it: the SDL2 host players use (pc/sdl_host.h) and the
// deterministic virtual host for tests (pc/virtual_host.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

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
  static KeyText extended(std::uint8_t code) {
    return KeyText{2, {0, static_cast<char>(code)}};
  }
};

inline constexpr char kEsc = 27;

// Thrown to end the program with an exit status; the program's main catches it.
struct ProgramExit {
  int status;
};

// The note timer: the system timer's input clock divided by 2048, 32 steps per
// clock tick of 1193182 / 65536 Hz.
inline constexpr double kTimerInputHz = 1193182.0;
inline constexpr double kNoteStepHz = kTimerInputHz / 2048.0;
inline constexpr double kClockTickHz = kTimerInputHz / 65536.0;
// A duration of d clock ticks lasts n = round(22 d) steps plus floor(n / 2).
int noteSteps(double durationTicks);

// What the host shows: the 320 x 200 layer 0 and the 768-byte palette
// (components 0..63). Both pointers stay valid while attached.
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
  // machine's working folder. nullptr when there is no such file.
  virtual std::FILE* openFile(std::string_view dosPath, const char* mode = "rb");
  // Lines on the terminal: out for what the program prints, error for reports.
  virtual void printLine(std::string_view line) = 0;
  virtual void reportError(std::string_view line) = 0;

  void attachScreen(Screen screen) { screen_ = screen; }
  const Screen& screen() const { return screen_; }
  void setWorkingFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  const std::filesystem::path& workingFolder() const { return folder_; }

  // Ends the program with the given exit status (throws ProgramExit).
  [[noreturn]] void endProgram(int status) { throw ProgramExit{status}; }

 private:
  Screen screen_;
  std::filesystem::path folder_ = ".";
};

// Resolves a DOS relative path below `folder`, matching each name
// case-insensitively; empty when a component does not exist. Refuses absolute
// paths and ".." components.
std::filesystem::path resolveDosPath(const std::filesystem::path& folder, std::string_view dosPath);

}  // namespace qv::pc
