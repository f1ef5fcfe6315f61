// Replays on the virtual host: a race recorded and kept, then played back
// frame for frame; the playback keys; the recording's reserve; the replay
// file's checks; the ghost's lap.
#include "game/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "game/flow.h"
#include "game/ghost.h"
#include "game/race.h"
#include "game/records.h"
#include "game/session.h"
#include "kit/kit.h"
#include "pc/virtual_host.h"
#include "tests/child_process.h"
#include "tests/game/drive_fixture.h"
#include "tests/game/game_fixture.h"
#include "tests/support/autopilot.h"

namespace qv::game {
namespace {

using pc::Key;

// What a run of the program showed: per race frame (at its end) the hash of
// the screen and the car's place, and what it reported.
struct Shown {
  int status = -1;
  std::vector<std::uint64_t> hashes;
  std::vector<GhostFrame> places;
  std::vector<std::int16_t> laps;  // lapNumber after each frame
  std::vector<std::string> errors;
  std::int64_t retraces = 0;  // pulses waited for: only a paused playback waits
  std::size_t notes = 0;      // notes the speaker played
};

std::uint64_t screenHash(const pc::VirtualHost& host) {
  return pc::VirtualHost::hashImage(host.shownImage().data(), host.shownImage().size());
}

// Raced on this level by the autopilot until `done` says so, then Esc.
class ReplayTest : public ::testing::Test {
 protected:
  ReplayTest() : path(testing::checkpointLoop()) {
    folder.write("level1.lvl", testing::openField().editorText());
    store = folder.path() / "store";
    workFolder = folder.path();
  }

  // Drives a race with the autopilot, kept in the store, ending with Esc
  // once `done` is true after a frame.
  // The autopilot takes the wheel after `idle` frames.
  Shown record(const std::function<bool(const Race&)>& done, bool ghost = false,
               std::int64_t idle = 0) {
    pc::VirtualHost host;
    host.setWorkingFolder(workFolder);
    host.script().atRetrace(kLegalPasses).tap(Key::Enter);
    Autopilot pilot(path);
    auto race = std::make_unique<Race>();
    Shown run;
    bool ended = false;
    host.setFrameHook([&](std::int64_t frame) {
      watch(host, *race, run);
      if (ended || frame < idle) return;
      if (done(*race)) {
        host.press(Key::Esc);
        ended = true;
        return;
      }
      pilot.drive(host, *race);
    });
    run.status = runRecordedGame(kit, host, *race, options, store, "test 1", ghost);
    run.errors = host.errors();
    return run;
  }

  // Plays the replay on a fresh host; `keys` may script the player's keys.
  Shown play(const Replay& replay, const std::function<void(pc::VirtualHost&)>& keys = {}) {
    pc::VirtualHost host;
    host.setWorkingFolder(workFolder);
    if (keys) keys(host);
    auto race = std::make_unique<Race>();
    Shown run;
    host.setFrameHook([&](std::int64_t) { watch(host, *race, run); });
    run.status = playReplay(kit, host, *race, replay, {});
    run.errors = host.errors();
    run.retraces = host.retraces();
    run.notes = host.notes().size();
    return run;
  }

  static void watch(const pc::VirtualHost& host, const Race& r, Shown& run) {
    run.hashes.push_back(screenHash(host));
    run.places.push_back(
        {r.carCellX, r.carCellY, r.carSubX, r.carSubY, r.carHeading, r.dirtStage, r.animFrame});
    run.laps.push_back(r.lapNumber);
  }

