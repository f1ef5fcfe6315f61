// The program's flow on the virtual host: start-up, the legal and title
// screens, the wave dissolve, the race set-up and the ways the program ends.
#include "game/flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/race.h"
#include "game/track.h"
#include "kit/kit.h"
#include "pc/virtual_host.h"
#include "tests/game/game_fixture.h"

namespace qv::game {
namespace {

using pc::Key;
using testing::GameFolder;

constexpr int kDissolveSteps = 256;

// A whole program on the virtual host in a folder of generated files.
class FlowTest : public ::testing::Test {
 protected:
  FlowTest() { host.setWorkingFolder(folder.path()); }

  int run() { return runGame(kit, host); }

  // The frames shown while `retraces` pulses had been waited for.
  std::vector<const pc::ShownFrame*> framesAt(std::int64_t retraces) const {
    std::vector<const pc::ShownFrame*> out;
    for (const auto& f : host.frames()) {
      if (f.retraces == retraces) out.push_back(&f);
    }
    return out;
  }

  GameFolder folder;
  pc::VirtualHost host;
  kit::Kit kit;
};

// True when the image has a pixel of colour c in columns x1..x2, rows y1..y2.
bool hasColour(const std::vector<std::uint8_t>& image, std::uint8_t c, int x1, int y1, int x2,
               int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (image[static_cast<std::size_t>(y) * kLayerWidth + x] == c) return true;
    }
  }
  return false;
}

TEST_F(FlowTest, KeysDuringTheLegalScreenDoNotEndTheTitle) {
  // Title pass p waits for pulse kLegalPasses + p, so the Esc typed at pulse
  // kLegalPasses + 100 is taken by pass 101.
  host.script()
      .atRetrace(10)
      .type("abc")
      .atRetrace(4000)
      .tap(Key::Space)
      .atRetrace(kLegalPasses + 100)
      .tap(Key::Esc);
  folder.remove("qvrl2002.dat");
  folder.remove("level1.lvl");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(host.keysWaiting(), 0);
  EXPECT_EQ(host.retraces(), kLegalPasses + 101 + kDissolveSteps);
  EXPECT_TRUE(host.errors().empty());
  EXPECT_FALSE(kit.started());
}

TEST_F(FlowTest, EscOnTheTitlePlaysTheDissolveAndEndsWithoutLoadingTheRace) {
  // Without the game sheet and the track the program could only fail later.
  folder.remove("qvrl2002.dat");
  folder.remove("level1.lvl");
  host.script().atRetrace(kLegalPasses).typed(pc::KeyText::of(pc::kEsc));
  EXPECT_EQ(run(), 0);
  // The key typed in the legal screen's last pulse ends the title's first pass.
  EXPECT_EQ(host.retraces(), kLegalPasses + 1 + kDissolveSteps);
  EXPECT_TRUE(host.errors().empty());
  EXPECT_TRUE(host.lines().empty());
  EXPECT_EQ(host.raceFrames(), 0);
  EXPECT_FALSE(kit.started());
}

TEST_F(FlowTest, TitleTextBlinksOnPass201AndHidesOnPass402) {
  host.keepImages(400);
  host.script().atRetrace(kLegalPasses + 450).tap(Key::Esc);
  folder.remove("qvrl2002.dat");
  EXPECT_EQ(run(), 0);
  // Title pass p shows its picture after kLegalPasses + p - 1 pulses.
  const auto pass = [&](int p) { return framesAt(kLegalPasses + p - 1); };
  ASSERT_FALSE(pass(1).empty());  // after the title's colours were set
  ASSERT_EQ(pass(201).size(), 1u);
  ASSERT_EQ(pass(402).size(), 1u);
  // Passes 2..200 and 202..401 show the same picture as the pass before.
  EXPECT_TRUE(pass(2).empty());
  EXPECT_TRUE(pass(200).empty());
  EXPECT_TRUE(pass(401).empty());
  const auto& first = pass(1).back()->image;
  const auto& shown = pass(201)[0]->image;
  const auto& hidden = pass(402)[0]->image;
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(shown.empty());
  // "Drücke eine Taste" at (100, 140) in colour 255; "V0.65a" at (175, 191) always.
  EXPECT_FALSE(hasColour(first, 255, 100, 140, 100 + 17 * 8 - 1, 147));
  EXPECT_TRUE(hasColour(shown, 255, 100, 140, 100 + 17 * 8 - 1, 147));
  EXPECT_TRUE(hasColour(first, 255, 175, 191, 175 + 6 * 8 - 1, 198));
  EXPECT_TRUE(hasColour(shown, 255, 175, 191, 175 + 6 * 8 - 1, 198));
  EXPECT_EQ(hidden, first);
  // The umlaut is printed as code page 437's 0x81: the glyph differs from "u".
  kit::Kit plain;
  ASSERT_EQ(plain.start(1, 0, 0), 0);
  plain.print(1, kit::toCp437("Drücke eine Taste"), 100, 140, 255);
  for (int y = 140; y < 148; ++y) {
    for (int x = 100; x < 100 + 17 * 8; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * kLayerWidth + x;
      EXPECT_EQ(shown[at] == 255, plain.layer(1)[at] == 255) << x << "," << y;
    }
  }
}

