// A whole race frame on the first track: every stage in the race loop's order
// on the virtual host with the sound off, the car driven by keys recorded
// from the autopilot; and the frame drawing on its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "assets/assets.h"
#include "game/flow.h"
#include "game/race.h"
#include "game/stages.h"
#include "kit/kit.h"
#include "pc/virtual_host.h"
#include "tests/support/autopilot.h"

namespace qv::game {
namespace {

// The data files drawn into a temporary working folder, removed afterwards.
class DataFolder {
 public:
  DataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    error_ = assets::writeAll(path_);
  }
  ~DataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path path_;
  std::string error_;
};

// A race set up on the first track, with the sound off.
struct RaceRig {
  DataFolder folder;
  pc::VirtualHost host;
  kit::Kit kit;
  std::unique_ptr<Race> race = std::make_unique<Race>();
  Game g{*race, kit, host};

  bool start() {
    if (!folder.error().empty()) return false;
    host.setWorkingFolder(folder.path());
    try {
      startUp(g);
      // The host's record of every shown screen (a copy and a hash of each)
      // is test equipment, not part of the frame: nothing is attached to it.
      host.attachScreen({});
      restart();
    } catch (const pc::ProgramExit&) {
      return false;
    }
    return true;
  }
  // Race set-up again, with every key up and the sound off.
  void restart() {
    race->dirtLevel = 0;
    race->keyFlags = {};
    host.setPort(0);
    setUpRace(g);
    race->soundSwitch = -1;
  }
};

// The autopilot's codes for that many frames, one per frame (0: none); the
// race is set up again afterwards, so the codes replay the same drive.
std::vector<std::uint8_t> recordDrive(RaceRig& rig, int frames) {
  std::vector<PathCell> path;
  for (const assets::Waypoint& w : assets::trackWaypoints()) path.push_back({w.x, w.y});
  Autopilot pilot(path);
  std::vector<std::uint8_t> codes;
  codes.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const std::uint8_t code = pilot.nextCode(*rig.race);
    codes.push_back(code);
    sendCode(rig.host, code);
    raceFrame(rig.g);
  }
  rig.restart();
  return codes;
}

void BM_RaceFrame(benchmark::State& state) {
  RaceRig rig;
  if (!rig.start()) {
    state.SkipWithError("the race could not be set up");
    return;
  }
  std::vector<std::uint8_t> codes;
  try {
    codes = recordDrive(rig, 3 * 27 * 146);
  } catch (const pc::ProgramExit&) {
    state.SkipWithError("the recorded drive ended the race");
    return;
  }
  std::size_t i = 0;
  try {
    for (auto _ : state) {
      if (i == codes.size()) {
        state.PauseTiming();
        rig.restart();
        i = 0;
        state.ResumeTiming();
      }
      sendCode(rig.host, codes[i++]);
      raceFrame(rig.g);
    }
  } catch (const pc::ProgramExit&) {
    state.SkipWithError("the race ended");
    return;
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaceFrame);

// The frame drawing alone, at positions along the recorded drive.
void BM_DrawFrame(benchmark::State& state) {
  RaceRig rig;
  if (!rig.start()) {
    state.SkipWithError("the race could not be set up");
    return;
  }
  // Views of 64 places along the track, taken every 50 frames of the drive.
  struct View {
    std::int16_t cellX, cellY;
    float subX, subY, heading, speed;
  };
  std::vector<View> views;
  try {
    const std::vector<std::uint8_t> codes = recordDrive(rig, 64 * 50);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      sendCode(rig.host, codes[i]);
      raceFrame(rig.g);
      const Race& r = *rig.race;
      if (i % 50 == 0)
        views.push_back({r.carCellX, r.carCellY, r.carSubX, r.carSubY, r.carHeading, r.carSpeed});
    }
  } catch (const pc::ProgramExit&) {
    state.SkipWithError("the recorded drive ended the race");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const View& v = views[i++ % views.size()];
    Race& r = *rig.race;
    r.carCellX = v.cellX;
    r.carCellY = v.cellY;
    r.carSubX = v.subX;
    r.carSubY = v.subY;
    r.carHeading = v.heading;
    r.carSpeed = v.speed;
    drawFrame(rig.g);
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFrame);

}  // namespace
}  // namespace qv::game