  // The replays kept in the store, oldest first.
  std::vector<std::filesystem::path> keptReplays() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(replaysFolder(store), ec)) {
      files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  Replay onlyReplay() const {
    const auto files = keptReplays();
    EXPECT_EQ(files.size(), 1u);
    Replay replay;
    if (!files.empty()) {
      EXPECT_EQ(loadReplayToPlay(files.front(), replay), "");
    }
    return replay;
  }

  testing::GameFolder folder;
  std::filesystem::path store;
  // Where the game's pictures are, the level it races and the autopilot's path.
  std::filesystem::path workFolder;
  GameOptions options;
  std::vector<PathCell> path;
  kit::Kit kit;
};

bool threeLapsDone(const Race& r) {
  return r.lapNumber > 3;
}

TEST_F(ReplayTest, ThreeLapsPlayBackFrameForFrame) {
  const Shown recorded = record(threeLapsDone);
  EXPECT_EQ(recorded.status, 0);
  EXPECT_TRUE(recorded.errors.empty()) << recorded.errors.front();
  const Replay replay = onlyReplay();
  EXPECT_EQ(replay.programVersion, "test 1");
  EXPECT_TRUE(replay.complete);
  EXPECT_TRUE(replay.soundAtStart);
  // Every frame the race ran, the one Esc ended included.
  EXPECT_EQ(replay.frames.size(), recorded.hashes.size() + 1);
  ASSERT_EQ(replay.lapTimes.size(), 3u);
  for (const std::uint16_t t : replay.lapTimes) EXPECT_GT(t, 5);

  const Shown played = play(replay);
  EXPECT_EQ(played.status, 0);
  ASSERT_EQ(played.hashes.size(), recorded.hashes.size());
  EXPECT_TRUE(played.hashes == recorded.hashes);
  // The frames differ from one another: the comparison has something to compare.
  EXPECT_GT(std::set<std::uint64_t>(recorded.hashes.begin(), recorded.hashes.end()).size(),
            recorded.hashes.size() / 2);

  // The laps are in the records, fastest first, with the replay that holds them.
  const std::vector<LapRecord> records = trackRecords(loadRecords(store), trackHash(replay.level));
  ASSERT_EQ(records.size(), 3u);
  std::vector<std::uint16_t> sorted = replay.lapTimes;
  std::stable_sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].seconds, sorted[i]);
    EXPECT_EQ(records[i].replay, keptReplays().front().filename().string());
    EXPECT_EQ(replay.lapTimes[records[i].lap - 1], records[i].seconds);
  }
  // Each lap's frames, as the race showed them frame by frame.
  std::vector<std::uint32_t> frames(1, 0);
  for (std::size_t i = 0; i < recorded.laps.size(); ++i) {
    ++frames.back();
    if (i > 0 && recorded.laps[i] != recorded.laps[i - 1]) frames.push_back(0);
  }
  for (const LapRecord& r : records) EXPECT_EQ(r.frames, frames[r.lap - 1]) << r.lap;
}

TEST_F(ReplayTest, ThreeLapsOfTheFirstShippedTrackPlayBackFrameForFrame) {
  const char* runDir = std::getenv("QV_RUN_DIR");
  ASSERT_NE(runDir, nullptr) << "QV_RUN_DIR is not set";
  const assets::ShippedTrack& shipped = assets::shippedTracks().front();
  // As a player races it: the generated pictures, the level named by its path.
  workFolder = runDir;
  options.level = workFolder / "dat" / "tracks" / shipped.file;
  path.clear();
  for (const assets::Waypoint& w : shipped.waypoints) path.push_back({w.x, w.y});
  const Shown recorded = record(threeLapsDone);
  EXPECT_EQ(recorded.status, 0);
  const Replay replay = onlyReplay();
  ASSERT_EQ(replay.lapTimes.size(), 3u);
  // The replay holds the level file as it is.
  std::ifstream level(options.level, std::ios::binary);
  EXPECT_TRUE(replay.level == std::vector<std::uint8_t>(std::istreambuf_iterator<char>(level), {}));
  EXPECT_EQ(loadRecords(store).front().level, options.level.string());

  const Shown played = play(replay);
  EXPECT_EQ(played.status, 0);
  ASSERT_EQ(played.hashes.size(), recorded.hashes.size());
  EXPECT_TRUE(played.hashes == recorded.hashes);
}

// A field walled in around the start, the car facing the wall on its right.
testing::Level wallBox() {
  testing::Level level = testing::openField();
  level.kind = [](int x, int y) {
    const bool side = (x == 46 || x == 54) && y >= 3 && y <= 11;
    const bool end = (y == 3 || y == 11) && x >= 46 && x <= 54;
    return side || end ? 5 : 2;
  };
  level.startX = std::string("45");
  level.startY = std::string("4");
  level.heading = std::string("64");
  return level;
}

TEST_F(ReplayTest, ARaceEndedByAWreckPlaysBackFrameForFrame) {
  folder.write("level1.lvl", wallBox().editorText());
  pc::VirtualHost host;
  host.setWorkingFolder(folder.path());
  host.script().atRetrace(kLegalPasses).tap(Key::Enter);
  // Into the wall ahead at full throttle, back off in reverse, and again.
  for (int f = 1; f < 20000; f += 700) {
    host.script().atFrame(f).press(Key::Up);
    host.script().atFrame(f + 400).release(Key::Up);
    host.script().atFrame(f + 401).press(Key::Down);
    host.script().atFrame(f + 650).release(Key::Down);
  }
  host.script().atFrame(20000).press(Key::Esc);
  auto race = std::make_unique<Race>();
  Shown recorded;
  host.setFrameHook([&](std::int64_t) { watch(host, *race, recorded); });
  recorded.status = runRecordedGame(kit, host, *race, {}, store, "test 1", false);
  EXPECT_EQ(recorded.status, 0);
  ASSERT_GT(race->damage, 3000);
  const Replay replay = onlyReplay();
  EXPECT_EQ(replay.frames.size(), recorded.hashes.size() + 1);

  const Shown played = play(replay);
  EXPECT_EQ(played.status, 0);
  EXPECT_TRUE(played.hashes == recorded.hashes);
  EXPECT_EQ(played.hashes.size(), recorded.hashes.size());
}

