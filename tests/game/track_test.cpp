// Reading the level file into the map and the start values, and the picture
// tables built from the game sheet.
#include "game/track.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/race.h"
#include "tests/game/game_fixture.h"
#include "tests/game/map_compare.h"

namespace qv::game {
namespace {

using testing::Level;

// Feeds level texts to the parser and checks the map, the start values and the fault it returns,
// then checks one table of picture positions by itself. A level is 8195 numbers in a fixed order:
// 4096 tile kinds row by row, 4096 rotations in the same order, then start column, start row and
// heading. Tests change single fields of a default level, turn it into text and parse it into a
// new race, so no case sees values left by another. Faults carry the number's place counted from
// 1, which is one more than its index in the vectors here.
TrackResult parse(const std::string& text, Race& race) {
  return parseTrack(testing::bytesOf(text), race);
}

// The map and start values of the default level.
void expectDefaultLevel(const Race& race) {
  // Compares with a newly built default level, so a caller may change the start fields of its own
  // level but not the kinds or rotations. An empty string from the comparison means that no cell
  // differs.
  const Level level;
  EXPECT_EQ(testing::firstDifferentCell([&](int x, int y) { return int{race.tileKind(x, y)}; },
                                        [&](int x, int y) { return int{level.kind(x, y)}; }),
            "")
      << "tile kinds";
  EXPECT_EQ(testing::firstDifferentCell([&](int x, int y) { return int{race.tileRotation(x, y)}; },
                                        [&](int x, int y) { return int{level.rotation(x, y)}; }),
            "")
      << "tile rotations";
}

// A run of blanks and line ends counts as one separator, and so does a comma with blanks around
// it. The start values 12, 7 and 64 differ from each other, so swapped fields would show.
TEST(TrackParse, SeparatorFormsLoadTheSameMap) {
  Level level;
  level.startX = "12";
  level.startY = "7";
  level.heading = "64";
  const std::vector<std::string> numbers = level.numbers();
  std::vector<std::string> extra = numbers;
  // Reading stops after number 8195. The word and the value outside the 16-bit range would each
  // give a fault if they were read, so a good result proves that they are not.
  extra.insert(extra.end(), {"99", "abc", "-70000"});
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"editor form", level.editorText()},
      {"one per line", Level::join(numbers, "\r\n", "\r\n")},
      {"carriage return only", Level::join(numbers, "\r")},
      {"commas", Level::join(numbers, ",")},
      {"commas and blanks", Level::join(numbers, "  ,   ", "  ")},
      {"blanks before line ends", Level::join(numbers, "   \r\n  ")},
      {"extra numbers", Level::join(extra, " ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto race = std::make_unique<Race>();
    const TrackResult result = parse(c.text, *race);
    ASSERT_TRUE(result.ok()) << trackFaultText(result);
    expectDefaultLevel(*race);
    EXPECT_EQ(race->carCellX, 12);
    EXPECT_EQ(race->carCellY, 7);
    EXPECT_EQ(race->carHeading, 64.0f);
  }
}

TEST(TrackParse, ReadsTheSameFromAFile) {
  Level level;
  level.heading = "192";
  const std::string text = Level::join(level.numbers(), " \r\n");
  // The temporary file is opened in binary mode, so the carriage returns and line feeds reach the
  // parser unchanged, and closing it through the deleter also removes it, even when an assertion
  // leaves the test early.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file.get());
  // Moves back to the start; without it the read would begin behind the text just written, and a
  // stream must be repositioned between writing and reading.
  std::rewind(file.get());
  auto race = std::make_unique<Race>();
  const TrackResult result = parseTrack(file.get(), *race);
  ASSERT_TRUE(result.ok()) << trackFaultText(result);
  expectDefaultLevel(*race);
  EXPECT_EQ(race->carHeading, 192.0f);
}

// How one number's text is taken, seen through the start heading.
TEST(TrackParse, NumberTexts) {
  // Values are rounded to a whole number first and checked against the 16-bit range afterwards:
  // 32767.5 lies halfway, goes to the even 32768 and overflows. A sign or a point needs at least
  // one digit, and an exponent is not accepted. The heading column means nothing in the rows with
  // a fault.
  const struct {
    std::string text;
    TrackFault fault;
    float heading;
  } cases[] = {
      {"0", TrackFault::None, 0},           {"+5", TrackFault::None, 5},
      {"-7", TrackFault::None, -7},         {"007", TrackFault::None, 7},
      {"32767", TrackFault::None, 32767},   {"-32768", TrackFault::None, -32768},
      {"2.5", TrackFault::None, 2},  // halves go to the even neighbour
      {"3.5", TrackFault::None, 4},         {"2.50001", TrackFault::None, 3},
      {"-2.5", TrackFault::None, -2},       {"-3.5", TrackFault::None, -4},
      {"7.49", TrackFault::None, 7},        {".5", TrackFault::None, 0},
      {"32768", TrackFault::Overflow, 0},   {"-32769", TrackFault::Overflow, 0},
      {"32767.5", TrackFault::Overflow, 0}, {"99999999999999999999", TrackFault::Overflow, 0},
      {"abc", TrackFault::NotANumber, 0},   {"12a", TrackFault::NotANumber, 0},
      {"1-2", TrackFault::NotANumber, 0},   {"--1", TrackFault::NotANumber, 0},
      {"+", TrackFault::NotANumber, 0},     {".", TrackFault::NotANumber, 0},
      {"1.2.3", TrackFault::NotANumber, 0}, {"1e3", TrackFault::NotANumber, 0},
      {"6\t", TrackFault::NotANumber, 0},  // a tab is no separator
      {"6\n", TrackFault::NotANumber, 0},  // nor is a bare line feed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Level level;
    level.heading = c.text;
    auto race = std::make_unique<Race>();
    const TrackResult result = parse(level.editorText(), *race);
    EXPECT_EQ(result.fault, c.fault);
    if (c.fault == TrackFault::None) {
      EXPECT_EQ(race->carHeading, c.heading);
    } else {
      // The heading is the last number, so this place also shows that the 8194 numbers before it
      // were accepted.
      EXPECT_EQ(result.number, 8195);
    }
  }
}

TEST(TrackParse, FailuresNameWhatAndWhere) {
  const std::vector<std::string> numbers = Level{}.numbers();
  std::vector<std::string> badKind = numbers;
  // Index 6 * 64 + 4 = 388 is number 389. Going back, 388 / 64 = 6 remainder 4, which gives row 7
  // and column 5 for the message. Kind 31 is the first above the valid range 1 to 30.
  badKind[6 * 64 + 4] = "31";  // column 5, row 7
  std::vector<std::string> zeroKind = numbers;
  // Index 4095 is the last kind, so this checks the far corner of the map as well as the lower end
  // of the range.
  zeroKind[63 * 64 + 63] = "0";  // column 64, row 64
  std::vector<std::string> bigRotation = numbers;
  // Index 4096 is the first rotation, number 4097. Its fault is reported by number, not by column
  // and row as for a kind.
  bigRotation[4096] = "70000";
  // The editor writes an empty start field as an empty text: 8194 numbers.
  Level emptyField;
  // The blanks around the missing field run together, so the row moves into the column's place and
  // the heading into the row's, and the input ends at number 8195. Between commas an empty field
  // is a fault of its own: "1,,2" fails at number 2, before the short input can matter.
  emptyField.startX = "";
  const struct {
    const char* name;
    std::string text;
    TrackFault fault;
    int number;
    std::string message;
  } cases[] = {
      {"empty file", "", TrackFault::EndOfInput, 1, "Eingabe nach Dateiende"},
      {"blanks only", "   ", TrackFault::EndOfInput, 1, "Eingabe nach Dateiende"},
      {"no heading",
       Level::join(std::vector<std::string>(numbers.begin(), numbers.end() - 1), " ", " "),
       TrackFault::EndOfInput, 8195, "Eingabe nach Dateiende"},
      {"empty start field", emptyField.editorText(), TrackFault::EndOfInput, 8195,
       "Eingabe nach Dateiende"},
      {"kind 31", Level::join(badKind, " "), TrackFault::BadTileKind, 6 * 64 + 5,
       "Ungültige Kachel 31 bei Spalte 5, Zeile 7"},
      {"kind 0", Level::join(zeroKind, " "), TrackFault::BadTileKind, 4096,
       "Ungültige Kachel 0 bei Spalte 64, Zeile 64"},
      {"rotation too large", Level::join(bigRotation, " "), TrackFault::Overflow, 4097,
       "Überlauf (Wert Nr. 4097)"},
      {"empty between commas", "1,,2", TrackFault::NotANumber, 2, "Ungültige Zahl (Wert Nr. 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto race = std::make_unique<Race>();
    const TrackResult result = parse(c.text, *race);
    EXPECT_EQ(result.fault, c.fault);
    EXPECT_EQ(result.number, c.number);
    EXPECT_EQ(trackFaultText(result), c.message);
  }
}

TEST(TrackParse, StartPositionIsKeptInsideTheMap) {
  // Columns are held to 1..54 and rows to 1..57, each by itself, and a value outside is no fault.
  // The offset records what happened: 16 when the cell was kept, 0 when it was raised to the lower
  // limit, 32 when it was cut to the upper one. So -3 and 200 give cell (1, 57) with offset (0,
  // 32).
  const struct {
    const char *x, *y;
    std::int16_t cellX, cellY;
    float subX, subY;
  } cases[] = {
      {"1", "1", 1, 1, 16, 16}, {"54", "57", 54, 57, 16, 16}, {"55", "58", 54, 57, 32, 32},
      {"0", "0", 1, 1, 0, 0},   {"-3", "200", 1, 57, 0, 32},  {"32767", "-32768", 54, 1, 32, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.x) + "," + c.y);
    Level level;
    level.startX = c.x;
    level.startY = c.y;
    auto race = std::make_unique<Race>();
    ASSERT_TRUE(parse(level.editorText(), *race).ok());
    EXPECT_EQ(race->carCellX, c.cellX);
    EXPECT_EQ(race->carCellY, c.cellY);
    EXPECT_EQ(race->carSubX, c.subX);
    EXPECT_EQ(race->carSubY, c.subY);
  }
}

TEST(TrackTables, CarFramePositions) {
  // The table counts from 1 in all three indices, hence the empty entries at 0. Frames stand in
  // pairs at x 0 and 17, with rows 21 apart, so each first index starts 42 lower: 42 * (3 - 1) =
  // 84 for the third. The last pair breaks the rule, with (34, 160) and (51, 160) where it would
  // give y 189.
  const std::int16_t expected[6][5][2] = {
      {},
      {{}, {0, 0}, {17, 0}, {0, 21}, {17, 21}},
      {{}, {0, 42}, {17, 42}, {0, 63}, {17, 63}},
      {{}, {0, 84}, {17, 84}, {0, 105}, {17, 105}},
      {{}, {0, 126}, {17, 126}, {0, 147}, {17, 147}},
      {{}, {0, 168}, {17, 168}, {34, 160}, {51, 160}},
  };
  auto race = std::make_unique<Race>();
  fillCarFramePos(*race);
  for (int s = 1; s <= 5; ++s) {
    for (int f = 1; f <= 4; ++f) {
      // The third index is 1 for x and 2 for y, one more than in the expected pairs.
      EXPECT_EQ(race->carFramePos[s][f][1], expected[s][f][0]) << s << "," << f;
      EXPECT_EQ(race->carFramePos[s][f][2], expected[s][f][1]) << s << "," << f;
    }
  }
}

}  // namespace
}  // namespace qv::game
