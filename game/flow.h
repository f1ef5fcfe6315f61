// The game program from start to end: kit start-up, the legal screen, the
// title screen, the wave dissolve, the race set-up and the race loop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "game/race.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "rules/version.h"

namespace qv::game {

struct Ghost;  // game/ghost.h

inline constexpr std::string_view kLegalFile = "dat\\legal.dat";
inline constexpr std::string_view kTitleFile = "dat\\title.dat";
inline constexpr std::string_view kSheetFile = "dat\\qvrl2002.dat";
inline constexpr std::string_view kVersionText = rules::kGameVersion;
inline constexpr std::string_view kPressKeyText = "Drücke eine Taste";  // UTF-8
// Passes of the legal screen (count 0 .. 4000 inclusive).
inline constexpr int kLegalPasses = 4001;

// What a player can choose about the game itself. The defaults are the game as
// it has always been: dat\level1.lvl from the machine's working folder, the
// legal screen, the title and the dissolve, the engine sound on.
struct GameOptions {
  // The level file to race on, a path on this computer as the player gave it;
  // empty: dat\level1.lvl in the data folder.
  std::filesystem::path level;
  // Straight to the race set-up: no legal screen, no title, no dissolve.
  bool skipIntro = false;
  // The engine sound at the race's start; off is as if "S" had been pressed
  // (soundSwitch -1), and "S" switches it on.
  bool soundAtStart = true;
  // The folder that holds dat\; empty: the machine's working folder.
  std::filesystem::path dataFolder;
  // The level's contents to race on, read before the race instead of the
  // level file (a replay's level, or the file as it was read for the race's
  // replay); empty: the level file is read at race set-up.
  std::span<const std::uint8_t> levelContents;
  // The ghost car drawn behind the player's; nullptr: none, the race screen
  // as it always was.
  Ghost* ghost = nullptr;
};

// Runs the whole program on this kit and machine and returns its exit status:
// 0 after Esc on the title screen or in the race and after a wreck; 1 when the
// kit does not start (its error text printed as one line), when an image does
// not load (no message) or when the level file cannot be read (reported).
// The kit is shut down and the screen detached when it returns.
int runGame(kit::Kit& kit, pc::Machine& pc, const GameOptions& options = {});
// The same on a race state the caller owns and may watch (tests, drivers).
int runGame(kit::Kit& kit, pc::Machine& pc, Race& race, const GameOptions& options = {});

// Opens one of the game's data files by its DOS path ("dat\\title.dat") in
// the data folder: the machine's working folder unless the options name one.
// nullptr when there is no such file.
std::FILE* openDataFile(const Game& g, std::string_view dosPath);

// The program's check of the three pictures in `folder` before it opens its
// window: each must exist and load as the game loads it. Returns the report of
// the first that does not, "qvrl2002: dat/legal.dat: <reason> (in <folder>)",
// or an empty text.
std::string checkDataFiles(const std::filesystem::path& folder);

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
void setUpRace(Game& g);        // Esc test, game sheet, track, race state
[[noreturn]] void raceLoop(Game& g);
// Race set-up's values of the race state: the car's speed and place in its
// cell before the track is read (reading it may move the view to a map edge),
// and everything else once it is read.
void placeCarAtSetUp(Race& r);
void startRaceState(Race& r, bool soundOn);
// One pass of the race loop: the clock events that fell due, the six stages
// in frame order, then the host's pacing.
void raceFrame(Game& g);

}  // namespace qv::game
