// The game program's command line: qvrl2002 [OPTIONS] [LEVEL]. Parsed without
// a window, so that it can be checked (and extended) on its own: each option is
// added in parseCommandLine, and its value lands in Options.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/flow.h"
#include "game/session.h"
#include "pc/host_options.h"

namespace qv::game {

// The game's version as the title screen shows it, and this edition's own.
std::string_view editionVersion();
// "qvrl2002 V0.65a (edition X.Y.Z)"
std::string versionLine();

// Everything a player can choose: the game's options, the host's, and whether
// to write them to the settings file.
struct Options {
  GameOptions game;
  pc::HostOptions host;
  bool saveSettings = false;
  // --play FILE: play that replay instead of a race.
  std::filesystem::path play;
  // --records [LEVEL]: print the best laps (of LEVEL's track, else of every
  // track) and end.
  bool records = false;
  std::filesystem::path recordsLevel;
  // --ghost, or ghost = on in the settings: race the best lap kept on the track.
  bool ghost = false;
  // Replays kept besides those a record names (the newest ones).
  int replaysKept = kDefaultReplaysKept;
  // --no-records: keep no replay and no record of the race (the editor's test
  // drive); there is no ghost either.
  bool noRecords = false;
  // --track NAME: race the shipped track dat/tracks/NAME.lvl of the data folder.
  std::string track;
  // --screenshot-folder-default DIR: the screenshot folder when neither the
  // settings nor --screenshot-folder name one (the desktop entry's: pictures).
  std::filesystem::path shotFolderDefault;
};

// When the command line ends the program at once: the status and the text for
// standard output (status 0: help, version) or for standard error (status 2:
// one line naming the fault, with "try --help").
struct CommandLineExit {
  int status = 0;
  std::string text;
};

// Parses the arguments after the program's name into `options`, which may
// already hold the settings file's values: an option given here overrides
// them, one not given leaves them alone. Returns an exit when the program
// should end at once.
std::optional<CommandLineExit> parseCommandLine(std::span<const char* const> args,
                                                Options& options);

// The folder that holds dat\: the one the player named, else the current
// folder when it holds dat/, else `installed` (the data folder of an
// installation) when it does, else the folder of the program itself.
std::filesystem::path findDataFolder(const std::filesystem::path& named,
                                     const std::filesystem::path& current,
                                     const std::filesystem::path& installed,
                                     const std::filesystem::path& programFolder);

// The level file a player named (LEVEL, --level) on this computer: a path as
// given, from `current` (the folder the game was started in), else from the
// data folder; a bare name without a folder ("forest", "forest.lvl") found
// neither way is the shipped track of that name, dat/tracks/NAME.lvl in the
// data folder. Empty when none of them is a file.
std::filesystem::path findLevelFile(const std::filesystem::path& named,
                                    const std::filesystem::path& current,
                                    const std::filesystem::path& data);
// The shipped track of that name in the data folder (a name as in "forest",
// or "forest.lvl"); empty when there is none.
std::filesystem::path findShippedTrack(std::string_view name, const std::filesystem::path& data);
// The names of the shipped tracks in the data folder, "circuit, desert, ...".
std::string shippedTrackNames(const std::filesystem::path& data);

}  // namespace qv::game
