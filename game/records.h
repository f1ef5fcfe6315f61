// The records: the ten best laps of every track, kept in records.tsv in the
// store folder across races. A track is known by a hash of its level file's
// contents, so a track renamed or copied keeps its records and a track
// changed by one tile starts afresh.
//
// records.tsv: a heading line, then one line per lap, fields by tabs:
//   track     the level's hash, 16 hex digits
//   seconds   the lap time as the race screen showed it, in whole seconds
//   date      when the race ended, "YYYY-MM-DD HH:MM:SS" local time
//   lap       the lap's number in its race
//   replay    the replay file that holds the race (its name in replays/)
//   level     the level file's name as the player gave it
//   frames    the lap time in race frames (kRaceFramesPerSecond a second),
//             which ranks the laps
// A line that does not read so is left out. A line of six fields, as the
// first records files wrote them, reads with its seconds as frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::game {

inline constexpr std::size_t kRecordsPerTrack = 10;
inline constexpr std::string_view kRecordsHeading =
    "track\tseconds\tdate\tlap\treplay\tlevel\tframes";
// The engine's pace: a race frame is 4 note-timer steps of 2048 / 1193182 s,
// about 1/145.65 s.
inline constexpr std::uint32_t kRaceFrameTicks = 4 * 2048;
inline constexpr std::uint32_t kRaceFrameTickHz = 1193182;

struct LapRecord {
  std::uint64_t track = 0;
  std::uint16_t seconds = 0;
  std::string date;
  std::uint16_t lap = 0;
  std::string replay;
  std::string level;
  std::uint32_t frames = 0;
};

// Race frames for whole seconds (an old records line's lap): the fewest that
// last them, so that the time shows as those seconds and no hundredths.
std::uint32_t framesOfSeconds(std::uint16_t seconds);

// The hash of a level file's contents that names its track.
std::uint64_t trackHash(std::span<const std::uint8_t> level);
std::string trackKey(std::uint64_t track);  // 16 hex digits

// The rows of records.tsv, as they stand in the text.
std::vector<LapRecord> parseRecords(std::string_view text);
std::string formatRecords(std::span<const LapRecord> records);

// Adds the laps of one race: each track's rows fastest first (by frames), a
// lap as fast as one already there after it, and only the ten best of each
// track kept.
void addLaps(std::vector<LapRecord>& records, std::span<const LapRecord> laps);

// The place (1..10) a lap would take among `records` of its track, 0 when it
// would not get in.
std::size_t placeAmong(std::span<const LapRecord> records, const LapRecord& lap);

// The rows of one track, fastest first.
std::vector<LapRecord> trackRecords(std::span<const LapRecord> records, std::uint64_t track);

// The table `--records` prints: every track's laps, or those of one track,
// with a line saying so when there are none. A track is named by its level
// file's name where a lap knows it, with its key beside.
std::string recordsTable(std::span<const LapRecord> records, const std::uint64_t* track);

// A lap time in race frames as minutes, seconds and hundredths, "01:05.37"
// (minutes in two digits or more); the hundredths are whole ones, cut off.
std::string lapTimeText(std::uint32_t frames);

}  // namespace qv::game