// Done after this many race frames.
std::function<bool(const Race&)> afterFrames(int frames) {
  return [frames, n = 0](const Race&) mutable { return ++n >= frames; };
}

TEST_F(ReplayTest, PlaybackKeysStopPauseAndFastForward) {
  record(afterFrames(1200));
  const Replay replay = onlyReplay();
  ASSERT_EQ(replay.frames.size(), 1201u);
  const Shown all = play(replay);
  ASSERT_EQ(all.hashes.size(), 1200u);

  struct Case {
    const char* name;
    std::function<void(pc::VirtualHost&)> keys;
    std::vector<std::size_t> frames;  // the recorded frames the playback shows, 1 for the first
    std::int64_t pausedUntil;         // the retrace pulse the pause lasts to, 0: none
  };
  const auto range = [](std::size_t from, std::size_t to, std::size_t step = 1) {
    std::vector<std::size_t> v;
    for (std::size_t f = from; f <= to; f += step) v.push_back(f);
    return v;
  };
  const auto join = [](std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"Esc ends it", [](pc::VirtualHost& h) { h.script().atFrame(300).tap(Key::Esc); },
       range(1, 300), 0},
      {"Space pauses and goes on",
       [](pc::VirtualHost& h) {
         h.script().atFrame(300).tap(Key::Space);
         h.script().atRetrace(500).tap(Key::Space);
       },
       range(1, 1200), 500},
      {"the right arrow held plays four frames for one",
       [](pc::VirtualHost& h) {
         h.script().atFrame(100).press(Key::Right);
         h.script().atFrame(200).release(Key::Right);
       },
       // Shown frames are counted as played: from 100, every fourth frame of
       // 400 plays one shown frame, until 100 more have been shown.
       join(join(range(1, 100), range(104, 500, 4)), range(501, 1200)), 0},
      {"Esc while paused ends it",
       [](pc::VirtualHost& h) {
         h.script().atFrame(50).tap(Key::Space);
         h.script().atRetrace(200).tap(Key::Esc);
       },
       range(1, 50), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown shown = play(replay, c.keys);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.retraces, c.pausedUntil);
    ASSERT_EQ(shown.hashes.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      ASSERT_EQ(shown.hashes[i], all.hashes[c.frames[i] - 1]) << "shown frame " << i + 1;
    }
  }
}

TEST_F(ReplayTest, ARaceLongerThanTheReserveKeepsItsStartAndSaysSo) {
  pc::VirtualHost host;
  host.setWorkingFolder(folder.path());
  host.script().atRetrace(kLegalPasses).tap(Key::Enter);
  host.script().atFrame(10).press(Key::Up);
  host.script().atFrame(1000).tap(Key::Esc);
  auto race = std::make_unique<Race>();
  Shown recorded;
  host.setFrameHook([&](std::int64_t) { watch(host, *race, recorded); });
  RaceRecorder recorder(host, *race, 300);
  const std::vector<std::uint8_t> level = testing::bytesOf(testing::openField().editorText());
  options.levelContents = level;
  // Raced with the engine sound off (--no-sound), and played back so.
  options.soundAtStart = false;
  EXPECT_EQ(runGame(kit, recorder, *race, options), 0);
  recorder.finish();
  EXPECT_TRUE(recorder.full());
  ASSERT_EQ(recorder.frames().size(), 300u);
  ASSERT_EQ(recorded.hashes.size(), 1000u);

  EXPECT_TRUE(host.notes().empty());
  const Replay replay = recorder.replay(level, "test 1");
  EXPECT_FALSE(replay.complete);
  EXPECT_FALSE(replay.soundAtStart);
  const std::vector<std::string> reports =
      keepRace(store, replay, "level1.lvl", raceEndNow()).reports;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("reserve"), std::string::npos) << reports[0];
  const Replay kept = onlyReplay();
  EXPECT_FALSE(kept.complete);
  // The replay ends where the recording stopped.
  const Shown played = play(kept);
  EXPECT_EQ(played.status, 0);
  EXPECT_EQ(played.notes, 0u);
  EXPECT_TRUE(played.hashes ==
              std::vector<std::uint64_t>(recorded.hashes.begin(), recorded.hashes.begin() + 300));
}

