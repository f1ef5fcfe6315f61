// Keeping races: the store folder, whole-file writes, the replay and records
// after a race, playing a replay and the records table.
#include "game/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The records lock, held while a game reads the records, merges its laps in,
// writes them and keeps or removes replays: two games that end at once take
// turns, and the second reads what the first wrote.
class RecordsLock {
 public:
  explicit RecordsLock(const std::filesystem::path& store) {
    const std::filesystem::path file = recordsLockFile(store);
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    int result = fd_ < 0 ? -1 : 0;
    while (fd_ >= 0 && (result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) fault_ = file.string() + ": " + std::strerror(errno);
  }
  ~RecordsLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  RecordsLock(const RecordsLock&) = delete;
  RecordsLock& operator=(const RecordsLock&) = delete;
  // What kept the lock from being taken, or "".
  const std::string& fault() const { return fault_; }

 private:
  int fd_ = -1;
  std::string fault_;
};

// The laps of a kept race as records: their frames found by playing the race
// again, or from the seconds when it does not play back so.
std::vector<LapRecord> raceLaps(const Replay& replay, const std::string& replayName,
                                std::string_view levelName, const std::string& date) {
  const std::vector<std::uint32_t> frames = lapFrames(replay);
  const bool played = frames.size() == replay.lapTimes.size();
  const std::uint64_t track = trackHash(replay.level);
  std::vector<LapRecord> laps;
  for (std::size_t i = 0; i < replay.lapTimes.size(); ++i) {
    laps.push_back({track, replay.lapTimes[i], date, static_cast<std::uint16_t>(i + 1), replayName,
                    std::string(levelName),
                    played ? frames[i] : framesOfSeconds(replay.lapTimes[i])});
  }
  return laps;
}

// The replay files in the folder: our names, no unfinished writes.
std::vector<std::filesystem::path> replayFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    std::error_code type;
    if (p.extension() == ".qvr" && p.filename().string()[0] != '.' && it->is_regular_file(type)) {
      files.push_back(p);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool named(std::span<const LapRecord> records, const std::string& replay) {
  return std::any_of(records.begin(), records.end(),
                     [&](const LapRecord& r) { return r.replay == replay; });
}

// The end date a replay's name gives ("2026-12-24_02-15-30.qvr", perhaps with
// "-2"), else the time its file was written.
std::string replayDate(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  static constexpr std::string_view kShape = "0000-00-00_00-00-00";
  bool dated = name.size() >= kShape.size();
  for (std::size_t i = 0; dated && i < kShape.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    dated = kShape[i] == '0' ? digit : name[i] == kShape[i];
  }
  if (dated) {
    std::string date = name.substr(0, kShape.size());
    date[10] = ' ';
    date[13] = date[16] = ':';
    return date;
  }
  struct stat info {};
  const std::time_t t = ::stat(file.c_str(), &info) == 0 ? info.st_mtime : 0;
  std::tm local{};
  localtime_r(&t, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  return date;
}

// The laps of kept replays that no record names and that would enter the
// records: races whose records could not be written when they ended. A lap
// whose whole seconds cannot reach the track's tenth place is not played
// again to find its frames.
std::vector<LapRecord> pendingLaps(const std::filesystem::path& folder,
                                   std::span<const LapRecord> records) {
  std::vector<LapRecord> pending;
  for (const std::filesystem::path& file : replayFiles(folder)) {
    const std::string name = file.filename().string();
    if (named(records, name)) continue;
    Replay replay;
    if (!readReplayFile(file, replay).ok() || replay.lapTimes.empty()) continue;
    const std::vector<LapRecord> rows = trackRecords(records, trackHash(replay.level));
    const std::uint16_t fastest = *std::min_element(replay.lapTimes.begin(), replay.lapTimes.end());
    // A lap shown as s seconds took more than s - 1 of them.
    if (rows.size() >= kRecordsPerTrack &&
        framesOfSeconds(fastest > 0 ? fastest - 1 : 0) >= rows.back().frames) {
      continue;
    }
    for (LapRecord& lap : raceLaps(replay, name, "", replayDate(file))) {
      if (placeAmong(records, lap) > 0) pending.push_back(std::move(lap));
    }
  }
  return pending;
}

// Removes the replays no record names beyond the newest `kept` of them.
void pruneReplays(const std::filesystem::path& folder, std::span<const LapRecord> records,
                  int kept) {
  struct Old {
    std::filesystem::file_time_type written;
    std::filesystem::path file;
  };
  std::vector<Old> others;
  for (const std::filesystem::path& file : replayFiles(folder)) {
    if (named(records, file.filename().string())) continue;
    std::error_code ec;
    others.push_back({std::filesystem::last_write_time(file, ec), file});
  }
  if (others.size() <= static_cast<std::size_t>(std::max(kept, 0))) return;
  // Newest first; of two written at once, the later name first.
  std::sort(others.begin(), others.end(), [](const Old& a, const Old& b) {
    return a.written != b.written ? a.written > b.written : a.file > b.file;
  });
  for (std::size_t i = static_cast<std::size_t>(std::max(kept, 0)); i < others.size(); ++i) {
    std::error_code ec;
    std::filesystem::remove(others[i].file, ec);
  }
}

// Replaces records.tsv with `records`; what went wrong, or "".
std::string writeRecords(const std::filesystem::path& store, std::span<const LapRecord> records) {
  const std::string text = formatRecords(records);
  return writeFileWhole(recordsFile(store),
                        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, true);
}

std::string placeText(std::size_t place) {
  return std::to_string(place) + (place == 1 ? "st" : place == 2 ? "nd" : place == 3 ? "rd" : "th");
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

std::filesystem::path recordsLockFile(const std::filesystem::path& store) {
  return store / "records.lock";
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

RaceKept keepRace(const std::filesystem::path& store, const Replay& replay,
                  std::string_view levelName, const RaceEnd& end, int replaysKept) {
  RaceKept kept;
  std::vector<std::string>& reports = kept.reports;
  if (!replay.complete) {
    reports.emplace_back(
        "qvrl2002: the race outlasted the replay's reserve of two hours: its replay holds the "
        "first two hours");
  }
  const std::filesystem::path folder = replaysFolder(store);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string fault = ec ? folder.string() + ": " + ec.message() : std::string();
  const RecordsLock lock(store);
  if (fault.empty()) fault = lock.fault();
  std::vector<LapRecord> records = loadRecords(store);
  // Laps of earlier races that could not be written.
  std::vector<LapRecord> adding;
  if (fault.empty()) adding = pendingLaps(folder, records);

  // The replay, under a name no other race took.
  std::string name;
  if (fault.empty()) {
    const std::vector<std::uint8_t> bytes = encodeReplay(replay);
    const std::filesystem::path stem = std::filesystem::path(end.fileName).stem();
    name = end.fileName;
    for (int n = 2;; ++n) {
      fault = writeFileWhole(folder / name, bytes, false);
      std::error_code exists;
      if (fault.empty() || n > 99 || !std::filesystem::exists(folder / name, exists)) break;
      name = stem.string() + "-" + std::to_string(n) + ".qvr";
    }
  }
  if (!fault.empty()) {
    reports.push_back("qvrl2002: replay not kept: " + fault);
    name.clear();
  }

  // The race's laps (a lap names its replay, so none without one) and those
  // of earlier races, merged into the records as they are on the disk now.
  const std::vector<LapRecord> laps = raceLaps(replay, name, levelName, end.date);
  if (!name.empty()) adding.insert(adding.end(), laps.begin(), laps.end());
  std::string recordsFault = lock.fault();
  std::vector<LapRecord> merged = records;
  if (!adding.empty() && recordsFault.empty()) {
    addLaps(merged, adding);
    recordsFault = writeRecords(store, merged);
  }
  if (!laps.empty() && !recordsFault.empty()) {
    reports.push_back("qvrl2002: records not kept: " + recordsFault);
  }
  if (name.empty() || !recordsFault.empty()) {
    // Each lap that would have entered the records, said with its place
    // among them and the race's other laps, and where it waits.
    for (const LapRecord& lap : laps) {
      std::vector<LapRecord> others = records;
      for (const LapRecord& other : laps) {
        if (other.lap != lap.lap) others.push_back(other);
      }
      const std::size_t place = placeAmong(others, lap);
      if (place == 0) continue;
      kept.recordLost = true;
      reports.push_back("qvrl2002: lap " + std::to_string(lap.lap) + " in " +
                        lapTimeText(lap.frames) + ", " + placeText(place) +
                        " on the track, is not in the records: " +
                        (name.empty() ? std::string("it is lost, with its replay")
                                      : "it goes in at the next start, from replay " + name));
    }
    return kept;
  }
  pruneReplays(folder, merged, replaysKept);
  return kept;
}

std::vector<std::string> catchUpRecords(const std::filesystem::path& store) {
  std::vector<std::string> reports;
  std::error_code ec;
  if (!std::filesystem::is_directory(replaysFolder(store), ec)) return reports;
  const RecordsLock lock(store);
  if (!lock.fault().empty()) return reports;
  std::vector<LapRecord> records = loadRecords(store);
  const std::vector<LapRecord> pending = pendingLaps(replaysFolder(store), records);
  if (pending.empty()) return reports;
  addLaps(records, pending);
  const std::string fault = writeRecords(store, records);
  if (!fault.empty()) {
    reports.push_back("qvrl2002: records not kept: " + fault);
    return reports;
  }
  for (const LapRecord& lap : pending) {
    reports.push_back("qvrl2002: lap " + std::to_string(lap.lap) + " in " +
                      lapTimeText(lap.frames) + " of replay " + lap.replay +
                      " written into the records now");
  }
  return reports;
}

int runRecordedGame(kit::Kit& kit, pc::Machine& pc, Race& race, GameOptions options,
                    const std::filesystem::path& store, std::string_view programVersion, bool ghost,
                    int replaysKept) {
  if (!store.empty()) {
    for (const std::string& line : catchUpRecords(store)) pc.reportError(line);
  }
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
  const RaceKept kept = keepRace(store, replay, levelName, raceEndNow(), replaysKept);
  for (const std::string& line : kept.reports) pc.reportError(line);
  if (kept.recordLost) showReportScreen(kit, pc, race, options, kept.reports);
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
