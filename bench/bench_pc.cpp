// Figures for the virtual host: the legal screen's 4001 passes of "take key;
// wait; count; wait" (what a whole-program test pays for it), and one race
// frame's machine calls with a new picture shown and an engine note.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "pc/virtual_host.h"

namespace {

using qv::pc::VirtualHost;

void BM_VirtualLegalScreen(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(qv::kLayerSize, 3);
  std::array<std::uint8_t, qv::kPaletteBytes> palette{};
  for (auto _ : state) {
    VirtualHost host;
    host.attachScreen({pixels.data(), palette.data()});
    host.present();
    for (int count = 0; count <= 4000;) {
      host.takeKey();
      host.waitRetrace();
      ++count;
      host.waitRetrace();
    }
    benchmark::DoNotOptimize(host.now());
  }
}
BENCHMARK(BM_VirtualLegalScreen)->Unit(benchmark::kMillisecond);

void BM_VirtualRaceFrame(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(qv::kLayerSize, 3);
  std::array<std::uint8_t, qv::kPaletteBytes> palette{};
  VirtualHost host;
  host.attachScreen({pixels.data(), palette.data()});
  std::uint8_t n = 0;
  for (auto _ : state) {
    host.takeClockEvents();
    host.takeKey();
    benchmark::DoNotOptimize(host.readKeyboardPort());
    host.note(200 + n, 0.15);
    pixels[n * 200u] ^= 1;  // every frame a new picture
    ++n;
    host.present();
    host.paceFrame();
  }
}
BENCHMARK(BM_VirtualRaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
