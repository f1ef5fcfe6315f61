// The command line as a table: each option, bad values, unknown options, "--"
// and a level whose name starts with a dash.
#include "game/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::game {
namespace {

// No value means that the program goes on with the options filled in; a value holds the text to
// show and the exit status.
std::optional<CommandLineExit> parse(const std::vector<const char*>& args, Options& options) {
  return parseCommandLine(args, options);
}

// What a case checks in the options after a successful parse.
struct Expect {
  std::string level{};
  bool skipIntro = false;
  bool soundAtStart = true;
  std::string data{};
  bool fullscreen = false;
  pc::ScaleMode scale = pc::ScaleMode::Sharp;
  int volume = 100;
  bool saveSettings = false;
  std::string play{};
  bool records = false;
  std::string recordsLevel{};
  bool ghost = false;
  bool noRecords = false;
  std::string shotFolder{};
  pc::ShotFormat shotFormat = pc::ShotFormat::Bmp;
  std::string shotFolderDefault{};
  std::string track{};
};

TEST(CommandLine, EachOptionLandsInItsField) {
  // A data folder has to exist to be accepted, hence the temporary one. The string must outlive
  // the table, which holds a pointer into it.
  const std::string tmp = ::testing::TempDir();
  // --intro, --window and --scale sharp ask for what is the default anyway, so they expect no
  // change. A level with a leading dash gets through after "--" or joined on with "=". The word
  // after --records goes to recordsLevel and leaves level empty, while --ghost and --no-records
  // take no value and t.lvl stays the level to race.
  const struct {
    std::vector<const char*> args;
    Expect expect;
  } cases[] = {
      {{}, {}},
      {{"mine.lvl"}, {.level = "mine.lvl"}},
      {{"--level", "mine.lvl"}, {.level = "mine.lvl"}},
      {{"--level=other.lvl"}, {.level = "other.lvl"}},
      {{"--", "-x.lvl"}, {.level = "-x.lvl"}},
      {{"--level=-x.lvl"}, {.level = "-x.lvl"}},
      {{"--skip-intro", "t.lvl"}, {.level = "t.lvl", .skipIntro = true}},
      {{"--intro"}, {}},
      {{"--no-sound"}, {.soundAtStart = false}},
      {{"--data", tmp.c_str()}, {.data = tmp}},
      {{"--fullscreen"}, {.fullscreen = true}},
      {{"--window"}, {}},
      {{"--scale", "integer"}, {.scale = pc::ScaleMode::Integer}},
      {{"--scale=stretch"}, {.scale = pc::ScaleMode::Stretch}},
      {{"--scale", "sharp"}, {}},
      {{"--volume", "0"}, {.volume = 0}},
      {{"--volume", "100"}, {.volume = 100}},
      {{"--volume=37"}, {.volume = 37}},
      {{"--save-settings"}, {.saveSettings = true}},
      {{"--play", "race.qvr"}, {.play = "race.qvr"}},
      {{"--records"}, {.records = true}},
      {{"--records", "t.lvl"}, {.records = true, .recordsLevel = "t.lvl"}},
      {{"--ghost", "t.lvl"}, {.level = "t.lvl", .ghost = true}},
      {{"--no-records", "t.lvl"}, {.level = "t.lvl", .noRecords = true}},
      {{"--screenshot-folder", "pictures"}, {.shotFolder = "pictures"}},
      {{"--screenshot-format=png"}, {.shotFormat = pc::ShotFormat::Png}},
      {{"--screenshot-folder-default", "pictures"}, {.shotFolderDefault = "pictures"}},
      {{"--track", "forest"}, {.track = "forest"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    SCOPED_TRACE(shown);
    // Fresh for each case, or an option from the case before would still be set.
    Options options;
    const auto exit = parse(c.args, options);
    ASSERT_FALSE(exit.has_value()) << exit->text;
    EXPECT_EQ(options.game.level, c.expect.level);
    EXPECT_EQ(options.game.skipIntro, c.expect.skipIntro);
    EXPECT_EQ(options.game.soundAtStart, c.expect.soundAtStart);
    EXPECT_EQ(options.game.dataFolder, c.expect.data);
    EXPECT_EQ(options.host.fullscreen, c.expect.fullscreen);
    EXPECT_EQ(options.host.scale, c.expect.scale);
    EXPECT_EQ(options.host.volume, c.expect.volume);
    EXPECT_EQ(options.saveSettings, c.expect.saveSettings);
    EXPECT_EQ(options.play, c.expect.play);
    EXPECT_EQ(options.records, c.expect.records);
    EXPECT_EQ(options.recordsLevel, c.expect.recordsLevel);
    EXPECT_EQ(options.ghost, c.expect.ghost);
    EXPECT_EQ(options.noRecords, c.expect.noRecords);
    EXPECT_EQ(options.host.shotFolder, c.expect.shotFolder);
    EXPECT_EQ(options.host.shotFormat, c.expect.shotFormat);
    EXPECT_EQ(options.shotFolderDefault, c.expect.shotFolderDefault);
    EXPECT_EQ(options.track, c.expect.track);
  }
}

TEST(CommandLine, HelpAndVersionEndWithStatusZero) {
  for (const char* flag : {"-h", "--help"}) {
    Options options;
    const auto exit = parse({flag}, options);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0);
    EXPECT_NE(exit->text.find("qvrl2002 [OPTIONS] [LEVEL]"), std::string::npos) << exit->text;
    // The last two are lines of the settings file, which the help has to explain as well.
    for (const char* option : {"--level", "--data", "--skip-intro", "--fullscreen", "--window",
                               "--scale", "--no-sound", "--volume", "--save-settings", "--intro",
                               "[display] skip_intro = yes|no", "[keys] brake = KEY"}) {
      EXPECT_NE(exit->text.find(option), std::string::npos) << option;
    }
  }
  Options options;
  const auto exit = parse({"--version"}, options);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(exit->text, "qvrl2002 V0.65a (edition " + std::string(editionVersion()) + ")\n");
  // The comparison above would also hold with an empty edition on both sides, so that is ruled out
  // here.
  EXPECT_FALSE(editionVersion().empty());
}

TEST(CommandLine, FaultsEndWithStatusTwoOnOneLineNamingThem) {
  // The named text is the part of the command line the message must quote: the bad value where
  // there is one, otherwise the option. Of two options that contradict each other it is the later
  // one, as with --fullscreen --window. A level may be given only once, whether bare, by --level
  // or by --track.
  const struct {
    std::vector<const char*> args;
    const char* named;
  } cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"-x.lvl"}, "-x.lvl"},
      {{"--scale", "huge"}, "huge"},
      {{"--scale"}, "--scale"},
      {{"--volume", "101"}, "101"},
      {{"--volume", "-1"}, "--volume"},
      {{"--volume", "loud"}, "loud"},
      {{"--data", "/no/such/folder"}, "/no/such/folder"},
      {{"--fullscreen", "--window"}, "--window"},
      {{"--skip-intro", "--intro"}, "--intro"},
      {{"--screenshot-format", "gif"}, "gif"},
      {{"--screenshot-folder", "a ;b"}, "--screenshot-folder"},
      {{"--track", "forest", "t.lvl"}, "--track"},
      {{"one.lvl", "two.lvl"}, "two.lvl"},
      {{"one.lvl", "--level", "two.lvl"}, "--level"},
      {{"--skip-intro=maybe"}, "maybe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    Options options;
    const auto exit = parse(c.args, options);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 2);
    const std::string& text = exit->text;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("qvrl2002: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_NE(text.find("try --help"), std::string::npos) << text;
    // With an empty text, size() - 1 would wrap round to npos, which is also what find returns,
    // and the check below would pass.
    ASSERT_FALSE(text.empty());
    // The first line break is the last character, so there is exactly one line and it is ended.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "not one line: " << text;
  }
}

}  // namespace
}  // namespace qv::game
