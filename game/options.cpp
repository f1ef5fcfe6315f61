// The command line, read with CLI11.
#include "game/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "game/settings.h"

namespace qv::game {

// Turns the command line into an Options and looks up on disk the folders and files it names. The
// parse gathers nearly every value in a local and copies it over only when the option was given,
// so what main loaded from the settings file before stays in force otherwise. The lookups answer
// with a path, and for levels and tracks an empty one means not found. They build on each other:
// main first settles the data folder, then searches it for level files and shipped tracks.
std::string_view editionVersion() {
  return QV_EDITION_VERSION;
}

// Not only for --version: main hands the same line to runRecordedGame, so a change of its form
// reaches beyond the terminal.
std::string versionLine() {
  std::string line = "qvrl2002 ";
  line += kVersionText;
  line += " (edition ";
  line += editionVersion();
  line += ")";
  return line;
}

namespace {

// One line for the terminal: CLI11's texts may span several.
std::string oneLine(std::string text) {
  // Replacing comes before trimming, so a final line break goes too. Each character is replaced
  // singly: "a\r\nb" becomes "a", two spaces, "b".
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// Expects `args` without the program's name. Returns nothing when the program is to go on, else
// the text to print with status 0 for help and version or 2 for a command line that is refused.
// main picks stdout or stderr by that status.
std::optional<CommandLineExit> parseCommandLine(std::span<const char* const> args,
                                                Options& options) {
  CLI::App app{"Quarvel 2002, the top-down rally game of 2002.", "qvrl2002"};
  app.set_version_flag("--version", versionLine(), "Print the version and end");
  app.set_help_flag("-h,--help", "Print this help and end");
  app.footer(
      "Settings, in $XDG_CONFIG_HOME/quarvel2002/settings.ini (without XDG_CONFIG_HOME:\n"
      "~/.config/quarvel2002/settings.ini); the options above win over them:\n" +
      settingsHelp());

  // CLI11 keeps references to these locals and fills them during app.parse, so they must live
  // until then. Their starting values don't reach `options`, because each copy below asks first
  // whether the option was given.
  std::string level;
  std::string levelOption;
  std::string data;
  std::string scale;
  int volume = 0;
  bool fullscreen = false;
  bool window = false;
  bool noSound = false;
  // The returned pointers, owned by `app`, are kept for count(), which tells what a value can't:
  // --volume 0 and no --volume both leave `volume` at 0.
  auto* levelArg =
      app.add_option("LEVEL", level, "Race on this level file instead of dat/level1.lvl")
          ->option_text(" ");
  auto* levelOpt = app.add_option("--level", levelOption, "The same as LEVEL")->option_text("FILE");
  std::string track;
  auto* trackOpt =
      app.add_option("--track", track,
                     "Race on the shipped track of that name (rally, circuit, forest, river, "
                     "desert), from any folder")
          ->option_text("NAME");
  auto* dataOpt = app.add_option("--data", data,
                                 "The folder that holds dat/ (without it: the current folder if it "
                                 "holds dat/, else the installed data, else the program's folder)")
                      ->option_text("DIR")
                      ->check(CLI::ExistingDirectory);
  bool skipIntro = false;
  bool intro = false;
  auto* skipIntroOpt = app.add_flag("--skip-intro", skipIntro,
                                    "Straight to the race: no legal screen, title or dissolve");
  auto* introOpt = app.add_flag("--intro", intro,
                                "Show the legal screen, title and dissolve this time, even with "
                                "skip_intro = yes in the settings");
  auto* fullOpt = app.add_flag("--fullscreen", fullscreen, "Start in fullscreen");
  auto* windowOpt = app.add_flag("--window", window, "Start in a window");
  const std::vector<std::string> scales(pc::kScaleNames.begin(), pc::kScaleNames.end());
  auto* scaleOpt = app.add_option("--scale", scale,
                                  "sharp: the 4:3 picture (the usual), integer: whole multiples "
                                  "only with black borders, stretch: fills the window")
                       ->option_text("sharp|integer|stretch")
                       ->check(CLI::IsMember(scales));
  auto* noSoundOpt =
      app.add_flag("--no-sound", noSound, "Start with the engine sound off (S switches it on)");
  auto* volumeOpt = app.add_option("--volume", volume, "Sound volume")
                        ->option_text("0..100")
                        ->check(CLI::Range(0, 100));
  std::string play;
  std::string recordsLevel;
  auto* playOpt =
      app.add_option("--play", play, "Play a replay (Esc ends it, Space pauses, Right held: 4x)")
          ->option_text("FILE");
  // The argument may be left out: a bare --records still counts as given and leaves `recordsLevel`
  // empty. A word right after it is taken as its argument, not as LEVEL.
  auto* recordsOpt = app.add_option("--records", recordsLevel,
                                    "Print the ten best laps of the level's track (without "
                                    "LEVEL: of every track) and end")
                         ->option_text("[LEVEL]")
                         ->expected(0, 1);
  bool ghost = false;
  auto* ghostOpt =
      app.add_flag("--ghost", ghost, "Race against the ghost of the best lap kept on the track");
  bool noRecords = false;
  auto* noRecordsOpt = app.add_flag(
      "--no-records", noRecords,
      "Keep no replay and no lap record of this race, and race no ghost (a test drive)");
  std::string shotFolder;
  std::string shotFolderDefault;
  // A CLI11 check accepts with an empty string and refuses with the text of the error. Testing
  // here keeps a folder the settings file can't hold from reaching --save-settings.
  const auto fitsSettings = [](const std::string& folder) {
    return folderFitsSettings(folder) ? std::string()
                                      : "a folder of at most " + std::to_string(kMostFolderBytes) +
                                            " bytes without control characters or \" ;\"";
  };
  const auto folderOption = [&app, &fitsSettings](const char* name, std::string& folder,
                                                  const char* help) {
    return app.add_option(name, folder, help)->option_text("DIR")->check(fitsSettings);
  };
  auto* shotFolderOpt = folderOption("--screenshot-folder", shotFolder,
                                     "Where F12 saves the screen (made if need be); pictures: "
                                     "your pictures folder; without it: the current folder");
  auto* shotFolderDefaultOpt =
      folderOption("--screenshot-folder-default", shotFolderDefault,
                   "The screenshot folder when neither the settings nor --screenshot-folder "
                   "name one (the desktop entry's: pictures)");
  std::string shotFormat;
  const std::vector<std::string> shotFormats(pc::kShotFormatNames.begin(),
                                             pc::kShotFormatNames.end());
  auto* shotFormatOpt = app.add_option("--screenshot-format", shotFormat,
                                       "bmp: the 8-bit BMP of 2002 (the usual); png: a PNG picture")
                            ->option_text("bmp|png")
                            ->check(CLI::IsMember(shotFormats));
  // Bound straight to `options`, unlike the others, so it is set during the parse and has no copy
  // step below.
  app.add_flag("--save-settings", options.saveSettings,
               "Write the settings in effect to the settings file, then play");

  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed;
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.emplace_back(*it);
  try {
    // Help and version leave the parse as exceptions too. CLI11 derives both from ParseError, so
    // their handlers must stand before it, or --help would end with status 2.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return CommandLineExit{0, app.help()};
  } catch (const CLI::CallForVersion& e) {
    return CommandLineExit{0, std::string(e.what()) + "\n"};
  } catch (const CLI::ParseError& e) {
    return CommandLineExit{2, "qvrl2002: " + oneLine(e.what()) + " (try --help)\n"};
  }
  // Options that cannot go together, checked here rather than by CLI11, whose
  // help would list them beside every option.
  for (const auto& [a, b] : {std::pair{levelArg, levelOpt}, std::pair{fullOpt, windowOpt},
                             std::pair{skipIntroOpt, introOpt}, std::pair{levelArg, trackOpt},
                             std::pair{levelOpt, trackOpt}}) {
    // Of LEVEL, --level and --track no two may meet, as all three pairs are listed. With these
    // pairs ruled out, the order of the copies below can't decide which option wins.
    if (a->count() > 0 && b->count() > 0) {
      return CommandLineExit{2, "qvrl2002: " + a->get_name() + " and " + b->get_name() +
                                    " exclude each other (try --help)\n"};
    }
  }

  if (playOpt->count() > 0) options.play = play;
  if (recordsOpt->count() > 0) {
    options.records = true;
    options.recordsLevel = recordsLevel;
  }
  if (ghostOpt->count() > 0) options.ghost = true;
  if (noRecordsOpt->count() > 0) options.noRecords = true;
  if (levelArg->count() > 0) options.game.level = level;
  if (levelOpt->count() > 0) options.game.level = levelOption;
  if (trackOpt->count() > 0) options.track = track;
  if (dataOpt->count() > 0) options.game.dataFolder = data;
  if (skipIntroOpt->count() > 0) options.game.skipIntro = true;
  if (introOpt->count() > 0) options.game.skipIntro = false;
  if (fullOpt->count() > 0) options.host.fullscreen = true;
  if (windowOpt->count() > 0) options.host.fullscreen = false;
  if (scaleOpt->count() > 0) {
    // The check has let through only words from `scales`, so the search finds one. Its index
    // becomes the enum value: the second name gives 1. The order of pc::kScaleNames must therefore
    // match pc::ScaleMode.
    const auto found = std::find(scales.begin(), scales.end(), scale);
    options.host.scale = static_cast<pc::ScaleMode>(found - scales.begin());
  }
  if (noSoundOpt->count() > 0) options.game.soundAtStart = false;
  if (shotFolderOpt->count() > 0) options.host.shotFolder = shotFolder;
  if (shotFolderDefaultOpt->count() > 0) options.shotFolderDefault = shotFolderDefault;
  if (shotFormatOpt->count() > 0) {
    // The same index conversion, which ties the order of pc::kShotFormatNames to pc::ShotFormat.
    const auto found = std::find(shotFormats.begin(), shotFormats.end(), shotFormat);
    options.host.shotFormat = static_cast<pc::ShotFormat>(found - shotFormats.begin());
  }
  if (volumeOpt->count() > 0) options.host.volume = volume;
  return std::nullopt;
}

// A named folder wins without a look at its contents, and the program's folder is the last resort,
// also untested. The result may thus lack dat, which is why main runs checkDataFiles on it.
std::filesystem::path findDataFolder(const std::filesystem::path& named,
                                     const std::filesystem::path& current,
                                     const std::filesystem::path& installed,
                                     const std::filesystem::path& programFolder) {
  if (!named.empty()) return named;
  std::error_code ec;
  if (std::filesystem::is_directory(current / "dat", ec)) return current;
  if (!installed.empty() && std::filesystem::is_directory(installed / "dat", ec)) return installed;
  return programFolder;
}

namespace {

// A path whose state can't be read counts as no file instead of throwing. Symbolic links are
// followed.
bool isFile(const std::filesystem::path& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::filesystem::path findShippedTrack(std::string_view name, const std::filesystem::path& data) {
  std::filesystem::path file(name);
  // Only a bare name passes, so the search stays in dat/tracks. "." and ".." have no parent path
  // and need their own test.
  if (name.empty() || file.has_parent_path() || name == "." || name == "..") return {};
  // Appended rather than replaced, so a dot in the name survives: "rally" becomes "rally.lvl" and
  // "a.b" becomes "a.b.lvl".
  if (file.extension() != ".lvl") file += ".lvl";
  const std::filesystem::path path = data / "dat" / "tracks" / file;
  return isFile(path) ? path : std::filesystem::path();
}

// A relative name is tried in the current folder, then the data folder, then as a shipped track,
// so a player's own file hides a track of that name. An absolute path is tried only as it stands.
std::filesystem::path findLevelFile(const std::filesystem::path& named,
                                    const std::filesystem::path& current,
                                    const std::filesystem::path& data) {
  if (named.empty()) return {};
  if (named.is_absolute()) return isFile(named) ? named : std::filesystem::path();
  // Must return exactly current / named: main compares against that to keep the path as the player
  // typed it.
  if (isFile(current / named)) return current / named;
  if (isFile(data / named)) return data / named;
  return findShippedTrack(named.string(), data);
}

std::string shippedTrackNames(const std::filesystem::path& data) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing; the loop ends and the
  // names found so far are used.
  for (std::filesystem::directory_iterator it(data / "dat" / "tracks", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() == ".lvl" && isFile(it->path())) {
      // stem() drops only the last extension, so each listed name leads findShippedTrack back to
      // its file.
      names.push_back(it->path().stem().string());
    }
  }
  // Directory order is unspecified; sorting keeps the messages the same from run to run.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace qv::game
