// Figures for the SDL host on whatever display and audio SDL finds (set
// SDL_VIDEODRIVER / SDL_AUDIODRIVER to choose): how late its sleeps wake, the
// CPU the static legal screen costs the whole process, and a race with the
// sound on (the car held on full throttle and full left lock, its damage kept
// at 0 so that it is never wrecked), called directly and through runGame as
// the game does: the CPU of the thread that runs the race, the intervals
// between race frames, and the whole process.
//
// Each figure is one run of QV_SDL_BENCH_SECONDS seconds (3 unless set); the
// CPU shares are per cent of one core over the run's wall time.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "assets/assets.h"
#include "game/flow.h"
#include "game/race.h"
#include "kit/kit.h"
#include "pc/sdl_host.h"

namespace qv::pc {
namespace {

double benchSeconds() {
  const char* s = std::getenv("QV_SDL_BENCH_SECONDS");
  const double v = s != nullptr ? std::atof(s) : 0.0;
  return v > 0 ? v : 3.0;
}

double cpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU of the process and of this thread over a stretch of wall time.
struct CpuMeter {
  double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  double thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  double wall = cpuSeconds(CLOCK_MONOTONIC);
  void report(benchmark::State& state) const {
    const double w = cpuSeconds(CLOCK_MONOTONIC) - wall;
    state.counters["process_cpu_pct"] =
        100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / w;
    state.counters["main_cpu_pct"] = 100.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread) / w;
    state.counters["seconds"] = w;
  }
};

// The value below which the given share of the sorted values lie.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

std::unique_ptr<SdlHost> openHost(benchmark::State& state) {
  try {
    return std::make_unique<SdlHost>();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

// Sleeps of 1 to 8 ms to absolute deadlines: how late they wake.
void BM_SdlSleepLateness(benchmark::State& state) {
  const auto host = openHost(state);
  if (!host) return;
  std::vector<double> late;
  for (auto _ : state) {
    const Time start = host->now();
    const Time end = start + secondsToTime(benchSeconds());
    int i = 0;
    for (Time t = host->now(); t < end; t = host->now(), ++i) {
      const Time deadline = t + secondsToTime(0.001 * (1 + i % 8));
      host->sleepUntil(deadline);
      late.push_back(timeToSeconds(host->now() - deadline) * 1e6);
    }
  }
  state.counters["late_p50_us"] = quantile(late, 0.5);
  state.counters["late_p99_us"] = quantile(late, 0.99);
  state.counters["late_max_us"] = quantile(late, 1.0);
}
BENCHMARK(BM_SdlSleepLateness)->Iterations(1)->Unit(benchmark::kSecond);

// The legal screen's passes on a still picture: take a key, wait, wait.
void BM_SdlLegalScreen(benchmark::State& state) {
  const auto host = openHost(state);
  if (!host) return;
  std::vector<std::uint8_t> pixels(kLayerSize, 3);
  std::vector<std::uint8_t> palette(kPaletteBytes, 20);
  host->attachScreen({pixels.data(), palette.data()});
  host->present();
  long passes = 0;
  CpuMeter cpu;
  for (auto _ : state) {
    const Time end = host->now() + secondsToTime(benchSeconds());
    while (host->now() < end) {
      host->takeKey();
      host->waitRetrace();
      ++passes;
      host->waitRetrace();
    }
  }
  cpu.report(state);
  state.counters["passes_per_s"] = static_cast<double>(passes) / state.counters["seconds"];
  host->attachScreen({});
}
BENCHMARK(BM_SdlLegalScreen)->Iterations(1)->Unit(benchmark::kSecond);

// The race with the sound on, on the first track; `threaded`: run as the
// game runs it, on a thread of its own beside the window's (SdlHost::runGame),
// the thread's CPU figure then the game thread's.
void sdlRace(benchmark::State& state, bool threaded) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv_bench_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  const std::filesystem::path folder = pattern;
  if (!assets::writeAll(folder).empty()) {
    state.SkipWithError("the data files could not be written");
    return;
  }
  const auto host = openHost(state);
  if (!host) return;
  host->setWorkingFolder(folder);
  kit::Kit kit;
  const auto race = std::make_unique<game::Race>();
  game::Game g{*race, kit, *host};
  const auto hold = [] {
    for (const SDL_Scancode s : {SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.state = SDL_PRESSED;
      e.key.keysym.scancode = s;
      SDL_PushEvent(&e);
    }
  };
  std::vector<double> intervals;
  intervals.reserve(1 << 16);
  long frames = 0;
  long restarts = 0;
  CpuMeter cpu;
  std::int64_t draws = 0;
  const auto drive = [&] {
    try {
      game::startUp(g);
      game::setUpRace(g);
      hold();
      cpu = CpuMeter{};
      draws = host->windowDraws();
      for (auto _ : state) {
        const Time end = host->now() + secondsToTime(benchSeconds());
        Time last = host->now();
        while (last < end) {
          try {
            // The walls cost no damage here, so that the drive goes on.
            race->damage = 0;
            game::raceFrame(g);
          } catch (const ProgramExit&) {
            // Wrecked against a wall, which shut the kit down: the race again
            // from the start.
            race->keyFlags = {};
            race->dirtLevel = 0;
            game::startUp(g);
            game::setUpRace(g);
            hold();
            ++restarts;
          }
          const Time t = host->now();
          intervals.push_back(timeToSeconds(t - last) * 1e3);
          last = t;
          ++frames;
        }
      }
    } catch (const ProgramExit&) {
      state.SkipWithError("the race could not be set up");
    }
    cpu.report(state);
    return 0;
  };
  if (threaded) {
    host->runGame(drive);
  } else {
    drive();
  }
  state.counters["frames_per_s"] = static_cast<double>(frames) / state.counters["seconds"];
  state.counters["frame_p50_ms"] = quantile(intervals, 0.5);
  state.counters["frame_p99_ms"] = quantile(intervals, 0.99);
  state.counters["frame_max_ms"] = quantile(intervals, 1.0);
  state.counters["restarts"] = static_cast<double>(restarts);
  state.counters["draws_per_s"] =
      static_cast<double>(host->windowDraws() - draws) / state.counters["seconds"];
  kit.shutDown();
  host->attachScreen({});
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void BM_SdlRace(benchmark::State& state) {
  sdlRace(state, false);
}
BENCHMARK(BM_SdlRace)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SdlRaceThreaded(benchmark::State& state) {
  sdlRace(state, true);
}
BENCHMARK(BM_SdlRaceThreaded)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace qv::pc
