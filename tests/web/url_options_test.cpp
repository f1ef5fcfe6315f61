/*
 * Checks how a query string becomes game options and how saved settings are read back. The parsing
 * cases pass parseUrlOptions a query with the same two folders and compare fields of the result;
 * they create neither folder. Only the settings case writes to disk, in a temporary folder it
 * removes at the end.
 */
#include "browser/url_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace qv::web {
namespace {

const std::filesystem::path kTracks = "/game/dat/tracks";
const std::filesystem::path kStore = "/store/quarvel2002";

TEST(UrlOptions, NoQueryIsTheGameAsItAlwaysWas) {
  for (const char* q : {"", "?"}) {
    const UrlOptions o = parseUrlOptions(q, kTracks, kStore);
    EXPECT_TRUE(o.level.empty());
    EXPECT_TRUE(o.play.empty());
    EXPECT_FALSE(o.skipIntro);
    EXPECT_FALSE(o.ghost);
    EXPECT_TRUE(o.sound);
    EXPECT_EQ(o.volume, 100);
    EXPECT_FALSE(o.testClock);
  }
}

TEST(UrlOptions, FlagsAndValues) {
  // A flag is on by being present: ghost= has an empty value and still counts.
  const UrlOptions o = parseUrlOptions(
      "?level=forest&skip-intro&ghost=&no-sound&volume=40&test-clock", kTracks, kStore);
  EXPECT_EQ(o.level, kTracks / "forest.lvl");
  EXPECT_TRUE(o.skipIntro);
  EXPECT_TRUE(o.ghost);
  EXPECT_FALSE(o.sound);
  EXPECT_EQ(o.volume, 40);
  EXPECT_TRUE(o.testClock);
}

TEST(UrlOptions, FilesByNameInTheStoreOnly) {
  // The leading question mark may be absent, and both %20 and + decode to a space.
  EXPECT_EQ(parseUrlOptions("level-file=My%20Track.lvl", kTracks, kStore).level,
            kStore / "levels" / "My Track.lvl");
  EXPECT_EQ(parseUrlOptions("play=a+b.qvr", kTracks, kStore).play, kStore / "uploads" / "a b.qvr");
  // In ..%2Fx.lvl the slash is encoded, so the name has to be judged after decoding.
  for (const char* q : {"level-file=..", "level-file=..%2Fx.lvl", "play=/etc/passwd",
                        "play=", "level=nowhere", "level=../forest"}) {
    const UrlOptions o = parseUrlOptions(q, kTracks, kStore);
    EXPECT_TRUE(o.level.empty()) << q;
    EXPECT_TRUE(o.play.empty()) << q;
  }
}

TEST(UrlOptions, VolumeOutOfRangeOrMalformedIsLeftAlone) {
  // 5x is refused whole; keeping its leading digits would give 5 instead of the default 100.
  for (const char* q : {"volume=101", "volume=-1", "volume=5x", "volume=", "volume=%"}) {
    EXPECT_EQ(parseUrlOptions(q, kTracks, kStore).volume, 100) << q;
  }
  EXPECT_EQ(parseUrlOptions("volume=0", kTracks, kStore).volume, 0);
}

TEST(UrlOptions, SavedSettingsAreTheFirstLineOfTheStoresFile) {
  const std::filesystem::path store =
      std::filesystem::temp_directory_path() / ("qv-web-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(store);
  EXPECT_EQ(readSettings(store), "");
  {
    // The inner block closes the stream, so the text is on disk before readSettings opens the
    // file.
    std::ofstream f(store / "web-settings", std::ios::binary);
    f << "skip-intro&volume=40\nignored\n";
  }
  EXPECT_EQ(readSettings(store), "skip-intro&volume=40");
  std::filesystem::remove_all(store);
}

}  // namespace
}  // namespace qv::web
