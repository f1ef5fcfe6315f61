// Keeping races: the store folder, whole-file writes, the replay and records
// after a race, playing a replay and the records table.
#include "game/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "files/folders.h"
#include "files/whole_file.h"
#include "game/ghost.h"
#include "game/track.h"

namespace qv::game {
namespace {

// A regular file's bytes, when it has at most `limit` of them.
bool readSmallFile(const std::filesystem::path& path, std::size_t limit,
                   std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > limit) return false;
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.is_open() && !in.bad() && bytes.size() <= limit;
}

// The level file's bytes as the race set-up would read them.
bool readLevel(const Game& g, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = openLevelFile(g);
  if (file == nullptr) return false;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
  bytes.clear();
  std::uint8_t buffer[16384];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() > kMaxReplayLevelBytes) return false;
    if (n < sizeof buffer) return std::ferror(file) == 0;
  }
}

// The ghost of the best lap kept on the track, or a line saying why there is none.
std::string findGhost(const std::filesystem::path& store, std::uint64_t track, Ghost& ghost) {
  const std::vector<LapRecord> best = trackRecords(loadRecords(store), track);
  if (best.empty()) return "no ghost: no lap of this track is kept yet";
  const std::filesystem::path file = replaysFolder(store) / best.front().replay;
  Replay replay;
  const ReplayResult read = readReplayFile(file, replay);
  if (!read.ok()) return "no ghost: " + file.string() + ": " + replayFaultText(read);
  if (trackHash(replay.level) != track) {
    return "no ghost: " + file.string() + " holds another track";
  }
  std::vector<GhostFrame> lap = ghostLap(replay, best.front().lap);
  if (lap.empty()) {
    return "no ghost: " + file.string() + " does not hold lap " + std::to_string(best.front().lap);
  }
  ghost = makeGhost(std::move(lap));
  return {};
}

}  // namespace

std::filesystem::path storeFolder() {
  return files::xdgFolder(files::Xdg::Data);
}

std::filesystem::path replaysFolder(const std::filesystem::path& store) {
  return store / "replays";
}

std::filesystem::path recordsFile(const std::filesystem::path& store) {
  return store / "records.tsv";
}

std::string writeFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           bool replace) {
  files::WholeFile how;
  how.placing = replace ? files::Placing::Replace : files::Placing::Keep;
  how.tag = ".qvrl2002-";
  const files::WriteFault fault =
      files::writeWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, how);
  if (!fault) return {};
  return (fault.creating ? path.parent_path() : path).string() + ": " + std::strerror(fault.error);
}