// A small replay, and its file bytes cut or changed in one place.
Replay smallReplay() {
  Replay r;
  r.programVersion = "V0.65a test";
  r.level = testing::bytesOf("1 2 3");
  r.soundAtStart = false;
  r.lapTimes = {31, 29};
  r.frames = {{0, 72, pc::KeyText{}},
              {1, 200, pc::KeyText::of('S')},
              {0, 77, pc::KeyText::extended(77)},
              {2, 0, pc::KeyText::of(pc::kEsc)}};
  return r;
}

bool sameReplay(const Replay& a, const Replay& b) {
  if (a.programVersion != b.programVersion || a.level != b.level || a.complete != b.complete ||
      a.soundAtStart != b.soundAtStart || a.lapTimes != b.lapTimes ||
      a.frames.size() != b.frames.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.frames.size(); ++i) {
    const FrameInput &x = a.frames[i], &y = b.frames[i];
    if (x.clockEvents != y.clockEvents || x.port != y.port || x.key.view() != y.key.view()) {
      return false;
    }
  }
  return true;
}

TEST(ReplayFile, ReadsBackWhatWasWritten) {
  const Replay written = smallReplay();
  const std::vector<std::uint8_t> bytes = encodeReplay(written);
  Replay read;
  ASSERT_TRUE(decodeReplay(bytes, read).ok());
  EXPECT_TRUE(sameReplay(read, written));
  EXPECT_EQ(encodeReplay(read), bytes);
}

TEST(ReplayFile, RefusesWhatIsNoWholeReplayOfThisVersion) {
  const std::vector<std::uint8_t> good = encodeReplay(smallReplay());
  const std::size_t header = kReplayMagic.size();
  // Offsets in the small replay: version at header, version text length at
  // header + 2 (11 characters), level length at header + 14, frame count
  // after the 5 level bytes.
  const std::size_t levelSize = header + 3 + 11;
  const std::size_t frameCount = levelSize + 4 + 5;
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;
    ReplayFault fault;
    std::string text;
  };
  const auto cut = [](std::size_t n) { return [n](std::vector<std::uint8_t>& b) { b.resize(n); }; };
  const auto set = [](std::size_t at, std::uint8_t v) {
    return [at, v](std::vector<std::uint8_t>& b) { b[at] = v; };
  };
  const Case cases[] = {
      {"empty", cut(0), ReplayFault::Truncated, "truncated replay"},
      {"cut in the magic", cut(7), ReplayFault::Truncated, "truncated replay"},
      {"cut in the version", cut(header + 1), ReplayFault::Truncated, "truncated replay"},
      {"cut in the level", cut(levelSize + 6), ReplayFault::Truncated, "truncated replay"},
      {"cut in the laps", cut(frameCount + 6), ReplayFault::Truncated, "truncated replay"},
      {"cut in the last frame", cut(good.size() - 1), ReplayFault::Truncated, "truncated replay"},
      {"another magic", set(3, 'X'), ReplayFault::NotAReplay, "not a replay"},
      {"a level file instead", [](auto& b) { b = testing::bytesOf("5 5 5 5"); },
       ReplayFault::NotAReplay, "not a replay"},
      {"version 2", set(header, 2), ReplayFault::WrongVersion,
       "replay format version 2 (this program plays version 1)"},
      {"version 0, cut short",
       [&](auto& b) {
         b[header] = 0;
         b.resize(header + 5);
       },
       ReplayFault::WrongVersion, "replay format version 0 (this program plays version 1)"},
      {"no level",
       [&](auto& b) {
         b[levelSize] = 0;
         b.erase(b.begin() + static_cast<std::ptrdiff_t>(levelSize + 4),
                 b.begin() + static_cast<std::ptrdiff_t>(levelSize + 9));
       },
       ReplayFault::NoLevel, "the replay holds no level"},
      {"a byte after its end", [](auto& b) { b.push_back(0); }, ReplayFault::NotAReplay,
       "not a replay"},
      {"more frames than it holds", set(frameCount, 5), ReplayFault::Truncated, "truncated replay"},
      {"unknown flags", set(frameCount + 4, 4), ReplayFault::NotAReplay, "not a replay"},
      {"a key of three characters", set(good.size() - 3, 3), ReplayFault::NotAReplay,
       "not a replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = good;
    c.change(bytes);
    Replay read;
    const ReplayResult result = decodeReplay(bytes, read);
    EXPECT_EQ(result.fault, c.fault);
    EXPECT_EQ(replayFaultText(result), c.text);
  }
}

