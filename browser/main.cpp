// The race game in a browser page: the data files embedded under /game, the
// store (replays, records) on the browser's IndexedDB under /store, and the
// page's address for the options:
//   ?level=forest      a shipped track by name (rally, circuit, forest, river, desert)
//   ?level-file=NAME   a level file the page was given (kept in the store's levels/)
//   ?play=NAME         a replay the page was given (kept in the store's uploads/)
//   ?skip-intro ?ghost ?no-sound ?volume=N   as on the command line
//   ?test-clock        the race waits at the race frames the page names
// An address without options takes the settings the page saved (the store's
// web-settings: the same options, one line).
#include <emscripten.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "browser/url_options.h"
#include "game/flow.h"
#include "game/race.h"
#include "game/session.h"
#include "kit/kit.h"
#include "pc/web_host.h"

namespace {

// clang-format off
// The store lives in the browser's IndexedDB: read in at the start, written
// back at the end (and by the page when it keeps a file it was given).
EM_ASYNC_JS(void, qv_open_store, (), {
  FS.mkdir('/store');
  FS.mount(IDBFS, {}, '/store');
  await new Promise(r => FS.syncfs(true, r));
  for (const d of ['/store/quarvel2002', '/store/quarvel2002/levels', '/store/quarvel2002/uploads']) {
    try { FS.mkdir(d); } catch (e) {}
  }
  qv.storeOpened();
});
EM_ASYNC_JS(void, qv_save_store, (), { await qv.saveStore(); });
EM_JS(void, qv_query, (char* out, int size), { stringToUTF8(location.search, out, size); });
EM_JS(void, qv_ended, (int status), { qv.ended(status); });
EM_JS(void, qv_race_state, (double frame, int cellX, int cellY, double subX, double subY,
                            double speed, int lastTone, int baseTone, const char* frames, const char* notes,
                            double shown, double played), {
  qv.state = {frame, cellX, cellY, subX, subY, speed, lastTone, baseTone, frames: UTF8ToString(frames),
              notes: UTF8ToString(notes), shown, played};
});
// clang-format on

// The 16 hex digits of v into out (17 bytes with the end), with nothing
// allocated: the page reads the race as it runs.
void hex(std::uint64_t v, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 15; i >= 0; --i, v >>= 4) out[i] = kDigits[v & 15];
  out[16] = 0;
}

// Hands the page what it shows of the race and the host (qv.state).
void publishState(const qv::pc::WebHost& host, const qv::game::Race& r) {
  char frames[17];
  char notes[17];
  hex(host.framesDigest(), frames);
  hex(host.notesDigest(), notes);
  qv_race_state(static_cast<double>(host.raceFrames()), r.carCellX, r.carCellY, r.carSubX,
                r.carSubY, r.carSpeed, host.lastNote().frequencyHz, r.baseTone, frames, notes,
                static_cast<double>(host.framesShown()), static_cast<double>(host.notesPlayed()));
}

int run(const qv::web::UrlOptions& url, const std::filesystem::path& store) {
  using namespace qv::game;
  GameOptions options;
  options.skipIntro = url.skipIntro;
  options.soundAtStart = url.sound;
  options.level = url.level;
  qv::kit::Kit kit;
  qv::pc::WebHost host(url.testClock, url.volume);
  host.setWorkingFolder("/game");
  const auto race = std::make_unique<Race>();
  host.setYieldHook([&host, &r = *race] { publishState(host, r); });
  int status = 0;
  if (!url.play.empty()) {
    Replay replay;
    if (const std::string fault = loadReplayToPlay(url.play, replay); !fault.empty()) {
      host.reportError(fault);
      return 2;
    }
    status = playReplay(kit, host, *race, replay, options);
  } else {
    const std::string version = std::string("qvrl2002 ") + std::string(kVersionText) +
                                " (edition " QV_EDITION_VERSION ", web)";
    status = runRecordedGame(kit, host, *race, options, store, version, url.ghost);
  }
  host.showPicture();
  host.setYieldHook({});
  publishState(host, *race);
  return status;
}

}  // namespace

int main() {
  qv_open_store();
  setenv("XDG_DATA_HOME", "/store", 1);
  static char query[4096];
  qv_query(query, sizeof query);
  const std::filesystem::path store = qv::game::storeFolder();
  // An address without options takes the settings the player saved, if any.
  std::string options = query;
  if (options.empty() || options == "?") options = qv::web::readSettings(store);
  const qv::web::UrlOptions url = qv::web::parseUrlOptions(options, "/game/dat/tracks", store);
  int status = 1;
  try {
    status = run(url, store);
  } catch (const qv::pc::ProgramExit& exit) {
    status = exit.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvrl2002: %s\n", e.what());
  }
  qv_save_store();
  qv_ended(status);
  return status;
}