TEST_F(FlowTest, DissolveKeepsRowZeroWhileThePaletteFadesToBlack) {
  host.keepImages(400);
  host.script().atRetrace(kLegalPasses).tap(Key::Enter);
  folder.remove("qvrl2002.dat");  // ends the program right after the dissolve
  EXPECT_EQ(run(), 1);
  const testing::Image title = testing::titleImage();
  const std::int64_t start = kLegalPasses + 1;  // pulses before the first step
  int stepsSeen = 0;
  for (int d = 1; d <= kDissolveSteps; ++d) {
    const auto frames = framesAt(start + d - 1);
    if (frames.empty()) continue;
    ++stepsSeen;
    const auto& image = frames.back()->image;
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kLayerSize + 768));
    SCOPED_TRACE(d);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + kLayerWidth, title.pixels.begin()));
    // One palette step on every fourth step.
    for (int i = 0; i < 768; ++i) {
      const int expected = std::max(0, title.palette[i] - d / 4);
      ASSERT_EQ(image[kLayerSize + i], expected) << "palette byte " << i;
    }
  }
  EXPECT_GT(stepsSeen, 200);
  const auto last = framesAt(start + kDissolveSteps - 1);
  ASSERT_FALSE(last.empty());
  EXPECT_TRUE(std::all_of(last.back()->image.begin() + kLayerSize, last.back()->image.end(),
                          [](std::uint8_t c) { return c == 0; }));
}

TEST_F(FlowTest, FirstDissolveStepShiftsRowsWhereTheWaveIsNegative) {
  host.keepImages(400);
  host.script().atRetrace(kLegalPasses).tap(Key::Enter);
  folder.remove("qvrl2002.dat");
  run();
  // d = 1: offset = floor(sin(y / 10 + 0.1) / 4), -1 where the sine is
  // negative (row 40: sin 4.1 < 0), 0 where it is not (row 10: sin 1.1 > 0).
  const auto frames = framesAt(kLegalPasses + 1);
  ASSERT_FALSE(frames.empty());
  const auto& image = frames.back()->image;
  const testing::Image title = testing::titleImage();
  const auto at = [](int x, int y) { return static_cast<std::size_t>(y) * kLayerWidth + x; };
  for (int x = 0; x < 319; ++x) {
    ASSERT_EQ(image[at(x, 40)], title.pixels[at(x + 1, 40)]) << x;
    ASSERT_EQ(image[at(x, 10)], title.pixels[at(x, 10)]) << x;
  }
  // The rightmost pixel of a shifted row is not covered and keeps the title's.
  EXPECT_EQ(image[at(319, 40)], title.pixels[at(319, 40)]);
}

TEST_F(FlowTest, FailedImageLoadsEndWithoutMessage) {
  const struct {
    const char* file;
    std::int64_t retraces;
  } cases[] = {{"legal.dat", 0}, {"title.dat", kLegalPasses}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    GameFolder files;
    files.remove(c.file);
    pc::VirtualHost machine;
    machine.setWorkingFolder(files.path());
    kit::Kit k;
    EXPECT_EQ(runGame(k, machine), 1);
    EXPECT_EQ(machine.retraces(), c.retraces);
    EXPECT_TRUE(machine.lines().empty());
    EXPECT_TRUE(machine.errors().empty());
    EXPECT_FALSE(k.started());
  }
  // A file that is there but is no picture fails the same way.
  folder.write("legal.dat", "not a picture");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(host.retraces(), 0);
}

