// Figures for the picture machinery: the sampling rotated draw per box pixel,
// the picture work of one race frame (88 tiles through the prepared path and
// the car), and the floor of a frame (one fill and one copy of a layer).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/picture.h"

namespace {

using qv::kLayerSize;
namespace pic = qv::picture;

std::vector<std::uint8_t> benchPicture(int w, int h, int seed) {
  std::vector<std::uint8_t> p(pic::pictureBytes(w, h));
  p[0] = static_cast<std::uint8_t>((w * 8) & 0xFF);
  p[1] = static_cast<std::uint8_t>((w * 8) >> 8);
  p[2] = static_cast<std::uint8_t>(h);
  p[3] = 0;
  std::uint32_t s = 0x9E3779B9u * static_cast<std::uint32_t>(seed + 1);
  for (std::size_t k = 4; k < p.size(); ++k) {
    s = s * 1664525u + 1013904223u;
    p[k] = static_cast<std::uint8_t>(s >> 24);  // about one pixel in 256 is colour 0
  }
  return p;
}

// A car-like picture: colour 0 around a shape of random colours, as the
// transparent pictures of the game have.
std::vector<std::uint8_t> shapedPicture(int w, int h, int seed) {
  auto p = benchPicture(w, h, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = 2 * x - w + 1, dy = 2 * y - h + 1;
      if (dx * dx * 4 + dy * dy * 2 > w * h * 3)
        p[4 + y * w + x] = 0;
      else if (p[4 + y * w + x] == 0)
        p[4 + y * w + x] = 1;
    }
  return p;
}

// The sampling draw of one picture at one angle, zoom 100, inside the layer.
void BM_RotatedSampled(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const auto angle = static_cast<std::int16_t>(state.range(1));
  const bool transparent = state.range(2) != 0;
  const auto picture = shapedPicture(size, size, 1);
  std::vector<std::uint8_t> layer(kLayerSize, 0);
  pic::setPutMode(transparent ? pic::PutMode::Transparent : pic::PutMode::Solid);
  for (auto _ : state) {
    pic::drawRotated(layer.data(), 100, 60, picture, angle, 100);
    benchmark::ClobberMemory();
  }
  pic::setPutMode(pic::PutMode::Transparent);
  state.counters["box_pixel_time"] = benchmark::Counter(
      static_cast<double>(size * size),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RotatedSampled)
    ->ArgNames({"size", "angle", "transparent"})
    ->ArgsProduct({{32, 22}, {0, 17, 32, 64, 100}, {0, 1}});

// One race frame's picture work: the 11 x 8 tiles of 32 x 32 at zoom 101 in
// solid mode at (32c - subX, 32r - subY) with the four rotations, then the
// 22 x 22 car at zoom 100 in transparent mode at (149, 89). The sub-cell
// offsets run through 0..32 and the car's angle through all 256 values.
template <bool kPrepared>
void raceFramePictures(benchmark::State& state) {
  constexpr int kKinds = 30;
  std::vector<std::vector<std::uint8_t>> tiles;
  std::vector<pic::PreparedPicture> prepared(kKinds);
  for (int k = 0; k < kKinds; ++k) {
    tiles.push_back(benchPicture(32, 32, k));
    prepared[k].prepare(tiles.back(), 101);
  }
  const auto car = shapedPicture(22, 22, 99);
  std::vector<std::uint8_t> layer(kLayerSize, 0);
  int frame = 0;
  for (auto _ : state) {
    const int subX = frame % 33;
    const int subY = (frame * 7) % 33;
    pic::setPutMode(pic::PutMode::Solid);
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 11; ++c) {
        const int kind = (c * 7 + r * 3 + frame) % kKinds;
        const auto x = static_cast<std::int16_t>(32 * c - subX);
        const auto y = static_cast<std::int16_t>(32 * r - subY);
        const auto rotation = static_cast<std::int16_t>(((c + r * 3 + frame) & 3) * 64);
        if constexpr (kPrepared) {
          prepared[kind].draw(layer.data(), x, y, rotation);
        } else {
          pic::drawRotated(layer.data(), x, y, tiles[kind], rotation, 101);
        }
      }
    }
    pic::setPutMode(pic::PutMode::Transparent);
    pic::drawRotated(layer.data(), 149, 89, car, static_cast<std::int16_t>(frame * 37), 100);
    benchmark::ClobberMemory();
    ++frame;
  }
  state.counters["box_pixel_time"] =
      benchmark::Counter(88 * 32 * 32 + 22 * 22, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
void BM_RaceFramePictures(benchmark::State& state) {
  raceFramePictures<true>(state);
}
void BM_RaceFramePicturesAllSampled(benchmark::State& state) {
  raceFramePictures<false>(state);
}
BENCHMARK(BM_RaceFramePictures);
BENCHMARK(BM_RaceFramePicturesAllSampled);

// The floor of a frame: every byte of a layer written once and copied once.
void BM_FrameFloor(benchmark::State& state) {
  std::vector<std::uint8_t> frameLayer(kLayerSize, 0);
  std::vector<std::uint8_t> screen(kLayerSize, 0);
  int frame = 0;
  for (auto _ : state) {
    std::memset(frameLayer.data(), frame & 0xFF, kLayerSize);
    benchmark::DoNotOptimize(frameLayer.data());
    benchmark::ClobberMemory();
    std::memcpy(screen.data(), frameLayer.data(), kLayerSize);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
    ++frame;
  }
}
BENCHMARK(BM_FrameFloor);

}  // namespace