TEST_F(ReplayTest, AReplayThatCannotBePlayedIsSaidInOneLine) {
  const std::filesystem::path file = folder.path() / "bad.qvr";
  Replay replay = smallReplay();  // its level is three numbers
  std::vector<std::uint8_t> bytes = encodeReplay(replay);
  ASSERT_EQ(writeFileWhole(file, bytes, false), "");
  EXPECT_EQ(loadReplayToPlay(file, replay),
            "qvrl2002: " + file.string() + ": the replay's level: Eingabe nach Dateiende");
  bytes.resize(bytes.size() - 2);
  ASSERT_EQ(writeFileWhole(file, bytes, true), "");
  EXPECT_EQ(loadReplayToPlay(file, replay), "qvrl2002: " + file.string() + ": truncated replay");
  // A file far longer than any replay (a hole of 16 GiB after a replay's
  // start) is refused from its first bytes beyond the largest replay.
  std::filesystem::resize_file(file, std::uintmax_t{1} << 34);
  EXPECT_EQ(loadReplayToPlay(file, replay), "qvrl2002: " + file.string() + ": not a replay");
  EXPECT_EQ(
      loadReplayToPlay(folder.path() / "none.qvr", replay),
      "qvrl2002: " + (folder.path() / "none.qvr").string() + ": cannot be read: no such file");
}

TEST_F(ReplayTest, TheGhostsLapIsTheRecordedCarsLap) {
  const Shown recorded = record(threeLapsDone);
  const Replay replay = onlyReplay();
  for (const int lap : {1, 2, 3}) {
    SCOPED_TRACE(lap);
    std::vector<GhostFrame> expected;
    for (std::size_t i = 0; i < recorded.laps.size(); ++i) {
      if (recorded.laps[i] == lap) expected.push_back(recorded.places[i]);
    }
    const std::vector<GhostFrame> ghost = ghostLap(replay, lap);
    ASSERT_EQ(ghost.size(), expected.size());
    ASSERT_GT(ghost.size(), 1000u);
    for (std::size_t i = 0; i < ghost.size(); ++i) {
      const GhostFrame &g = ghost[i], &e = expected[i];
      ASSERT_TRUE(g.cellX == e.cellX && g.cellY == e.cellY && g.subX == e.subX &&
                  g.subY == e.subY && g.heading == e.heading && g.dirtStage == e.dirtStage &&
                  g.animFrame == e.animFrame)
          << "frame " << i;
    }
  }
  // The race ended in lap 4: there is no ghost of it.
  EXPECT_TRUE(ghostLap(replay, 4).empty());
}

TEST_F(ReplayTest, WithTheOptionTheBestLapRacesAlongAndTheRaceStaysTheSame) {
  const Shown first = record(threeLapsDone);
  // A race without the option: every frame as the first race's.
  EXPECT_TRUE(record(threeLapsDone).hashes == first.hashes);
  // Two races whose driver starts late, the ghost of the best lap (the first
  // race's) in the second: it drives off while the player waits.
  const Shown alone = record(threeLapsDone, false, 300);
  const Shown withGhost = record(threeLapsDone, true, 300);
  EXPECT_TRUE(withGhost.errors.empty()) << withGhost.errors.front();
  ASSERT_EQ(withGhost.hashes.size(), alone.hashes.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < alone.hashes.size(); ++i)
    differ += alone.hashes[i] != withGhost.hashes[i];
  EXPECT_GT(differ, 100u);
  EXPECT_LT(differ, alone.hashes.size());
  // The race itself is the same: the car went the same way.
  for (std::size_t i = 0; i < alone.places.size(); ++i) {
    ASSERT_TRUE(withGhost.places[i].subX == alone.places[i].subX &&
                withGhost.places[i].cellX == alone.places[i].cellX)
        << i;
  }
  // Four races kept, the ten best of their twelve laps in the records.
  EXPECT_EQ(keptReplays().size(), 4u);
  EXPECT_EQ(loadRecords(store).size(), 10u);
}

TEST_F(ReplayTest, WithoutAKeptLapTheGhostOptionSaysSoAndRacesAlone) {
  const Shown alone = record(afterFrames(200), true);
  ASSERT_EQ(alone.errors.size(), 1u);
  EXPECT_EQ(alone.errors[0], "qvrl2002: no ghost: no lap of this track is kept yet");
}

// The window closed while a frame took its key: the program ends there.
class ClosingWindow : public pc::MachineDecorator {
 public:
  ClosingWindow(pc::VirtualHost& host, std::int64_t afterFrames)
      : MachineDecorator(host), host_(host), after_(afterFrames) {}
  pc::KeyText takeKey() override {
    if (host_.raceFrames() == after_) endProgram(0);
    return MachineDecorator::takeKey();
  }

