// qvrl2002 [OPTIONS] [LEVEL]: the race game in a window. Without options it
// runs from the folder that holds dat\ as it always has.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "game/flow.h"
#include "game/options.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/track.h"
#include "kit/kit.h"
#include "pc/sdl_host.h"
#include "text/printable.h"

namespace {

// The folder this program was started from, for finding an installation's data.
std::filesystem::path programFolder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", ec);
  return self.parent_path();
}

// One line on the terminal, its bytes from files made printable.
void say(std::FILE* to, std::string_view line) {
  std::fputs(qv::text::printable(line).c_str(), to);
  std::fputc('\n', to);
}

// Finds the level named on the command line (--track, LEVEL or --level) and
// reads it as the race would, before any window opens; what is wrong with it
// in one line, or "".
std::string findRaceLevel(qv::game::Options& options, const std::filesystem::path& current,
                          const std::filesystem::path& data) {
  using namespace qv::game;
  if (!options.track.empty()) {
    options.game.level = findShippedTrack(options.track, data);
    if (options.game.level.empty()) {
      return "qvrl2002: no track is called \"" + options.track + "\" (the tracks in " +
             (data / "dat" / "tracks").string() + ": " + shippedTrackNames(data) + ")";
    }
  } else if (!options.game.level.empty()) {
    const std::filesystem::path found = findLevelFile(options.game.level, current, data);
    if (found.empty()) {
      return "qvrl2002: " + options.game.level.string() + ": Datei nicht gefunden (not in " +
             current.string() + ", nor in " + data.string() +
             ", nor a track: " + shippedTrackNames(data) + ")";
    }
    // A path found from the current folder stays as the player gave it.
    if (found != current / options.game.level) options.game.level = found;
  }
  return options.game.level.empty() ? std::string() : checkLevelFile(options.game.level);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qv::game;
  using qv::text::printable;
  Options options;
  const std::filesystem::path settings = settingsPath();
  const std::vector<std::string> reports = loadSettingsFile(settings, options);
  const std::span<const char* const> args(argv + 1,
                                          static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  if (const auto exit = parseCommandLine(args, options)) {
    std::fputs(printable(exit->text, true).c_str(), exit->status == 0 ? stdout : stderr);
    return exit->status;
  }
  for (const std::string& r : reports) say(stderr, "qvrl2002: " + r);

  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  const std::filesystem::path own = programFolder(argc > 0 ? argv[0] : nullptr);
  const std::filesystem::path installed = (own / QV_DATA_FROM_BIN).lexically_normal();
  const std::filesystem::path data =
      findDataFolder(options.game.dataFolder, current, installed, own);

  if (options.records) {
    if (!options.recordsLevel.empty()) {
      const std::filesystem::path found = findLevelFile(options.recordsLevel, current, data);
      if (!found.empty()) options.recordsLevel = found;
    }
    std::string fault;
    const std::string table = recordsReport(storeFolder(), options.recordsLevel, fault);
    if (!fault.empty()) {
      say(stderr, fault);
      return 1;
    }
    std::fputs(printable(table, true).c_str(), stdout);
    return 0;
  }

  // A replay that cannot be played is said in one line before any window opens.
  Replay replay;
  if (!options.play.empty()) {
    if (const std::string fault = loadReplayToPlay(options.play, replay); !fault.empty()) {
      say(stderr, fault);
      return 2;
    }
  }

  if (options.play.empty()) {
    if (const std::string fault = findRaceLevel(options, current, data); !fault.empty()) {
      say(stderr, fault);
      return 1;
    }
  }

  // The current folder is the machine's working folder, as it always was.
  options.game.dataFolder = data == current ? std::filesystem::path() : data;
  if (const std::string fault = checkDataFiles(data); !fault.empty()) {
    say(stderr, fault);
    return 1;
  }
  if (options.saveSettings) {
    const std::string fault = saveSettingsFile(settings, options);
    if (fault.empty()) {
      say(stdout, "qvrl2002: settings saved in " + settings.string());
    } else {
      say(stderr, "qvrl2002: settings not saved: " + fault);
    }
  }

  try {
    qv::kit::Kit kit;
    qv::pc::HostOptions hostOptions = options.host;
    if (hostOptions.shotFolder.empty()) hostOptions.shotFolder = options.shotFolderDefault;
    if (!hostOptions.shotFolder.empty()) {
      hostOptions.shotFolder = shotFolderFor(hostOptions.shotFolder);
    }
    qv::pc::SdlHost host(hostOptions);
    const auto race = std::make_unique<Race>();
    // The game runs on a thread of its own; this one looks after the window.
    return host.runGame([&] {
      if (!options.play.empty()) return playReplay(kit, host, *race, replay, options.game);
      // Without a store the race is kept nowhere.
      return runRecordedGame(kit, host, *race, options.game,
                             options.noRecords ? std::filesystem::path() : storeFolder(),
                             versionLine(), options.ghost && !options.noRecords,
                             options.replaysKept);
    });
  } catch (const qv::pc::ProgramExit& exit) {
    // The window was closed while the host was being set up.
    return exit.status;
  } catch (const std::exception& e) {
    say(stderr, std::string("qvrl2002: ") + e.what());
    return 1;
  }
}
