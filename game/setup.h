// Race set-up, below the program's flow: what a player chose about the game
// (GameOptions), the game's data files and their opening, and the set-up of
// the race state in its one order (prepareRace), which the race, the ghost's
// race and the documentation's picture all go through.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "game/race.h"

namespace qv::game {

struct Ghost;        // game/ghost.h
struct TrackResult;  // game/track.h

// The data files, by their DOS paths in the data folder.
inline constexpr std::string_view kLegalFile = "dat\\legal.dat";
inline constexpr std::string_view kTitleFile = "dat\\title.dat";
inline constexpr std::string_view kSheetFile = "dat\\qvrl2002.dat";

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

// Opens one of the game's data files by its DOS path ("dat\\title.dat") in
// the data folder: the machine's working folder unless the options name one.
// nullptr when there is no such file.
std::FILE* openDataFile(const Game& g, std::string_view dosPath);

// The program's check of the three pictures in `folder` before it opens its
// window: each must exist and load as the game loads it. Returns the report of
// the first that does not, "qvrl2002: dat/legal.dat: <reason> (in <folder>)",
// or an empty text.
std::string checkDataFiles(const std::filesystem::path& folder);

// Loads a data file's picture onto layer 2 with its colours into the palette.
// A load that fails ends the program without a message, but with a failing
// status: the player sees the text screen return, a caller sees the failure.
void loadImageOrEnd(Game& g, std::string_view dosPath);

// The race set-up phase: the Esc test, the game sheet and its tile pictures,
// the track and the race state, the lap clock armed.
void setUpRace(Game& g);

// The race state's set-up, in its one order: the car's speed and place in its
// cell (placeCarAtSetUp), then the track, read by `readTrack` (reading may move
// the view to a map edge), then, when that succeeded, everything else
// (startRaceState) with the engine sound on or off. Returns what the reading
// gave.
TrackResult prepareRace(Race& r, bool soundOn, const std::function<TrackResult()>& readTrack);
// The same with the track read from a level file's contents.
TrackResult prepareRace(Race& r, std::span<const std::uint8_t> level, bool soundOn);
void placeCarAtSetUp(Race& r);
void startRaceState(Race& r, bool soundOn);

}  // namespace qv::game