TEST_F(FlowTest, KitStartFailurePrintsItsText) {
  const struct {
    std::int16_t code;
    const char* text;
  } cases[] = {{1, "386 or better CPU not found"},
               {2, "No EMM driver detected"},
               {3, "Not enough free EMS memory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    pc::VirtualHost machine;
    machine.setWorkingFolder(folder.path());
    kit::Kit k;
    k.failNextStart(c.code);
    EXPECT_EQ(runGame(k, machine), 1);
    EXPECT_EQ(machine.lines(), std::vector<std::string>{c.text});
    EXPECT_TRUE(machine.errors().empty());
    EXPECT_TRUE(machine.frames().empty());
    EXPECT_EQ(machine.retraces(), 0);
  }
}

TEST_F(FlowTest, EscInTheRaceEndsWithStatusZero) {
  host.script()
      .atRetrace(kLegalPasses + 3)
      .tap(Key::Up)
      .atFrame(5)
      .typed(pc::KeyText::of(pc::kEsc));
  EXPECT_EQ(run(), 0);
  // Frame 6 takes the Esc and ends before it is finished.
  EXPECT_EQ(host.raceFrames(), 5);
  EXPECT_TRUE(host.errors().empty());
  EXPECT_FALSE(kit.started());
  // A race frame was shown (the screen was black before), in the sheet's colours.
  const std::vector<std::uint8_t>& shown = host.shownImage();
  EXPECT_TRUE(
      std::any_of(shown.begin(), shown.begin() + kLayerSize, [](auto c) { return c != 0; }));
  const testing::Image sheet = testing::sheetImage();
  EXPECT_TRUE(std::equal(sheet.palette.begin(), sheet.palette.end(), shown.begin() + kLayerSize));
}

TEST_F(FlowTest, LevelFileFailuresAreReportedWithTheFileName) {
  const struct {
    const char* name;
    std::string level;  // empty: no file
    std::string report;
  } cases[] = {
      {"missing", "", "qvrl2002: dat\\level1.lvl: Datei nicht gefunden"},
      {"short", "1 2 3", "qvrl2002: dat\\level1.lvl: Eingabe nach Dateiende"},
      {"bad kind", "1 1 1 31",
       "qvrl2002: dat\\level1.lvl: Ungültige Kachel 31 bei Spalte 4, Zeile 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder files;
    if (c.level.empty()) {
      files.remove("level1.lvl");
    } else {
      files.write("level1.lvl", c.level);
    }
    pc::VirtualHost machine;
    machine.setWorkingFolder(files.path());
    machine.script().atRetrace(kLegalPasses).tap(Key::Enter);
    kit::Kit k;
    EXPECT_EQ(runGame(k, machine), 1);
    EXPECT_EQ(machine.errors(), std::vector<std::string>{c.report});
    EXPECT_EQ(machine.raceFrames(), 0);
    EXPECT_FALSE(k.started());
  }
}

// The race set-up on its own: tables and race state before the first frame.
TEST_F(FlowTest, RaceSetUpFillsTablesAndState) {
  testing::Level level;
  level.startX = "1";
  level.startY = "1";
  level.heading = "64";
  folder.write("level1.lvl", level.editorText());
  auto race = std::make_unique<Race>();
  Game g{*race, kit, host};
  race->lastKey = pc::keyText(Key::Up);
  race->carSpeed = 0.5f;
  race->damage = 99;
  race->lapSeconds = 12;
  startUp(g);
  kit.box(1, 0, 0, 319, 199, 5);
  setUpRace(g);

  // The car stands on cell (6, 4) heading right, with its history.
  EXPECT_EQ(race->carCellX + 5, 6);
  EXPECT_EQ(race->carCellY + 3, 4);
  EXPECT_EQ(race->carSubX, 16.0f);
  EXPECT_EQ(race->carSubY, 16.0f);
  EXPECT_EQ(race->carSpeed, 0.0f);
  EXPECT_EQ(race->motionHeading, 64.0f);
  for (int i = 1; i <= 62; ++i) EXPECT_EQ(race->headingHistory[i], 64.0f) << i;
  EXPECT_EQ(race->damage, 0);
  EXPECT_EQ(race->lapSeconds, 0);
  EXPECT_EQ(race->lapNumber, 1);
  EXPECT_EQ(race->bestTimeText, "01:00");
  EXPECT_EQ(race->bestTimeSeconds, 60);
  EXPECT_EQ(race->carFramePos[5][4][1], 51);
  EXPECT_EQ(race->tileKind(64, 64), level.kind(64, 64));

  // Tile k is the 32 x 32 block at (32 c + 7, 32 (r - 1)) of the sheet.
  const testing::Image sheet = testing::sheetImage();
  for (int k : {1, 6, 7, 30}) {
    SCOPED_TRACE(k);
    const auto bytes = race->tilePictureBytes(k);
    ASSERT_EQ(picture::pictureWidth(bytes), 32);
    ASSERT_EQ(picture::pictureHeight(bytes), 32);
    const int x0 = 32 * ((k - 1) % 6 + 1) + 7;
    const int y0 = 32 * ((k - 1) / 6);
    EXPECT_EQ(race->tileSheetPos[k][1], x0);
    EXPECT_EQ(race->tileSheetPos[k][2], y0);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        ASSERT_EQ(bytes[4 + 32 * y + x], sheet.pixels[(y0 + y) * kLayerWidth + x0 + x]);
      }
    }
  }

  // Layers 1 and 0 cleared, the sheet on layer 2, its colours shown.
  EXPECT_TRUE(std::all_of(kit.layer(1), kit.layer(1) + kLayerSize, [](auto c) { return c == 0; }));
  EXPECT_TRUE(std::all_of(kit.layer(0), kit.layer(0) + kLayerSize, [](auto c) { return c == 0; }));
  EXPECT_TRUE(std::equal(sheet.pixels.begin(), sheet.pixels.end(), kit.layer(2)));
  EXPECT_EQ(kit.shownPalette(), sheet.palette);

  // The lap clock's first event falls due one second after set-up.
  // (Each call into the host costs it a little time.)
  EXPECT_EQ(host.takeClockEvents(), 0);
  host.advance(pc::kClockEventTime - 1000);
  EXPECT_EQ(host.takeClockEvents(), 0);
  host.advance(1000);
  EXPECT_EQ(host.takeClockEvents(), 1);
}

