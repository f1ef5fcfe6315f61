// The game program from start to end: kit start-up, the legal screen, the
// title screen, the wave dissolve, the race set-up (game/setup.h) and the
// race loop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "game/race.h"
#include "game/setup.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "rules/version.h"

namespace qv::game {

inline constexpr std::string_view kVersionText = rules::kGameVersion;
inline constexpr std::string_view kPressKeyText = "Drücke eine Taste";  // UTF-8
// Passes of the legal screen (count 0 .. 4000 inclusive).
inline constexpr int kLegalPasses = 4001;

// Runs the whole program on this kit and machine and returns its exit status:
// 0 after Esc on the title screen or in the race and after a wreck; 1 when the
// kit does not start (its error text printed as one line), when an image does
// not load (no message) or when the level file cannot be read (reported).
// The kit is shut down and the screen detached when it returns.
int runGame(kit::Kit& kit, pc::Machine& pc, const GameOptions& options = {});
// The same on a race state the caller owns and may watch (tests, drivers).
int runGame(kit::Kit& kit, pc::Machine& pc, Race& race, const GameOptions& options = {});

// After the program's end: shows `lines` on a screen of their own (wrapped
// to its width, white on black, the press-a-key text below) until a key is
// pressed, the window closes or kReportScreenFrames display frames have
// passed; the kit is shut down again after it.
inline constexpr int kReportScreenFrames = 15 * 70;
void showReportScreen(kit::Kit& kit, pc::Machine& pc, Race& race, const GameOptions& options,
                      std::span<const std::string> lines);

// The phases, in the order runGame calls them. Each may end the program by
// throwing pc::ProgramExit.
void startUp(Game& g);          // kit start, graphics mode, screen attached
void showLegalScreen(Game& g);  // dat\legal.dat, 4001 passes, keys discarded
void showTitleScreen(Game& g);  // dat\title.dat, blinking text until a key
void waveDissolve(Game& g);     // 256 steps of wavy rows and a fade to black
[[noreturn]] void raceLoop(Game& g);
// One pass of the race loop: the clock events that fell due, the six stages
// in frame order, then the host's pacing.
void raceFrame(Game& g);

}  // namespace qv::game