 private:
  pc::VirtualHost& host_;
  std::int64_t after_;
};

TEST_F(ReplayTest, AWindowClosedInAFrameKeepsTheFramesShown) {
  pc::VirtualHost host;
  host.setWorkingFolder(folder.path());
  host.script().atFrame(10).press(Key::Up);
  auto race = std::make_unique<Race>();
  Shown recorded;
  host.setFrameHook([&](std::int64_t) { watch(host, *race, recorded); });
  ClosingWindow window(host, 500);
  RaceRecorder recorder(window, *race);
  options.skipIntro = true;
  EXPECT_EQ(runGame(kit, recorder, *race, options), 0);
  recorder.finish();
  ASSERT_EQ(recorded.hashes.size(), 500u);
  EXPECT_EQ(recorder.frames().size(), 500u);
  const std::vector<std::uint8_t> level = testing::bytesOf(testing::openField().editorText());
  const Shown played = play(recorder.replay(level, "test 1"));
  EXPECT_TRUE(played.hashes == recorded.hashes);
}

TEST_F(ReplayTest, RacesEndingInTheSameSecondKeepTheirOwnReplaysAndRecords) {
  Replay replay = smallReplay();
  const RaceEnd end{"2026-12-24 02:15:30", "2026-12-24_02-15-30.qvr"};
  EXPECT_TRUE(keepRace(store, replay, "mine.lvl", end).reports.empty());
  replay.lapTimes = {28};
  EXPECT_TRUE(keepRace(store, replay, "mine.lvl", end).reports.empty());
  const auto files = keptReplays();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename(), "2026-12-24_02-15-30-2.qvr");
  EXPECT_EQ(files[1].filename(), "2026-12-24_02-15-30.qvr");
  Replay first;
  ASSERT_TRUE(readReplayFile(files[1], first).ok());
  EXPECT_EQ(first.lapTimes, (std::vector<std::uint16_t>{31, 29}));

  // --records LEVEL: the level file's track, its three laps fastest first.
  const std::filesystem::path level = folder.path() / "mine.lvl";
  ASSERT_EQ(writeFileWhole(level, replay.level, false), "");
  std::string error;
  EXPECT_EQ(recordsReport(store, level, error),
            "Track mine.lvl (" + trackKey(trackHash(replay.level)) +
                ")\n"
                "  1.  00:28.00  2026-12-24 02:15:30  lap 1  2026-12-24_02-15-30-2.qvr\n"
                "  2.  00:29.00  2026-12-24 02:15:30  lap 2  2026-12-24_02-15-30.qvr\n"
                "  3.  00:31.00  2026-12-24 02:15:30  lap 1  2026-12-24_02-15-30.qvr\n");
  EXPECT_EQ(error, "");
  EXPECT_EQ(recordsReport(store, folder.path() / "none.lvl", error), "");
  EXPECT_EQ(error, "qvrl2002: " + (folder.path() / "none.lvl").string() + ": Datei nicht gefunden");
}

// A small replay of its own track (`name` in its level) with one lap.
Replay replayOfTrack(const std::string& name, std::uint16_t seconds) {
  Replay r = smallReplay();
  r.level = testing::bytesOf("1 2 3 " + name);
  r.lapTimes = {seconds};
  return r;
}

TEST_F(ReplayTest, TwoGamesWritingAtOnceBothKeepTheirLaps) {
  // Two processes keep twenty races each at the same time, every race on a
  // track of its own: the records hold all forty laps. Each replay is removed
  // once kept, so that a lap one game's write dropped could not come back
  // from its replay at the other's next race: only the lock and the merge
  // keep them.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    if (children[c] == 0) {
      ::close(start[1]);
      char go = 0;
      if (::read(start[0], &go, 1) != 1) ::_exit(2);
      bool quiet = true;
      for (int i = 0; i < 20; ++i) {
        const std::string name = std::to_string(c) + "-" + std::to_string(i);
        const RaceEnd end{"2026-12-24 02:15:30", "2026-12-24_02-15-30-" + name + ".qvr"};
        quiet = keepRace(store, replayOfTrack(name, 30), "mine.lvl", end).reports.empty() && quiet;
        std::filesystem::remove(replaysFolder(store) / end.fileName);
      }
      ::_exit(quiet ? 0 : 1);
    }
    ASSERT_GT(children[c], 0);
  }
  ::close(start[0]);
  ASSERT_EQ(::write(start[1], "gg", 2), 2);
  ::close(start[1]);
  for (const pid_t child : children) {
    const qv::testing::ChildResult ended =
        qv::testing::awaitChild(child, std::chrono::seconds(120));
    EXPECT_TRUE(ended.inTime);
    EXPECT_EQ(ended.status, 0);
  }
  const std::vector<LapRecord> records = loadRecords(store);
  EXPECT_EQ(records.size(), 40u);
  std::set<std::uint64_t> tracks;
  for (const LapRecord& r : records) tracks.insert(r.track);
  EXPECT_EQ(tracks.size(), 40u);
}

