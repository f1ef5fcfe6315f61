// Small pictures and layers for the picture tests.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "picture/picture.h"

namespace qv::picture::testing {

using Layer = std::vector<std::uint8_t>;
using I16s = std::initializer_list<std::int16_t>;

inline Layer filledLayer(std::uint8_t colour) {
  return Layer(kLayerSize, colour);
}

inline std::uint8_t& at(Layer& layer, int x, int y) {
  return layer[y * kLayerWidth + x];
}

// A picture buffer of w x h whose pixel (x, y) is f(x, y).
inline std::vector<std::uint8_t> makePicture(int w, int h, const std::function<int(int, int)>& f) {
  std::vector<std::uint8_t> p(pictureBytes(w, h));
  p[0] = static_cast<std::uint8_t>((w * 8) & 0xFF);
  p[1] = static_cast<std::uint8_t>((w * 8) >> 8);
  p[2] = static_cast<std::uint8_t>(h & 0xFF);
  p[3] = static_cast<std::uint8_t>(h >> 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[4 + y * w + x] = static_cast<std::uint8_t>(f(x, y));
  return p;
}

// A picture without colour 0 in which neighbouring pixels differ.
inline std::vector<std::uint8_t> distinctPicture(int w, int h) {
  return makePicture(w, h, [](int x, int y) { return 1 + (x * 37 + y * 101) % 255; });
}

// Where each box pixel's colour came from: (sx, sy), or (-1, -1) where the
// draw left the box pixel alone. Found by drawing, in solid mode onto colour 0,
// one picture whose pixels are their column + 1 and one whose pixels are their
// row + 1 (so pictures up to 255 x 255). The box is drawn at (40, 30).
using SampleMap = std::vector<std::pair<int, int>>;  // index j * w + i

inline SampleMap sampleMap(int w, int h, std::int16_t angle, std::int16_t zoom) {
  const PutMode before = putMode();
  setPutMode(PutMode::Solid);
  const auto columns = makePicture(w, h, [](int x, int) { return x + 1; });
  const auto rows = makePicture(w, h, [](int, int y) { return y + 1; });
  Layer a = filledLayer(0), b = filledLayer(0);
  drawRotated(a.data(), 40, 30, columns, angle, zoom);
  drawRotated(b.data(), 40, 30, rows, angle, zoom);
  setPutMode(before);
  SampleMap map(static_cast<std::size_t>(w) * h, {-1, -1});
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int sx = at(a, 40 + i, 30 + j), sy = at(b, 40 + i, 30 + j);
      if (sx != 0) map[j * w + i] = {sx - 1, sy - 1};
    }
  return map;
}

inline int unwrittenCount(const SampleMap& map) {
  int n = 0;
  for (const auto& s : map) n += s.first < 0;
  return n;
}

// The rotated draw written out pixel by pixel exactly as its rules state, in
// 32-bit arithmetic with every range test in the inner loop; the reference for
// the optimised draws.
inline void referenceDraw(std::uint8_t* layer, int x, int y, const std::vector<std::uint8_t>& pic,
                          int angle, int zoom, bool transparent) {
  const auto& t = cosineTable();
  const std::int32_t a = angle & 255;
  const std::int32_t P = t[a] * 100 / zoom;
  const std::int32_t Q = t[(a + 64) & 255] * 100 / zoom;
  const std::int32_t w = (pic[0] | pic[1] << 8) / 8, h = pic[2] | pic[3] << 8;
  const std::int32_t hw = w / 2, hh = h / 2;
  const std::int32_t uStart = 256 * hw - hw * P + hh * Q;
  const std::int32_t vStart = 256 * hh - hh * P - hw * Q;
  for (std::int32_t j = 0; j < h; ++j) {
    std::int32_t u = uStart - j * Q, v = vStart + j * P;
    if (y + j < 0 || y + j > 199) continue;
    for (std::int32_t i = 0; i < w; ++i, u += P, v += Q) {
      if (x + i < 0 || x + i > 319) continue;
      const std::int32_t sx = u >> 8, sy = v >> 8;
      if (sy < 0 || sy >= h || sx < 0 || sx >= w) continue;
      const std::size_t idx = 4 + static_cast<std::size_t>(sy * w + sx);
      if (idx >= pic.size()) continue;  // a buffer cut short holds no such pixel
      const std::uint8_t p = pic[idx];
      if (transparent && p == 0) continue;
      layer[(y + j) * 320 + (x + i)] = p;
    }
  }
}

}  // namespace qv::picture::testing