std::vector<LapRecord> loadRecords(const std::filesystem::path& store) {
  std::vector<std::uint8_t> bytes;
  // Ten laps a track take a line each; a file beyond this is no records file of ours.
  if (!readSmallFile(recordsFile(store), 64u << 20, bytes)) return {};
  return parseRecords({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

RaceEnd raceEndNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  char name[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  std::strftime(name, sizeof name, "%Y-%m-%d_%H-%M-%S.qvr", &local);
  return {date, name};
}

std::vector<std::string> keepRace(const std::filesystem::path& store, const Replay& replay,
                                  std::string_view levelName, const RaceEnd& end) {
  std::vector<std::string> reports;
  if (!replay.complete) {
    reports.emplace_back(
        "qvrl2002: the race outlasted the replay's reserve of two hours: its replay holds the "
        "first two hours");
  }
  const std::filesystem::path folder = replaysFolder(store);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    reports.push_back("qvrl2002: replay not kept: " + folder.string() + ": " + ec.message());
    return reports;
  }
  const std::vector<std::uint8_t> bytes = encodeReplay(replay);
  const std::filesystem::path stem = std::filesystem::path(end.fileName).stem();
  std::string name = end.fileName;
  std::string fault;
  for (int n = 2;; ++n) {
    fault = writeFileWhole(folder / name, bytes, false);
    std::error_code exists;
    if (fault.empty() || n > 99 || !std::filesystem::exists(folder / name, exists)) break;
    name = stem.string() + "-" + std::to_string(n) + ".qvr";
  }
  if (!fault.empty()) {
    reports.push_back("qvrl2002: replay not kept: " + fault);
    return reports;
  }
  if (replay.lapTimes.empty()) return reports;

  const std::uint64_t track = trackHash(replay.level);
  std::vector<LapRecord> laps;
  for (std::size_t i = 0; i < replay.lapTimes.size(); ++i) {
    laps.push_back({track, replay.lapTimes[i], end.date, static_cast<std::uint16_t>(i + 1), name,
                    std::string(levelName)});
  }
  std::vector<LapRecord> records = loadRecords(store);
  addLaps(records, laps);
  const std::string text = formatRecords(records);
  fault = writeFileWhole(recordsFile(store),
                         {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, true);
  if (!fault.empty()) reports.push_back("qvrl2002: records not kept: " + fault);
  return reports;
}

int runRecordedGame(kit::Kit& kit, pc::Machine& pc, Race& race, GameOptions options,
                    const std::filesystem::path& store, std::string_view programVersion,
                    bool ghost) {
  // The level is read before the race, so that the replay holds the very
  // bytes the race was driven on; a level that cannot be read so is left to
  // the race set-up, which reports it as ever.
  std::vector<std::uint8_t> level;
  if (readLevel(Game{race, kit, pc, &options}, level) && !level.empty()) {
    options.levelContents = level;
  }
  Ghost theGhost;
  if (ghost && store.empty()) {
    pc.reportError("qvrl2002: no ghost: neither XDG_DATA_HOME nor HOME names a folder");
  } else if (ghost && !options.levelContents.empty()) {
    const std::string why = findGhost(store, trackHash(level), theGhost);
    if (why.empty()) {
      options.ghost = &theGhost;
    } else {
      pc.reportError("qvrl2002: " + why);
    }
  }

  RaceRecorder recorder(pc, race);
  const int status = runGame(kit, recorder, race, options);
  pc.attachScreen({});
  recorder.finish();
  if (store.empty() || recorder.frames().empty() || options.levelContents.empty()) return status;
  const Replay replay = recorder.replay(level, programVersion);
  const std::string levelName =
      options.level.empty() ? std::string("dat/level1.lvl") : options.level.string();
  for (const std::string& line : keepRace(store, replay, levelName, raceEndNow())) {
    pc.reportError(line);
  }
  return status;
}

std::string loadReplayToPlay(const std::filesystem::path& file, Replay& replay) {
  const ReplayResult read = readReplayFile(file, replay);
  if (!read.ok()) return "qvrl2002: " + file.string() + ": " + replayFaultText(read);
  const auto scratch = std::make_unique<Race>();
  const TrackResult track = parseTrack(replay.level, *scratch);
  if (!track.ok()) {
    return "qvrl2002: " + file.string() + ": the replay's level: " + trackFaultText(track);
  }
  return {};
}

int playReplay(kit::Kit& kit, pc::Machine& pc, Race& race, const Replay& replay,
               GameOptions options) {
  options.level.clear();
  options.levelContents = replay.level;
  options.skipIntro = true;
  options.soundAtStart = replay.soundAtStart;
  options.ghost = nullptr;
  ReplayPlayer player(pc, replay);
  const int status = runGame(kit, player, race, options);
  pc.attachScreen({});
  return status;
}

std::string recordsReport(const std::filesystem::path& store, const std::filesystem::path& level,
                          std::string& error) {
  error.clear();
  const std::vector<LapRecord> records = loadRecords(store);
  if (level.empty()) return recordsTable(records, nullptr);
  std::vector<std::uint8_t> bytes;
  if (!readSmallFile(level, kMaxReplayLevelBytes, bytes)) {
    std::error_code ec;
    error = "qvrl2002: " + level.string() + ": " +
            (std::filesystem::exists(level, ec) ? "cannot be read as a level file"
                                                : "Datei nicht gefunden");
    return {};
  }
  const std::uint64_t track = trackHash(bytes);
  return recordsTable(records, &track);
}

}  // namespace qv::game