TEST_F(ReplayTest, ARaceKeepsTheReplaysOfRecordsAndTheNewestOthers) {
  // Five races on one track, the laps slower each time: each replay a record
  // names stays, and with two kept besides them nothing is removed yet.
  const std::filesystem::path replays = replaysFolder(store);
  auto race = [&](const std::string& name, std::uint16_t seconds, int kept,
                  std::uint16_t laps = 1) {
    Replay r = replayOfTrack("t", seconds);
    r.lapTimes.assign(laps, seconds);
    if (laps == 0) r.lapTimes.clear();
    return keepRace(store, r, "mine.lvl", {"2026-12-24 02:15:30", name + ".qvr"}, kept).reports;
  };
  // Ten laps in the first race fill the track's records.
  EXPECT_TRUE(race("r01", 40, 2, 10).empty());
  // Three faster races push its laps out one by one; r01 stays named.
  EXPECT_TRUE(race("r02", 30, 2).empty());
  EXPECT_TRUE(race("r03", 31, 2).empty());
  EXPECT_TRUE(race("r04", 32, 2).empty());
  // Slower races, which no record names; with a hundred kept, all stay.
  // Then dated a second apart, the latest ten seconds ago.
  const auto now = std::filesystem::last_write_time(replays / "r04.qvr");
  for (int i = 5; i <= 8; ++i) {
    const std::string name = "r0" + std::to_string(i);
    EXPECT_TRUE(race(name, 90, 100).empty());
  }
  for (int i = 5; i <= 8; ++i) {
    std::filesystem::last_write_time(replays / ("r0" + std::to_string(i) + ".qvr"),
                                     now - std::chrono::seconds(18 - i));
  }
  // Files of no race are left alone: another name, an unfinished write.
  std::ofstream(replays / "notes.txt") << "mine";
  std::ofstream(replays / ".new-abcdef") << "half";
  // A race without laps ends with the replays kept to those named and two
  // others: r08 and r09 (its own), r05..r07 removed.
  EXPECT_TRUE(race("r09", 0, 2, 0).empty());
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(replays)) {
    left.insert(e.path().filename().string());
  }
  EXPECT_EQ(left, (std::set<std::string>{".new-abcdef", "notes.txt", "r01.qvr", "r02.qvr",
                                         "r03.qvr", "r04.qvr", "r08.qvr", "r09.qvr"}));
  // Every replay --records names is there.
  for (const LapRecord& r : loadRecords(store)) {
    EXPECT_TRUE(left.count(r.replay)) << r.replay;
  }
  // None kept besides: only the named ones stay.
  EXPECT_TRUE(race("r10", 0, 0, 0).empty());
  EXPECT_FALSE(std::filesystem::exists(replays / "r08.qvr"));
  EXPECT_FALSE(std::filesystem::exists(replays / "r10.qvr"));
  EXPECT_TRUE(std::filesystem::exists(replays / "r01.qvr"));
}