// The race loop on its own: the lap clock advances at the head of the frames
// after each one-second event, and a wreck ends the program with the clock off.
TEST_F(FlowTest, RaceLoopDeliversClockEventsAndEndsOnAWreck) {
  auto race = std::make_unique<Race>();
  Game g{*race, kit, host};
  race->lastKey = pc::keyText(Key::Up);
  startUp(g);
  setUpRace(g);
  const pc::Time armed = host.now();
  const auto dueBy = [&](pc::Time t) { return (t - armed) / pc::kClockEventTime; };
  pc::Time frameStart = armed;
  std::int64_t wreckFrame = 0;
  int outOfStep = 0;
  host.setFrameHook([&](std::int64_t frame) {
    // Events due by the frame's head have been delivered, none later ones.
    const std::int64_t seconds = race->lapSeconds;
    if (seconds < dueBy(frameStart) || seconds > dueBy(host.now())) ++outOfStep;
    frameStart = host.now();
    if (wreckFrame == 0 && host.now() - armed > pc::secondsToTime(2.5)) {
      race->damage = 3001;
      wreckFrame = frame;
    }
  });
  int status = -1;
  try {
    raceLoop(g);
  } catch (const pc::ProgramExit& exit) {
    status = exit.status;
  }
  host.setFrameHook({});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(outOfStep, 0);
  ASSERT_GT(wreckFrame, 100);
  // The frame after the damage ends inside its drawing.
  EXPECT_EQ(host.raceFrames(), wreckFrame);
  EXPECT_EQ(race->lapSeconds, 2);
  EXPECT_FALSE(kit.started());
  EXPECT_EQ(host.errors(), std::vector<std::string>{"Totalschaden"});
  host.advance(2 * pc::kClockEventTime);
  EXPECT_EQ(host.takeClockEvents(), 0);
}

// The player's choices: straight to the race, the sound off at the start, a
// level file of their own, the data in another folder.
TEST_F(FlowTest, SkippingTheIntroGoesStraightToTheRace) {
  // Without the screens' pictures the intro could not even start.
  folder.remove("legal.dat");
  folder.remove("title.dat");
  host.script().atFrame(3).typed(pc::KeyText::of(pc::kEsc));
  GameOptions options;
  options.skipIntro = true;
  EXPECT_EQ(runGame(kit, host, options), 0);
  EXPECT_EQ(host.retraces(), 0);
  EXPECT_EQ(host.raceFrames(), 3);
  EXPECT_TRUE(host.errors().empty());
  // The race's first picture is the first one shown, in the sheet's colours.
  const testing::Image sheet = testing::sheetImage();
  EXPECT_TRUE(std::equal(sheet.palette.begin(), sheet.palette.end(),
                         host.shownImage().begin() + kLayerSize));
}

