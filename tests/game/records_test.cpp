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
  return {track, seconds, "2026-12-24 02:15:30", number, std::move(replay), "dat/level1.lvl"};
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
            "Track 0123456789abcdef (dat/level1.lvl)\n"
            "  1.  00:59  2026-12-24 02:15:30  lap 1  r1.qvr\n"
            "  2.  01:05  2026-12-24 02:15:30  lap 2  r1.qvr\n");
  const std::string all = recordsTable(records, nullptr);
  EXPECT_EQ(all, one +
                     "\nTrack fedcba9876543210 (dat/level1.lvl)\n"
                     "  1.  00:30  2026-12-24 02:15:30  lap 1  r2.qvr\n");
  const std::uint64_t other = 5;
  EXPECT_EQ(recordsTable(records, &other), "Track 0000000000000005\n  no laps recorded yet\n");
  EXPECT_EQ(recordsTable({}, nullptr), "No laps recorded yet.\n");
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
