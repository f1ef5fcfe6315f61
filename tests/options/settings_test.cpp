// The settings file: a round trip, a malformed file, the file's place, and the
// command line winning over it.
#include "game/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qv::game {
namespace {

// host.keys is indexed by the action's value.
std::size_t key(pc::Action a) {
  return static_cast<std::size_t>(a);
}

TEST(Settings, WhatIsSavedReadsBackTheSame) {
  // Each value set here differs from its default, so a setting that is not written, or not read,
  // shows up as a difference in the fresh Options below.
  Options saved;
  saved.host.fullscreen = true;
  saved.host.scale = pc::ScaleMode::Integer;
  saved.host.volume = 35;
  saved.game.soundAtStart = false;
  saved.ghost = true;
  saved.game.skipIntro = true;
  saved.host.shotFolder = "/home/p/Bilder";
  saved.host.shotFormat = pc::ShotFormat::Png;
  saved.host.keys[key(pc::Action::SteerLeft)] = pc::HostKey::A;
  saved.host.keys[key(pc::Action::SteerRight)] = pc::HostKey::D;
  saved.host.keys[key(pc::Action::Accelerate)] = pc::HostKey::Keypad8;
  saved.host.keys[key(pc::Action::Handbrake)] = pc::HostKey::RightCtrl;
  saved.host.keys[key(pc::Action::Screenshot)] = pc::HostKey::F9;
  // Brake, sound and fullscreen keep their usual keys.

  const auto folder = std::filesystem::path(::testing::TempDir()) / "qv_settings_round_trip";
  // Leftovers of an earlier run go first. The save then has to create both folders on the way to
  // the file itself.
  std::filesystem::remove_all(folder);
  const auto path = folder / "quarvel2002" / "settings.ini";
  ASSERT_EQ(saveSettingsFile(path, saved), "");
  Options read;
  EXPECT_TRUE(loadSettingsFile(path, read).empty());
  EXPECT_EQ(read.host.fullscreen, saved.host.fullscreen);
  EXPECT_EQ(read.host.scale, saved.host.scale);
  EXPECT_EQ(read.host.volume, saved.host.volume);
  EXPECT_EQ(read.game.soundAtStart, saved.game.soundAtStart);
  EXPECT_EQ(read.ghost, saved.ghost);
  EXPECT_EQ(read.game.skipIntro, saved.game.skipIntro);
  EXPECT_EQ(read.host.shotFolder, saved.host.shotFolder);
  EXPECT_EQ(read.host.shotFormat, saved.host.shotFormat);
  EXPECT_EQ(read.host.keys, saved.host.keys);

  // The other way round too, from every value back to its default.
  Options defaults;
  // The read below goes into the Options that still hold the first set of values. A save that left
  // out the settings at their defaults would fail here: volume, for one, would stay at 35 and not
  // return to 100.
  ASSERT_EQ(saveSettingsFile(path, defaults), "");
  EXPECT_TRUE(loadSettingsFile(path, read).empty());
  EXPECT_FALSE(read.host.fullscreen);
  EXPECT_EQ(read.host.scale, pc::ScaleMode::Sharp);
  EXPECT_EQ(read.host.volume, 100);
  EXPECT_TRUE(read.game.soundAtStart);
  EXPECT_FALSE(read.ghost);
  EXPECT_FALSE(read.game.skipIntro);
  EXPECT_EQ(read.host.shotFolder, "");
  EXPECT_EQ(read.host.shotFormat, pc::ShotFormat::Bmp);
  EXPECT_EQ(read.host.keys, defaults.host.keys);
  // No .new file may be left beside the settings once the save is done.
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
  std::filesystem::remove_all(folder);
}

TEST(Settings, MalformedLinesAreReportedByNumberAndTheRestIsRead) {
  const std::string text =
      "# a comment\n"                   // 1
      "[display]\n"                     // 2
      "fullscreen = yes\n"              // 3
      "this line has no equals sign\n"  // 4
      "scale = enormous\n"              // 5
      "[sound\n"                        // 6: an unclosed section
      "volume = 140\n"                  // 7: still [display]: no such setting
      "[sound]\n"                       // 8
      "volume = 7\n"                    // 9
      "on_at_start = perhaps\n"         // 10
      "colour = red\n"                  // 11
      "[keys]\n"                        // 12
      "steer_left = Keypad 4\n"         // 13
      "brake = NoSuchKey\n"             // 14
      "jump = Space\n"                  // 15
      "another bad line\n"              // 16
      "steer_right = d\n"               // 17
      "handbrake = " +
      std::string(300, 'x') +
      "\n"           // 18: longer than a line may be
      "sound = F1";  // 19, no line end
  Options options;
  const std::vector<std::string> reports = readSettings(text, options);
  std::vector<int> lines;
  for (const std::string& r : reports) {
    ASSERT_EQ(r.rfind("line ", 0), 0u) << r;
    // The digits start after "line ", five characters in, and stoi stops at the first character
    // that isn't one.
    lines.push_back(std::stoi(r.substr(5)));
  }
  EXPECT_EQ(lines, (std::vector<int>{4, 5, 6, 7, 10, 11, 14, 15, 16, 18}))
      << ::testing::PrintToString(reports);
  // The good lines around them count.
  EXPECT_TRUE(options.host.fullscreen);
  // A refused value leaves the setting as it was, here at its default.
  EXPECT_EQ(options.host.scale, pc::ScaleMode::Sharp);
  EXPECT_EQ(options.host.volume, 7);
  EXPECT_TRUE(options.game.soundAtStart);
  EXPECT_EQ(options.host.keys[key(pc::Action::SteerLeft)], pc::HostKey::Keypad4);
  EXPECT_EQ(options.host.keys[key(pc::Action::SteerRight)], pc::HostKey::D);
  // None stands for no binding of the user's own, so an action whose line was refused stays with
  // its usual key.
  EXPECT_EQ(options.host.keys[key(pc::Action::Brake)], pc::HostKey::None);
  EXPECT_EQ(options.host.keys[key(pc::Action::Handbrake)], pc::HostKey::None);
  EXPECT_EQ(options.host.keys[key(pc::Action::Sound)], pc::HostKey::F1);
  // A report says what was wrong.
  EXPECT_NE(reports[6].find("NoSuchKey"), std::string::npos) << reports[6];
  EXPECT_NE(reports[1].find("enormous"), std::string::npos) << reports[1];
}

TEST(Settings, AwkwardKeyNamesSurviveASave) {
  // These names hold the characters that mean something in the file: ; and # for comments, =
  // between name and value, brackets round a section, and quotes and backslashes. The save must
  // write them so that the reader takes them as plain text.
  const struct {
    const char* name;  // the key's name; "" for no key
    pc::HostKey key;
  } cases[] = {
      {";", pc::HostKey::Semicolon},
      {"#", pc::HostKey::NonUsHash},
      {"=", pc::HostKey::Equals},
      {"[", pc::HostKey::LeftBracket},
      {"]", pc::HostKey::RightBracket},
      {"\\", pc::HostKey::Backslash},
      {"'", pc::HostKey::Apostrophe},
      {"Keypad 8", pc::HostKey::Keypad8},
      {"Left Shift", pc::HostKey::LeftShift},
      {"Keypad :", pc::HostKey::KeypadColon},
      {"", pc::HostKey::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::string(pc::hostKeyName(c.key)), c.name);
    Options saved;
    saved.host.keys[key(pc::Action::Brake)] = c.key;
    Options read;
    // Starts with another key, so that the saved one has to replace it. In the last case the file
    // must bring it back to None; a reader that skipped an empty value would leave B here.
    read.host.keys[key(pc::Action::Brake)] = pc::HostKey::B;
    const std::string text = formatSettings(saved);
    EXPECT_EQ(readSettings(text, read), std::vector<std::string>{}) << text;
    EXPECT_EQ(read.host.keys[key(pc::Action::Brake)], c.key) << text;
  }
  // Every named key, each bound in turn, apart from Escape, the other car
  // actions' usual keys (each their action's only one) and the second Return,
  // whose name (SDL's) is the first one's.
  int named = 0;
  for (int code = 1; code <= 0xFFFF; ++code) {
    const auto k = static_cast<pc::HostKey>(code);
    const pc::HostKey refused[] = {pc::HostKey::Escape, pc::HostKey::Left, pc::HostKey::Right,
                                   pc::HostKey::Up,     pc::HostKey::Down, pc::HostKey::Space,
                                   pc::HostKey::S};
    // Only keys whose name leads back to the same code can survive a save, as the file holds names
    // and not codes. PrintScreen is not among the refused ones, since it is a usual key of
    // screenshot, the very action bound here.
    if (pc::hostKeyName(k).empty() || pc::hostKeyNamed(pc::hostKeyName(k)) != k ||
        std::find(std::begin(refused), std::end(refused), k) != std::end(refused)) {
      continue;
    }
    ++named;
    Options saved;
    saved.host.keys[key(pc::Action::Screenshot)] = k;
    Options read;
    EXPECT_TRUE(readSettings(formatSettings(saved), read).empty()) << pc::hostKeyName(k);
    EXPECT_EQ(read.host.keys[key(pc::Action::Screenshot)], k) << pc::hostKeyName(k);
  }
  // Without this the loop would pass even if it had skipped every code.
  EXPECT_GT(named, 200);
}

TEST(Settings, FoldersWithAwkwardNamesSurviveASave) {
  // Spaces at either end, quotes, a leading ; or # and brackets would be lost or misread if
  // written bare. "x;y" and ";x" fit, while a ; after a blank further in, as in "a ;b" below, does
  // not.
  for (const char* folder : {"", "pictures", "~/shots", "/a b/c", " lead", "trail ", "x;y", ";x",
                             "\"q\"", "\"", "#hash", "[b]", "a=b", "caf\xc3\xa9"}) {
    SCOPED_TRACE(folder);
    ASSERT_TRUE(folderFitsSettings(folder));
    Options saved;
    saved.host.shotFolder = folder;
    Options read;
    // A folder to be overwritten, so that the empty name has to be read as a value and not passed
    // over.
    read.host.shotFolder = "/elsewhere";
    const std::string text = formatSettings(saved);
    EXPECT_EQ(readSettings(text, read), std::vector<std::string>{}) << text;
    EXPECT_EQ(read.host.shotFolder, folder) << text;
  }
  // What a line of the file cannot hold.
  const std::string longest(kMostFolderBytes, 'x');
  ASSERT_TRUE(folderFitsSettings(longest));
  {
    Options saved;
    // Dropping one x for the semicolon keeps the length exactly at the limit.
    saved.host.shotFolder = longest.substr(1) + ";";  // quoted, the longest line there is
    Options read;
    EXPECT_TRUE(readSettings(formatSettings(saved), read).empty());
    EXPECT_EQ(read.host.shotFolder, saved.host.shotFolder);
  }
  // Each of these would break the line format: a blank or tab before ; starts a comment, a line
  // break ends the line, and control characters are refused.
  for (const std::string& folder : {std::string("a ;b"), std::string("a\t;b"), std::string("a\nb"),
                                    std::string("a\rb"), std::string("\x1b[2J"), longest + "x"}) {
    EXPECT_FALSE(folderFitsSettings(folder)) << folder;
  }
  // and is left out when read, with its line: a control character, or " ;"
  // on a line that continues the one before.
  for (const char* text :
       {"[screenshots]\nfolder = a\x16\n", "[screenshots]\nfolder = a\n  b ;c\n"}) {
    Options read;
    const std::vector<std::string> reports = readSettings(text, read);
    // Exactly one: the continued line must not bring a second report of its own.
    ASSERT_EQ(reports.size(), 1u) << text;
    EXPECT_EQ(reports[0].rfind("line ", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find("[screenshots] folder: a folder of at most"), std::string::npos);
  }
}

TEST(Settings, ThePicturesFolderFromUserDirs) {
  // The last assignment wins. $HOME is replaced only as a whole name, so $HOMEX is not taken, and
  // neither is a relative path; both fall back to Pictures in the home folder. The result is
  // normalized: /home/p/../../etc becomes /etc.
  const struct {
    const char* userDirs;
    const char* expect;
  } cases[] = {
      {"", "/home/p/Pictures"},
      {"# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/p/Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/pics\"", "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/p/b"},
      {"XDG_PICTURES_DIR=\"$HOME\"", "/home/p"},
      {"XDG_PICTURES_DIR=\"$HOMEX/a\"", "/home/p/Pictures"},
      {"XDG_PICTURES_DIR=\"relative\"", "/home/p/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/../../etc\"", "/etc"},
      {"XDG_MUSIC_DIR=\"$HOME/M\"", "/home/p/Pictures"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picturesFolder(c.userDirs, "/home/p"), c.expect) << c.userDirs;
  }
  // A home folder that is not absolute gives nothing to build on, so there is no pictures folder
  // at all.
  EXPECT_EQ(picturesFolder("", "relative"), "");
}

TEST(Settings, KeysThatCannotBeBoundAreSaidByTheirLine) {
  const struct {
    const char* text;
    int line;
    const char* said;
    pc::Action action;  // the binding left out, to its usual key
  } cases[] = {
      {"[keys]\nbrake = ;\n", 2, "\";\" starts a comment", pc::Action::Brake},
      {"[keys]\naccelerate = Escape\n", 2, "Escape ends the program", pc::Action::Accelerate},
      {"[keys]\naccelerate = W\nbrake = w\n", 3, "W is bound to accelerate already (line 2)",
       pc::Action::Brake},
      {"[keys]\nbrake = Up\n", 2, "Up is the usual key of accelerate", pc::Action::Brake},
      {"[keys]\nbrake = F12\nsteer_left = PrintScreen\n", 3, "usual key of screenshot",
       pc::Action::SteerLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Options options;
    const std::vector<std::string> reports = readSettings(c.text, options);
    ASSERT_FALSE(reports.empty());
    // The line and the section come first in a report, so their place is checked as a prefix, the
    // wording after it only by a part.
    EXPECT_EQ(reports[0].rfind("line " + std::to_string(c.line) + ": [keys] ", 0), 0u)
        << reports[0];
    EXPECT_NE(reports[0].find(c.said), std::string::npos) << reports[0];
    EXPECT_EQ(options.host.keys[key(c.action)], pc::HostKey::None);
  }
  {
    // Refusing brake = Up gives brake back its usual Down, which sound holds.
    Options options;
    // On its own, sound = Down would be fine as long as brake was bound to something else. Once
    // brake's line is refused that no longer holds, so refusing one binding means checking the
    // others again. The reports still come in the order of the lines, although the first follows
    // from the second.
    const auto reports = readSettings("[keys]\nsound = Down\nbrake = Up\n", options);
    ASSERT_EQ(reports.size(), 2u) << ::testing::PrintToString(reports);
    EXPECT_EQ(reports[0].rfind("line 2: [keys] sound: Down is the usual key of brake", 0), 0u);
    EXPECT_EQ(reports[1].rfind("line 3: [keys] brake: Up is the usual key of accelerate", 0), 0u);
    // Neither binding is left, so the whole array is back to that of a fresh Options.
    EXPECT_EQ(options.host.keys, Options{}.host.keys);
  }
  // Swapping two actions' keys, or binding a usual key whose action is bound
  // elsewhere, is taken.
  Options options;
  // Clashes are judged on the bindings as a whole, not line by line: accelerate = Down stands
  // before the line that moves brake off Down, and is taken all the same. Space is free for sound
  // because handbrake goes to B.
  EXPECT_TRUE(readSettings("[keys]\naccelerate = Down\nbrake = Up\nsound = Space\n"
                           "handbrake = B\nscreenshot = F12\n",
                           options)
                  .empty());
  EXPECT_EQ(options.host.keys[key(pc::Action::Accelerate)], pc::HostKey::Down);
  EXPECT_EQ(options.host.keys[key(pc::Action::Brake)], pc::HostKey::Up);
  EXPECT_EQ(options.host.keys[key(pc::Action::Sound)], pc::HostKey::Space);
}

TEST(Settings, ReportsOfAFileNameIt) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "qv_settings_bad.ini";
  std::ofstream(path) << "[sound]\nvolume = loud\n";
  Options options;
  // A report read from a file is the one readSettings gives, with the path put in front.
  EXPECT_EQ(loadSettingsFile(path, options),
            std::vector<std::string>{path.string() +
                                     ": line 2: [sound] volume: a number 0 .. 100, not \"loud\""});
  EXPECT_EQ(options.host.volume, 100);
  // Removed before the last load, which needs the path to lead nowhere.
  std::filesystem::remove(path);
  // No file, no settings and nothing to say.
  EXPECT_TRUE(loadSettingsFile(path, options).empty());
}

TEST(Settings, AFifoOrAFolderInThePlaceOfTheFileIsNotRead) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "qv_settings_special";
  // mkfifo fails if the name is already there, so what an interrupted run left must go first.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "folder.ini");
  ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
  for (const char* name : {"fifo.ini", "folder.ini"}) {
    Options options;
    // Opening the FIFO for reading would block until a writer came.
    EXPECT_EQ(loadSettingsFile(folder / name, options),
              std::vector<std::string>{(folder / name).string() + ": not a plain file, not read"});
  }
  std::filesystem::remove_all(folder);
}

TEST(Settings, TheCommandLineWinsOverTheFile) {
  Options options;
  ASSERT_TRUE(readSettings("[display]\nfullscreen = yes\nscale = stretch\n"
                           "[sound]\nvolume = 10\non_at_start = yes\n[keys]\nhandbrake = B\n",
                           options)
                  .empty());
  // The command line wins because it is parsed second, into the same Options, and changes only the
  // fields its arguments name. The file has to be read first.
  ASSERT_FALSE(
      parseCommandLine(std::vector<const char*>{"--window", "--scale", "integer", "--no-sound"},
                       options)
          .has_value());
  EXPECT_FALSE(options.host.fullscreen);
  EXPECT_EQ(options.host.scale, pc::ScaleMode::Integer);
  EXPECT_FALSE(options.game.soundAtStart);
  // What the command line does not name keeps the file's value.
  EXPECT_EQ(options.host.volume, 10);
  EXPECT_EQ(options.host.keys[key(pc::Action::Handbrake)], pc::HostKey::B);
  // --fullscreen is no contradiction here, although an earlier call had --window: only options
  // within one command line are held against each other. The scale set by that earlier call stays.
  ASSERT_FALSE(parseCommandLine(std::vector<const char*>{"--fullscreen", "--volume", "80"}, options)
                   .has_value());
  EXPECT_TRUE(options.host.fullscreen);
  EXPECT_EQ(options.host.volume, 80);
  EXPECT_EQ(options.host.scale, pc::ScaleMode::Integer);

  // skip_intro = yes holds until --intro shows the intro once.
  ASSERT_TRUE(readSettings("[display]\nskip_intro = yes\n", options).empty());
  // A command line that says nothing about the intro must not reset the file's setting.
  ASSERT_FALSE(parseCommandLine(std::vector<const char*>{"--volume", "70"}, options).has_value());
  EXPECT_TRUE(options.game.skipIntro);
  ASSERT_FALSE(parseCommandLine(std::vector<const char*>{"--intro"}, options).has_value());
  EXPECT_FALSE(options.game.skipIntro);
}

TEST(Settings, TheFileLivesInTheConfigFolder) {
  // The variables belong to the whole test process and must be put back at the end. The text is
  // copied at once because setenv may invalidate what getenv returned; after that the pointers
  // serve only to tell whether a variable was set.
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "";
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  ::setenv("HOME", "/home/p", 1);
  EXPECT_EQ(settingsPath(), "/cfg/quarvel2002/settings.ini");
  ::setenv("XDG_CONFIG_HOME", "", 1);
  // An empty or relative XDG_CONFIG_HOME counts as unset, and .config in the home folder takes its
  // place.
  EXPECT_EQ(settingsPath(), "/home/p/.config/quarvel2002/settings.ini");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(settingsPath(), "/home/p/.config/quarvel2002/settings.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  // With neither variable there is no place for the file, which is told by an empty path.
  EXPECT_EQ(settingsPath(), "");
  // Both variables are unset by now, so one that did not exist before needs nothing more. A check
  // that ended the test early would skip this, which is why those above are EXPECT and not ASSERT.
  if (oldConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(Settings, ASaveThatCannotBeWrittenSaysWhyAndLeavesNothingBehind) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "qv_settings_blocked";
  std::filesystem::remove_all(folder);
  // A folder that isn't empty stands where the file should go, so the save can neither open it as
  // a file nor put one in its place.
  std::filesystem::create_directories(folder / "settings.ini" / "inside");
  std::ofstream(folder / "plain") << "a file, not a folder\n";
  // The settings folder's place is taken by a file; the file's by a folder.
  EXPECT_NE(saveSettingsFile(folder / "plain" / "settings.ini", Options{}), "");
  EXPECT_NE(saveSettingsFile(folder / "settings.ini", Options{}), "");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "settings.ini" / "inside"));
  // A save that fails must also clear away the .new file.
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.ini.new"));
  // An empty path is what settingsPath gives when there is no home folder; saving there must be
  // reported as well, not passed over.
  EXPECT_NE(saveSettingsFile({}, Options{}), "");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qv::game