TEST_F(FlowTest, SoundOffAtTheStartIsAsIfSHadBeenPressed) {
  // Frame 10 takes a typed "S", which switches the sound on.
  host.script().atFrame(9).type("S").atFrame(20).typed(pc::KeyText::of(pc::kEsc));
  std::vector<std::int16_t> switches;
  auto race = std::make_unique<Race>();
  host.setFrameHook([&](std::int64_t) { switches.push_back(race->soundSwitch); });
  GameOptions options;
  options.skipIntro = true;
  options.soundAtStart = false;
  EXPECT_EQ(runGame(kit, host, *race, options), 0);
  host.setFrameHook({});
  ASSERT_EQ(switches.size(), 20u);
  for (std::size_t f = 0; f < switches.size(); ++f) {
    EXPECT_EQ(switches[f], f < 9 ? -1 : 1) << "frame " << f + 1;
  }
  // Notes only from the frame that switched the sound on.
  ASSERT_EQ(host.notes().size(), 11u);

  // The same run with the sound on from the start plays a note every frame.
  pc::VirtualHost on;
  on.setWorkingFolder(folder.path());
  on.script().atFrame(20).typed(pc::KeyText::of(pc::kEsc));
  kit::Kit k;
  options.soundAtStart = true;
  EXPECT_EQ(runGame(k, on, options), 0);
  EXPECT_EQ(on.notes().size(), 20u);
}

TEST_F(FlowTest, ALevelOfThePlayersOwnIsReadFromTheirPath) {
  GameFolder elsewhere(false);
  testing::Level level;
  level.startX = "20";
  level.startY = "30";
  level.heading = "128";
  const auto own = elsewhere.path() / "mine.lvl";
  {
    const std::string text = level.editorText();
    std::ofstream(own, std::ios::binary) << text;
  }
  folder.remove("level1.lvl");  // not read
  auto race = std::make_unique<Race>();
  host.script().atFrame(1).typed(pc::KeyText::of(pc::kEsc));
  GameOptions options;
  options.skipIntro = true;
  options.level = own;
  EXPECT_EQ(runGame(kit, host, *race, options), 0);
  EXPECT_TRUE(host.errors().empty());
  EXPECT_EQ(race->carCellX, 20);
  EXPECT_EQ(race->carCellY, 30);
  EXPECT_EQ(race->carHeading, 128.0f);

  // Its failures are reported as the usual level's are, under the path given.
  const struct {
    std::filesystem::path path;
    std::string text;
  } cases[] = {{"no/such/track.lvl", "Datei nicht gefunden"},
               {elsewhere.path(), "Datei nicht gefunden"},
               {own, "Eingabe nach Dateiende"}};
  std::ofstream(own, std::ios::binary | std::ios::trunc) << "1 2 3";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    pc::VirtualHost machine;
    machine.setWorkingFolder(folder.path());
    kit::Kit k;
    options.level = c.path;
    EXPECT_EQ(runGame(k, machine, options), 1);
    EXPECT_EQ(machine.errors(),
              std::vector<std::string>{"qvrl2002: " + c.path.string() + ": " + c.text});
  }
}

TEST_F(FlowTest, TheDataFolderHoldsTheFilesTheWorkingFolderDoesNot) {
  GameFolder empty(false);
  host.setWorkingFolder(empty.path());
  host.script().atFrame(2).typed(pc::KeyText::of(pc::kEsc));
  GameOptions options;
  options.skipIntro = true;
  options.dataFolder = folder.path();
  EXPECT_EQ(runGame(kit, host, options), 0);
  EXPECT_EQ(host.raceFrames(), 2);
  EXPECT_TRUE(host.errors().empty());

  // A level file missing there is reported with the folder looked in.
  folder.remove("level1.lvl");
  pc::VirtualHost machine;
  machine.setWorkingFolder(empty.path());
  kit::Kit k;
  EXPECT_EQ(runGame(k, machine, options), 1);
  EXPECT_EQ(machine.errors(),
            std::vector<std::string>{"qvrl2002: dat\\level1.lvl: Datei nicht gefunden (in " +
                                     folder.path().string() + ")"});
}

}  // namespace
}  // namespace qv::game
