// The records table: ranking, ties, the top-ten cut, tracks apart, and the
// file's text read back.
#include "game/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"

namespace qv::game {
namespace {

constexpr std::uint64_t kTrackA = 0x0123456789abcdefull, kTrackB = 0xfedcba9876543210ull;

LapRecord lap(std::uint64_t track, std::uint16_t seconds, std::string replay,
              std::uint16_t number = 1) {
  return {track,
          seconds,
          "2026-12-24 02:15:30",
          number,
          std::move(replay),
          "dat/level1.lvl",
          framesOfSeconds(seconds)};
}

std::vector<std::string> replaysOf(const std::vector<LapRecord>& rows) {
  std::vector<std::string> out;
  for (const LapRecord& r : rows) out.push_back(r.replay);
  return out;
}

TEST(Records, FastestFirstAndATieBehindTheLapThatWasThere) {
  std::vector<LapRecord> records;
  addLaps(records, std::vector<LapRecord>{lap(kTrackA, 40, "a"), lap(kTrackA, 35, "b")});
  addLaps(records, std::vector<LapRecord>{lap(kTrackA, 35, "c"), lap(kTrackA, 50, "d"),
                                          lap(kTrackA, 20, "e")});
  EXPECT_EQ(replaysOf(records), (std::vector<std::string>{"e", "b", "c", "a", "d"}));
}

TEST(Records, OnlyTheTenBestOfEachTrackAreKept) {
  std::vector<LapRecord> records;
  std::vector<LapRecord> race;
  for (std::uint16_t s = 30; s < 42; ++s) race.push_back(lap(kTrackA, s, std::to_string(s) + "a"));
  race.push_back(lap(kTrackB, 90, "b90"));
  addLaps(records, race);
  ASSERT_EQ(records.size(), 11u);
  EXPECT_EQ(trackRecords(records, kTrackA).back().seconds, 39);
  // A lap slower than the tenth does not get in; one faster pushes the tenth out.
  addLaps(records, std::vector<LapRecord>{lap(kTrackA, 40, "late")});
  EXPECT_EQ(trackRecords(records, kTrackA).back().seconds, 39);
  addLaps(records, std::vector<LapRecord>{lap(kTrackA, 39, "tie"), lap(kTrackA, 10, "best")});
  const std::vector<LapRecord> a = trackRecords(records, kTrackA);
  ASSERT_EQ(a.size(), 10u);
  EXPECT_EQ(a.front().replay, "best");
  EXPECT_EQ(a.back().replay, "38a");
  // The other track keeps its own lap, however slow.
  EXPECT_EQ(replaysOf(trackRecords(records, kTrackB)), std::vector<std::string>{"b90"});
}

TEST(Records, TheFileReadsBackAndLinesThatDoNotReadAreLeftOut) {
  const std::vector<LapRecord> rows = {lap(kTrackA, 65, "2026-12-24_02-15-30.qvr", 3),
                                       lap(kTrackB, 7, "x y.qvr", 12)};
  std::string text = formatRecords(rows);
  EXPECT_EQ(text.substr(0, text.find('\n')), kRecordsHeading);
  const std::vector<LapRecord> back = parseRecords(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].track, kTrackA);
  EXPECT_EQ(back[0].seconds, 65);
  EXPECT_EQ(back[0].date, "2026-12-24 02:15:30");
  EXPECT_EQ(back[0].lap, 3);
  EXPECT_EQ(back[0].replay, "2026-12-24_02-15-30.qvr");
  EXPECT_EQ(back[0].level, "dat/level1.lvl");
  EXPECT_EQ(back[1].replay, "x y.qvr");
  const std::string bad[] = {
      "0123456789abcdef\t65\t2026-12-24 02:15:30\t3\tr.qvr",            // a field short
      "0123456789abcdeg\t65\t2026-12-24 02:15:30\t3\tr.qvr\tl",         // no hex
      "123456789abcdef\t65\t2026-12-24 02:15:30\t3\tr.qvr\tl",          // 15 digits
      "0123456789abcdef\t-1\t2026-12-24 02:15:30\t3\tr.qvr\tl",         // a negative time
      "0123456789abcdef\t70000\t2026-12-24 02:15:30\t3\tr.qvr\tl",      // beyond 16 bits
      "0123456789abcdef\t65\t24.12.2026 02:15\t3\tr.qvr\tl",            // another date
      "0123456789abcdef\t65\t2026-12-24 02:15:30\t3\tr.qvr\tl\textra",  // a field too many
      "0123456789abcdef\t65\t2026-12-24 02:15:30\t3\t../r.qvr\tl",      // out of the folder
      "0123456789abcdef\t65\t2026-12-24 02:15:30\t3\t/etc/r.qvr\tl",    // a path of its own
      "0123456789abcdef\t65\t2026-12-24 02:15:30\t3\t..\tl",            // the folder above
      "0123456789abcdef\t65\t2026-12-24 02:15:30\t3\t\tl",              // no name
  };
  for (const std::string& line : bad) text += line + "\r\n";
  EXPECT_EQ(parseRecords(text).size(), 2u);
}

TEST(Records, TheTableListsATracksLapsOrSaysThereAreNone) {
  std::vector<LapRecord> records;
  addLaps(records,
          std::vector<LapRecord>{lap(kTrackA, 65, "r1.qvr", 2), lap(kTrackA, 59, "r1.qvr", 1),
                                 lap(kTrackB, 30, "r2.qvr")});
  const std::string one = recordsTable(records, &kTrackA);
  EXPECT_EQ(one,
            "Track level1.lvl (0123456789abcdef)\n"
            "  1.  00:59.00  2026-12-24 02:15:30  lap 1  r1.qvr\n"
            "  2.  01:05.00  2026-12-24 02:15:30  lap 2  r1.qvr\n");
  const std::string all = recordsTable(records, nullptr);
  EXPECT_EQ(all, one +
                     "\nTrack level1.lvl (fedcba9876543210)\n"
                     "  1.  00:30.00  2026-12-24 02:15:30  lap 1  r2.qvr\n");
  const std::uint64_t other = 5;
  EXPECT_EQ(recordsTable(records, &other), "Track 0000000000000005\n  no laps recorded yet\n");
  EXPECT_EQ(recordsTable({}, nullptr), "No laps recorded yet.\n");
}

TEST(Records, ALapShowsInMinutesSecondsAndWholeHundredths) {
  // A race frame lasts 8192 / 1193182 s: 145 of them 0.9956 s, 146 1.0024 s,
  // a million 6865.67 s.
  struct Case {
    std::uint32_t frames;
    const char* text;
  } const cases[] = {
      {0, "00:00.00"},    {1, "00:00.00"},      {2, "00:00.01"},
      {145, "00:00.99"},  {146, "00:01.00"},    {8739, "00:59.99"},
      {8740, "01:00.00"}, {873900, "99:59.91"}, {1000000, "114:25.67"},
  };
  for (const Case& c : cases) EXPECT_EQ(lapTimeText(c.frames), c.text) << c.frames;
  // Whole seconds take the fewest frames that last them: no hundredths shown.
  for (const std::uint16_t s : std::initializer_list<std::uint16_t>{0, 1, 49, 59, 60, 65535}) {
    const std::uint32_t f = framesOfSeconds(s);
    const std::string text = lapTimeText(f);
    EXPECT_EQ(text.substr(text.size() - 3), ".00") << s;
    EXPECT_GE(std::uint64_t{f} * kRaceFrameTicks, std::uint64_t{s} * kRaceFrameTickHz) << s;
    if (f > 0) {
      EXPECT_LT(std::uint64_t{f - 1} * kRaceFrameTicks, std::uint64_t{s} * kRaceFrameTickHz) << s;
    }
  }
  EXPECT_EQ(lapTimeText(framesOfSeconds(49)), "00:49.00");
  EXPECT_EQ(lapTimeText(framesOfSeconds(65)), "01:05.00");
}

TEST(Records, LapsRankByTheirFramesAndOldLinesReadWithTheirSeconds) {
  // Two laps the race screen showed as 49 seconds, apart by their frames.
  LapRecord slow = lap(kTrackA, 49, "slow.qvr"), fast = lap(kTrackA, 49, "fast.qvr");
  slow.frames = 7200;
  fast.frames = 7150;
  std::vector<LapRecord> records;
  addLaps(records, std::vector<LapRecord>{slow, fast});
  EXPECT_EQ(replaysOf(records), (std::vector<std::string>{"fast.qvr", "slow.qvr"}));
  EXPECT_EQ(placeAmong(records, lap(kTrackA, 48, "x")), 1u);
  LapRecord between = fast;
  between.frames = 7199;
  EXPECT_EQ(placeAmong(records, between), 2u);
  // As fast as the slower one: behind it; behind ten: not in.
  EXPECT_EQ(placeAmong(records, slow), 3u);
  std::vector<LapRecord> full;
  for (int i = 0; i < 10; ++i) full.push_back(fast);
  EXPECT_EQ(placeAmong(full, between), 0u);
  EXPECT_EQ(placeAmong(full, lap(kTrackB, 90, "other")), 1u);

  // The file keeps the frames; a line of the first records files (six
  // fields, no frames) reads with its seconds as frames.
  const std::string text =
      formatRecords(records) +
      "0123456789abcdef\t48\t2026-12-20 10:00:00\t2\told.qvr\tdat/level1.lvl\n";
  const std::vector<LapRecord> back = parseRecords(text);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].frames, 7150u);
  EXPECT_EQ(back[1].frames, 7200u);
  EXPECT_EQ(back[2].replay, "old.qvr");
  EXPECT_EQ(back[2].frames, framesOfSeconds(48));
  EXPECT_EQ(recordsTable(back, &kTrackA),
            "Track level1.lvl (0123456789abcdef)\n"
            "  1.  00:48.00  2026-12-20 10:00:00  lap 2  old.qvr\n"
            "  2.  00:49.08  2026-12-24 02:15:30  lap 1  fast.qvr\n"
            "  3.  00:49.43  2026-12-24 02:15:30  lap 1  slow.qvr\n");
  // A track whose laps know no level file is shown by its key alone.
  std::vector<LapRecord> unnamed = {lap(kTrackB, 30, "r.qvr")};
  unnamed[0].level.clear();
  EXPECT_EQ(recordsTable(unnamed, nullptr),
            "Track fedcba9876543210\n  1.  00:30.00  2026-12-24 02:15:30  lap 1  r.qvr\n");
  const std::string bad[] = {
      "0123456789abcdef\t48\t2026-12-20 10:00:00\t2\tr.qvr\tl\t",            // no frames
      "0123456789abcdef\t48\t2026-12-20 10:00:00\t2\tr.qvr\tl\t-5",          // negative
      "0123456789abcdef\t48\t2026-12-20 10:00:00\t2\tr.qvr\tl\t5000000000",  // beyond 32 bits
  };
  for (const std::string& line : bad) EXPECT_TRUE(parseRecords(line).empty()) << line;
}

TEST(Records, ATrackIsNamedByItsLevelsContents) {
  const auto a = testing::bytesOf(testing::Level{}.editorText());
  auto b = a;
  b[0] = b[0] == '1' ? '2' : '1';
  EXPECT_EQ(trackHash(a), trackHash(std::vector<std::uint8_t>(a)));
  EXPECT_NE(trackHash(a), trackHash(b));
  EXPECT_EQ(trackKey(0xabc), "0000000000000abc");
}

}  // namespace
}  // namespace qv::game
