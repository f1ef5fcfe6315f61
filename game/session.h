// What the program keeps of its races: every race is recorded and its replay
// written to the store folder's replays/, its laps go into the records, a
// replay plays again with --play, --records prints the best laps, and --ghost
// races the player against the best lap on the track.
//
// The store folder is $XDG_DATA_HOME/quarvel2002 (without XDG_DATA_HOME:
// ~/.local/share/quarvel2002):
//   replays/2026-12-24_02-15-30.qvr   one replay per race, named by its end:
//                                     every replay a record names, and the
//                                     newest others up to a number (50)
//   records.tsv                       the ten best laps of every track
//   records.lock                      taken while a game writes the records
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/flow.h"
#include "game/records.h"
#include "game/replay.h"

namespace qv::game {

// The store folder from XDG_DATA_HOME, else HOME; empty when neither names an
// absolute folder.
std::filesystem::path storeFolder();
std::filesystem::path replaysFolder(const std::filesystem::path& store);
std::filesystem::path recordsFile(const std::filesystem::path& store);
std::filesystem::path recordsLockFile(const std::filesystem::path& store);

// Replays no record names that are kept besides those a record names.
inline constexpr int kDefaultReplaysKept = 50;

// Writes `bytes` to `path` so that the file appears whole or not at all: a
// fresh file in the same folder, flushed to the disk, then given its name.
// With `replace` false an existing file of that name is kept and the call
// fails. Returns what went wrong, or "".
std::string writeFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           bool replace);

// The records in the store (none when there is no file).
std::vector<LapRecord> loadRecords(const std::filesystem::path& store);

// The race's end as the records and the replay's name give it.
struct RaceEnd {
  std::string date;      // "2026-12-24 02:15:30", local time
  std::string fileName;  // "2026-12-24_02-15-30.qvr"
};
RaceEnd raceEndNow();

// Keeps a race that was recorded, under the records lock: writes its replay
// to the store's replays/ (under the end's name, with "-2", "-3", ... when
// taken), merges its laps into the records as they are on the disk then
// (with the laps of kept replays that should be there and are not), and
// removes the replays no record names beyond the newest `replaysKept`.
struct RaceKept {
  // The lines to report: failures, the note that the race outlasted the
  // recording's reserve, and each lap that would enter the records but was
  // not written (its time, its place and whether its replay holds it).
  std::vector<std::string> reports;
  bool recordLost = false;  // such a lap is among the reports
};
RaceKept keepRace(const std::filesystem::path& store, const Replay& replay,
                  std::string_view levelName, const RaceEnd& end,
                  int replaysKept = kDefaultReplaysKept);

// Writes into the records the laps of kept replays that should be there and
// are not (a race whose records could not be written); the lines to report.
std::vector<std::string> catchUpRecords(const std::filesystem::path& store);

// Runs the game as runGame does, recording the race, and keeps it in `store`
// (empty: the race is recorded but not kept), first catching up the records
// a race before could not write. With `ghost`, the best lap kept on the
// level's track is raced as the ghost. A lap that would enter the records but
// cannot be written is reported and said on the screen after the race. The
// exit status.
int runRecordedGame(kit::Kit& kit, pc::Machine& pc, Race& race, GameOptions options,
                    const std::filesystem::path& store, std::string_view programVersion, bool ghost,
                    int replaysKept = kDefaultReplaysKept);

// Reads a replay to play: "" when it can be played, else the one line that
// says why not ("qvrl2002: FILE: truncated replay").
std::string loadReplayToPlay(const std::filesystem::path& file, Replay& replay);
// Plays the replay: the race set-up on its level, then its frames. The exit status.
int playReplay(kit::Kit& kit, pc::Machine& pc, Race& race, const Replay& replay,
               GameOptions options);

// What --records prints: the records of the level file's track, or of every
// track when `level` is empty. `error` says why nothing could be printed.
std::string recordsReport(const std::filesystem::path& store, const std::filesystem::path& level,
                          std::string& error);

}  // namespace qv::game
