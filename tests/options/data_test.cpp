// Where the program finds dat/, and the pictures it checks there before the
// window opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/flow.h"
#include "game/options.h"
#include "game/track.h"
#include "tests/game/game_fixture.h"

namespace qv::game {
namespace {

// A named folder is taken as it stands, with or without dat/, so a wrong name isn't quietly
// replaced by another folder. The current and the installed folder count only if dat/ is in them,
// and the program's own is the last resort, returned unchecked.
TEST(DataFolder, NamedThenCurrentThenInstalledThenTheProgramsOwn) {
  testing::GameFolder current;
  testing::GameFolder installed;
  testing::GameFolder empty(false);
  const auto bare = empty.path() / "bare";  // no dat/ inside
  std::filesystem::create_directory(bare);
  const std::filesystem::path own = "/opt/own";
  const struct {
    std::filesystem::path named, current, installed, expect;
  } cases[] = {
      {"/named", current.path(), installed.path(), "/named"},
      {{}, current.path(), installed.path(), current.path()},
      {{}, bare, installed.path(), installed.path()},
      {{}, bare, bare, own},
      {{}, bare, {}, own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(findDataFolder(c.named, c.current, c.installed, own), c.expect);
  }
}

TEST(DataFiles, EachMissingOrBrokenPictureIsNamedWithTheFolder) {
  {
    testing::GameFolder folder;
    EXPECT_EQ(checkDataFiles(folder.path()), "");
    // Names match as the game opens them, in any case.
    std::filesystem::rename(folder.dat("title.dat"), folder.dat("TITLE.DAT"));
    EXPECT_EQ(checkDataFiles(folder.path()), "");
  }
  // The two damaged files keep two reasons apart: one whose content is no picture, and one that
  // stops too early.
  const struct {
    const char* file;
    const char* damage;  // "gone", "folder" or the bytes to write
    const char* reason;
  } cases[] = {
      {"legal.dat", "gone", "not found"},
      {"title.dat", "gone", "not found"},
      {"qvrl2002.dat", "gone", "not found"},
      {"legal.dat", "folder", "not a file"},
      {"title.dat", "not a picture", "not a picture the game can load"},
      {"qvrl2002.dat", "B", "cannot be read to its end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.damage);
    testing::GameFolder folder;
    const std::string damage = c.damage;
    // The original goes first, since a folder can't be created where a file of that name still is.
    folder.remove(c.file);
    if (damage == "folder") {
      std::filesystem::create_directory(folder.dat(c.file));
    } else if (damage != "gone") {
      folder.write(c.file, damage);
    }
    // Only one file is damaged in each folder, so comparing the whole text also shows that the
    // intact ones go unmentioned.
    EXPECT_EQ(checkDataFiles(folder.path()), "qvrl2002: dat/" + std::string(c.file) + ": " +
                                                 c.reason + " (in " + folder.path().string() + ")");
  }
}

TEST(LevelFile, FromTheStartFolderThenTheDataFolderThenAShippedTrack) {
  testing::GameFolder data;
  testing::GameFolder started;
  std::filesystem::create_directories(data.path() / "dat" / "tracks");
  for (const char* track : {"forest.lvl", "rally.lvl"}) {
    std::ofstream(data.path() / "dat" / "tracks" / track) << "1\n";
  }
  // A folder with a track's ending: it must neither be found as a level nor be listed as a track.
  std::filesystem::create_directory(data.path() / "dat" / "tracks" / "folder.lvl");
  std::ofstream(started.path() / "mine.lvl") << "1\n";
  std::ofstream(started.path() / "rally") << "1\n";  // a file of a track's name
  const auto& d = data.path();
  const auto& s = started.path();
  // The start folder comes first, so "rally" gives the file there and not the shipped track. The
  // relative forest path isn't in the start folder and is found under the data folder. A bare name
  // is tried as a shipped track, with or without .lvl; an empty path means nothing was found.
  const struct {
    std::filesystem::path named, expect;
  } cases[] = {
      {"mine.lvl", s / "mine.lvl"},
      {s / "mine.lvl", s / "mine.lvl"},
      {"dat/level1.lvl", s / "dat/level1.lvl"},
      {"dat/tracks/forest.lvl", d / "dat/tracks/forest.lvl"},
      {"forest", d / "dat/tracks/forest.lvl"},
      {"forest.lvl", d / "dat/tracks/forest.lvl"},
      {"rally", s / "rally"},
      {"desert", {}},
      {"folder", {}},
      {"sub/forest", {}},
      {d / "dat/tracks/none.lvl", {}},
      {"..", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    EXPECT_EQ(findLevelFile(c.named, s, d), c.expect);
  }
  EXPECT_EQ(findShippedTrack("rally", d), d / "dat/tracks/rally.lvl");
  // This path would lead to the existing rally.lvl, yet it is refused: a shipped track is asked
  // for by its plain name, not by a path.
  EXPECT_EQ(findShippedTrack("../tracks/rally", d), "");
  EXPECT_EQ(findShippedTrack("", d), "");
  // The names are listed without their ending, and folder.lvl is left out.
  EXPECT_EQ(shippedTrackNames(d), "forest, rally");
  EXPECT_EQ(shippedTrackNames(s), "");
}

TEST(LevelFile, IsReadAsTheRaceReadsItWithTheSameReport) {
  testing::GameFolder folder;
  EXPECT_EQ(checkLevelFile(folder.dat("level1.lvl")), "");
  // Values are counted from 1 in the report, so the x is number 3.
  folder.write("bad.lvl", "1,2,x\n");
  EXPECT_EQ(checkLevelFile(folder.dat("bad.lvl")),
            "qvrl2002: " + folder.dat("bad.lvl").string() + ": Ungültige Zahl (Wert Nr. 3)");
  EXPECT_EQ(checkLevelFile(folder.dat("none.lvl")),
            "qvrl2002: " + folder.dat("none.lvl").string() + ": Datei nicht gefunden");
  // A folder is reported in the same words as a missing file.
  EXPECT_EQ(checkLevelFile(folder.path()),
            "qvrl2002: " + folder.path().string() + ": Datei nicht gefunden");
}

}  // namespace
}  // namespace qv::game