TEST_F(ReplayTest, ALapTheRecordsCannotTakeIsSaidAndWrittenAtTheNextStart) {
  // The records file cannot be replaced (a folder holds its name).
  const RaceEnd end{"2026-12-24 02:15:30", "2026-12-24_02-15-30.qvr"};
  ASSERT_TRUE(keepRace(store, replayOfTrack("t", 40), "mine.lvl", end).reports.empty());
  const std::string saved = [&] {
    std::ifstream in(recordsFile(store));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::filesystem::rename(recordsFile(store), folder.path() / "records.keep");
  std::filesystem::create_directory(recordsFile(store));
  Replay faster = replayOfTrack("t", 35);
  faster.lapTimes = {35, 36, 50};
  const RaceKept lost =
      keepRace(store, faster, "mine.lvl", {"2026-12-24 02:20:00", "2026-12-24_02-20-00.qvr"});
  EXPECT_TRUE(lost.recordLost);
  // With nothing read, each lap would enter: said with its place and its replay.
  ASSERT_EQ(lost.reports.size(), 4u);
  EXPECT_EQ(lost.reports[0].rfind("qvrl2002: records not kept: ", 0), 0u) << lost.reports[0];
  EXPECT_EQ(lost.reports[1],
            "qvrl2002: lap 1 in 00:35.00, 1st on the track, is not in the records: it goes in at "
            "the next start, from replay 2026-12-24_02-20-00.qvr");
  EXPECT_EQ(lost.reports[2].substr(0, 40), "qvrl2002: lap 2 in 00:36.00, 2nd on the ");
  EXPECT_EQ(lost.reports[3].substr(0, 40), "qvrl2002: lap 3 in 00:50.00, 3rd on the ");

  // The records back as they were: the next start writes the race's laps in.
  std::filesystem::remove(recordsFile(store));
  std::filesystem::rename(folder.path() / "records.keep", recordsFile(store));
  ASSERT_EQ(loadRecords(store).size(), 1u);
  const std::vector<std::string> caught = catchUpRecords(store);
  ASSERT_EQ(caught.size(), 3u);
  EXPECT_EQ(caught[0],
            "qvrl2002: lap 1 in 00:35.00 of replay 2026-12-24_02-20-00.qvr written into the "
            "records now");
  const std::vector<LapRecord> records = loadRecords(store);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].replay, "2026-12-24_02-20-00.qvr");
  EXPECT_EQ(records[0].date, "2026-12-24 02:20:00");
  EXPECT_EQ(records[1].seconds, 36);
  EXPECT_EQ(records[2].replay, "2026-12-24_02-15-30.qvr");
  // Once in, nothing more to catch up; the first file's lines kept.
  EXPECT_TRUE(catchUpRecords(store).empty());
  EXPECT_NE(saved.find("2026-12-24_02-15-30.qvr"), std::string::npos);

  // Without a replay the laps are lost, and said so.
  std::filesystem::remove_all(replaysFolder(store));
  std::ofstream(replaysFolder(store)) << "a file where the folder goes";
  Replay again = replayOfTrack("t", 20);
  again.lapTimes = {20, 99};
  const RaceKept gone = keepRace(store, again, "mine.lvl", end);
  EXPECT_TRUE(gone.recordLost);
  ASSERT_EQ(gone.reports.size(), 3u) << gone.reports.back();
  EXPECT_EQ(gone.reports[0].rfind("qvrl2002: replay not kept: ", 0), 0u) << gone.reports[0];
  EXPECT_EQ(gone.reports[1],
            "qvrl2002: lap 1 in 00:20.00, 1st on the track, is not in the records: it is lost, "
            "with its replay");
  EXPECT_EQ(gone.reports[2].substr(0, 40), "qvrl2002: lap 2 in 01:39.00, 6th on the ");
  EXPECT_EQ(loadRecords(store).size(), 4u);
}

TEST_F(ReplayTest, ALostRecordIsShownOnTheScreenAfterTheRace) {
  // Three laps raced while the records file cannot be replaced: the lines go
  // to the error stream and onto a screen of their own, which a key ends.
  std::filesystem::create_directories(recordsFile(store));
  pc::VirtualHost host;
  host.setWorkingFolder(workFolder);
  host.script().atRetrace(kLegalPasses).tap(Key::Enter);
  Autopilot pilot(path);
  auto race = std::make_unique<Race>();
  bool ended = false;
  std::int64_t endRetraces = 0;
  host.setFrameHook([&](std::int64_t) {
    if (ended) return;
    if (threeLapsDone(*race)) {
      host.press(Key::Esc);
      ended = true;
      endRetraces = host.retraces();
      host.script().atRetrace(endRetraces + 100).tap(Key::Enter);
      return;
    }
    pilot.drive(host, *race);
  });
  EXPECT_EQ(runRecordedGame(kit, host, *race, options, store, "test 1", false), 0);
  const std::vector<std::string> errors = host.errors();
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[1].find("1st on the track, is not in the records"), std::string::npos);
  // The screen waited for the key, and shows white text on black.
  EXPECT_EQ(host.retraces(), endRetraces + 100);
  const auto& image = host.shownImage();
  const std::set<std::uint8_t> colours(image.begin(), image.begin() + kLayerSize);
  EXPECT_EQ(colours, (std::set<std::uint8_t>{0, kTitleText}));
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + kLayerSize + 3 * kTitleText, image.end()),
            std::vector<std::uint8_t>(3, 63));
  // Without a key it ends by itself.
  pc::VirtualHost alone;
  alone.setWorkingFolder(workFolder);
  const std::string line = "qvrl2002: a line";
  showReportScreen(kit, alone, *race, options, std::span<const std::string>(&line, 1));
  EXPECT_EQ(alone.retraces(), kReportScreenFrames);
}

}  // namespace
}  // namespace qv::game
