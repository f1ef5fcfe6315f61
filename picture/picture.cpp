// Picture buffers and their drawing: the buffer's header, grab and put under
// the program-wide put mode, the cosine table, the rotated and zoomed draw
// (one sampler over the box, row by row) and the prepared pictures whose
// quarter turns at the tile zoom take a fast path of plain row copies.
#include "picture/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::picture {
namespace {

// The clip box: the whole layer, never changed.
constexpr int kClipLeft = 0;
constexpr int kClipRight = kLayerWidth - 1;
constexpr int kClipTop = 0;
constexpr int kClipBottom = kLayerHeight - 1;

// Largest picture (by its header's w x h) that PreparedPicture turns ahead;
// bigger ones are drawn by the sampling draw, which needs no extra storage.
constexpr std::size_t kMaxPreparedPixels = kLayerSize;

PutMode g_putMode = PutMode::Transparent;

int readWord(std::span<const std::uint8_t> picture, std::size_t at) {
  return picture[at] | (picture[at + 1] << 8);
}

// A picture buffer as the draws read it: the header's size and the pixel bytes
// the buffer really holds (fewer than w x h when it is cut short).
struct PictureView {
  int w = 0;
  int h = 0;
  const std::uint8_t* pixels = nullptr;
  std::size_t held = 0;

  bool empty() const { return w == 0 || h == 0; }
  bool complete() const { return held == static_cast<std::size_t>(w) * h; }
};

PictureView viewOf(std::span<const std::uint8_t> picture) {
  PictureView v;
  if (picture.size() < 4) return v;
  v.w = readWord(picture, 0) / 8;
  v.h = readWord(picture, 2);
  v.pixels = picture.data() + 4;
  v.held = std::min(picture.size() - 4, static_cast<std::size_t>(v.w) * v.h);
  return v;
}

// The sampling of one rotated draw: the steps P and Q per box column and the
// picture position, in 1/256 pixel, that the box's top-left pixel samples.
// Row starts are kept in 64 bits so that no header, however large, can
// overflow them; for pictures up to the layer's size every value fits in 32
// bits and the results are those of 32-bit arithmetic.
struct Sampling {
  std::int32_t p = 0;
  std::int32_t q = 0;
  std::int64_t uStart = 0;
  std::int64_t vStart = 0;
  std::int64_t uLimit = 0;  // 256 w: u in [0, uLimit) samples a column of the picture
  std::int64_t vLimit = 0;  // 256 h

  std::int64_t rowU(int j) const { return uStart - static_cast<std::int64_t>(j) * q; }
  std::int64_t rowV(int j) const { return vStart + static_cast<std::int64_t>(j) * p; }
  bool inside(std::int64_t u, std::int64_t v) const {
    return u >= 0 && u < uLimit && v >= 0 && v < vLimit;
  }
};

Sampling samplingFor(int w, int h, int a, int zoom) {
  const auto& t = cosineTable();
  Sampling s;
  s.p = t[a] * 100 / zoom;  // truncates toward zero
  s.q = t[(a + 64) & 255] * 100 / zoom;
  const std::int64_t hw = w / 2;
  const std::int64_t hh = h / 2;
  s.uStart = 256 * hw - hw * s.p + hh * s.q;
  s.vStart = 256 * hh - hh * s.p - hw * s.q;
  s.uLimit = 256 * static_cast<std::int64_t>(w);
  s.vLimit = 256 * static_cast<std::int64_t>(h);
  return s;
}

template <bool kTransparent>
inline void store(std::uint8_t& dst, std::uint8_t p) {
  if constexpr (kTransparent) {
    // Colour 0 leaves the layer pixel as it is. (A load-select-store without
    // the jump measured slower.)
    if (p != 0) dst = p;
  } else {
    dst = p;
  }
}

template <bool kTransparent>
void copyRow(std::uint8_t* dst, const std::uint8_t* src, int n) {
  if constexpr (kTransparent) {
    // Eight pixels a step: a byte mask of the non-zero source pixels picks
    // between source and layer.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
      std::uint64_t s8, d8;
      std::memcpy(&s8, src + k, 8);
      std::memcpy(&d8, dst + k, 8);
      const std::uint64_t nonZero = (((s8 & kLow7) + kLow7) | s8) & kHigh;
      const std::uint64_t mask = (nonZero >> 7) * 0xFF;
      d8 = (s8 & mask) | (d8 & ~mask);
      std::memcpy(dst + k, &d8, 8);
    }
    for (; k < n; ++k) store<true>(dst[k], src[k]);
  } else {
    std::memcpy(dst, src, static_cast<std::size_t>(n));
  }
}

// Draws box columns [lo, hi) of one row, all of which sample inside the
// picture; dst points at the layer pixel of box column lo, (u, v) is its sample.
template <bool kTransparent>
void sampleRow(std::uint8_t* dst, int n, std::int32_t u, std::int32_t v, const Sampling& s,
               const PictureView& pic) {
  const std::uint8_t* px = pic.pixels;
  const int w = pic.w;
  if (!pic.complete()) {
    // A buffer cut short: pixels it does not hold are not drawn.
    for (int k = 0; k < n; ++k, u += s.p, v += s.q) {
      const std::size_t at = static_cast<std::size_t>(v >> 8) * w + (u >> 8);
      if (at < pic.held) store<kTransparent>(dst[k], px[at]);
    }
    return;
  }
  if (s.q == 0) {
    // The row samples one picture row: q is 0 at angles 0 and 128, and at
    // zooms so large that q truncates to 0.
    const std::uint8_t* src = px + static_cast<std::size_t>(v >> 8) * w;
    if (s.p == 256) {
      copyRow<kTransparent>(dst, src + (u >> 8), n);
    } else {
      for (int k = 0; k < n; ++k, u += s.p) store<kTransparent>(dst[k], src[u >> 8]);
    }
  } else {
    // u and v share one 64-bit accumulator, v in the high half: inside the
    // run 0 <= u < 2^32, so adding (q << 32) + p steps both exactly.
    std::uint64_t uv = (static_cast<std::uint64_t>(v) << 32) + static_cast<std::uint32_t>(u);
    const std::uint64_t step = (static_cast<std::uint64_t>(static_cast<std::int64_t>(s.q)) << 32) +
                               static_cast<std::uint64_t>(static_cast<std::int64_t>(s.p));
    for (int k = 0; k < n; ++k, uv += step) {
      const std::size_t sx = static_cast<std::uint32_t>(uv) >> 8;
      const std::size_t sy = uv >> 40;
      store<kTransparent>(dst[k], px[sy * w + sx]);
    }
  }
}

// The rotated draw over a picture view; a is the angle already taken modulo 256.
template <bool kTransparent>
void drawSampled(std::uint8_t* layer, int x, int y, const PictureView& pic, int a, int zoom) {
  const int w = pic.w;
  const int h = pic.h;
  const int j0 = std::max(0, kClipTop - y);
  const int j1 = std::min(h, kClipBottom + 1 - y);
  const int iMin = std::max(0, kClipLeft - x);
  const int iMax = std::min(w, kClipRight + 1 - x);
  if (j0 >= j1 || iMin >= iMax) return;
  const Sampling s = samplingFor(w, h, a, zoom);
  for (int j = j0; j < j1; ++j) {
    const std::int64_t ru = s.rowU(j);
    const std::int64_t rv = s.rowV(j);
    // Along a row the samples inside the picture form one run of columns (the
    // intersection of two ranges of a linear function), so trimming the
    // clipped range from both ends leaves exactly the columns to draw.
    int lo = iMin;
    int hi = iMax;
    while (lo < hi && !s.inside(ru + std::int64_t{lo} * s.p, rv + std::int64_t{lo} * s.q)) ++lo;
    while (hi > lo && !s.inside(ru + std::int64_t{hi - 1} * s.p, rv + std::int64_t{hi - 1} * s.q)) {
      --hi;
    }
    if (lo == hi) continue;
    std::uint8_t* dst = layer + static_cast<std::ptrdiff_t>(y + j) * kLayerWidth + (x + lo);
    sampleRow<kTransparent>(dst, hi - lo, static_cast<std::int32_t>(ru + std::int64_t{lo} * s.p),
                            static_cast<std::int32_t>(rv + std::int64_t{lo} * s.q), s, pic);
  }
}

void drawSampled(std::uint8_t* layer, int x, int y, const PictureView& pic, int a, int zoom) {
  if (pic.empty()) return;
  if (g_putMode == PutMode::Transparent) {
    drawSampled<true>(layer, x, y, pic, a, zoom);
  } else {
    drawSampled<false>(layer, x, y, pic, a, zoom);
  }
}

}  // namespace

void setPutMode(PutMode mode) {
  g_putMode = mode;
}
PutMode putMode() {
  return g_putMode;
}

void putRow(std::uint8_t* dst, const std::uint8_t* src, int n) {
  if (n <= 0) return;
  if (g_putMode == PutMode::Transparent) {
    copyRow<true>(dst, src, n);
  } else {
    copyRow<false>(dst, src, n);
  }
}

int pictureWidth(std::span<const std::uint8_t> picture) {
  return picture.size() < 4 ? 0 : readWord(picture, 0) / 8;
}

int pictureHeight(std::span<const std::uint8_t> picture) {
  return picture.size() < 4 ? 0 : readWord(picture, 2);
}

bool grab(const std::uint8_t* layer, std::int16_t x1, std::int16_t y1, std::int16_t x2,
          std::int16_t y2, std::span<std::uint8_t> picture) {
  if (layer == nullptr) return false;
  if (x1 < 0 || y1 < 0 || x2 >= kLayerWidth || y2 >= kLayerHeight || x1 > x2 || y1 > y2) {
    return false;
  }
  const int w = x2 - x1 + 1;
  const int h = y2 - y1 + 1;
  if (picture.size() < pictureBytes(w, h)) return false;
  const int word0 = w * 8;
  picture[0] = static_cast<std::uint8_t>(word0 & 0xFF);
  picture[1] = static_cast<std::uint8_t>(word0 >> 8);
  picture[2] = static_cast<std::uint8_t>(h & 0xFF);
  picture[3] = static_cast<std::uint8_t>(h >> 8);
  for (int r = 0; r < h; ++r) {
    std::memcpy(picture.data() + 4 + static_cast<std::size_t>(r) * w,
                layer + static_cast<std::ptrdiff_t>(y1 + r) * kLayerWidth + x1,
                static_cast<std::size_t>(w));
  }
  return true;
}

void put(std::uint8_t* layer, std::int16_t x, std::int16_t y,
         std::span<const std::uint8_t> picture) {
  const PictureView pic = viewOf(picture);
  if (layer == nullptr || pic.empty()) return;
  const int r0 = std::max(0, kClipTop - y);
  const int r1 = std::min(pic.h, kClipBottom + 1 - y);
  const int c0 = std::max(0, kClipLeft - x);
  const int c1 = std::min(pic.w, kClipRight + 1 - x);
  if (r0 >= r1 || c0 >= c1) return;
  for (int r = r0; r < r1; ++r) {
    const std::size_t rowStart = static_cast<std::size_t>(r) * pic.w;
    if (rowStart + c0 >= pic.held) break;  // the buffer holds no more of the picture
    const int end = static_cast<int>(std::min<std::size_t>(c1, pic.held - rowStart));
    std::uint8_t* dst = layer + static_cast<std::ptrdiff_t>(y + r) * kLayerWidth + (x + c0);
    const std::uint8_t* src = pic.pixels + rowStart + c0;
    putRow(dst, src, end - c0);
  }
}

const std::array<std::int16_t, 256>& cosineTable() {
  static const std::array<std::int16_t, 256> table = [] {
    std::array<std::int16_t, 256> t{};
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int i = 0; i < 256; ++i) {
      t[i] = static_cast<std::int16_t>(std::nearbyint(256.0L * std::cos(2.0L * pi * i / 256.0L)));
    }
    return t;
  }();
  return table;
}

bool drawRotated(std::uint8_t* layer, std::int16_t x, std::int16_t y,
                 std::span<const std::uint8_t> picture, std::int16_t angle, std::int16_t zoom) {
  if (zoom < 1 || layer == nullptr) return false;
  drawSampled(layer, x, y, viewOf(picture), angle & 255, zoom);
  return true;
}

// ---- PreparedPicture ----

bool PreparedPicture::prepare(std::span<const std::uint8_t> picture, std::int16_t zoom) {
  *this = PreparedPicture{};
  if (zoom < 1) return false;
  picture_.assign(picture.begin(), picture.end());
  const PictureView pic = viewOf(picture_);
  w_ = pic.w;
  h_ = pic.h;
  zoom_ = zoom;
  const std::size_t boxPixels = static_cast<std::size_t>(w_) * h_;
  if (boxPixels > kMaxPreparedPixels) return true;  // every angle is sampled
  turned_.assign(4 * boxPixels, 0);
  spans_.assign(4 * static_cast<std::size_t>(h_), Span{});
  for (int quarter = 0; quarter < 4; ++quarter) {
    const Sampling s = samplingFor(w_, h_, quarter * 64, zoom);
    std::uint8_t* box = turned_.data() + quarter * boxPixels;
    Span* spans = spans_.data() + quarter * static_cast<std::size_t>(h_);
    bool exact = true;
    bool full = true;
    for (int j = 0; j < h_; ++j) {
      // The box row exactly as the sampling draw decides it, pixel by pixel.
      int first = -1;
      int last = -1;
      bool gap = false;
      for (int i = 0; i < w_; ++i) {
        const std::int64_t u = s.rowU(j) + std::int64_t{i} * s.p;
        const std::int64_t v = s.rowV(j) + std::int64_t{i} * s.q;
        if (!s.inside(u, v)) continue;
        const std::size_t at =
            static_cast<std::size_t>(v >> 8) * w_ + static_cast<std::size_t>(u >> 8);
        if (at >= pic.held) continue;
        if (last >= 0 && last != i - 1) gap = true;
        if (first < 0) first = i;
        last = i;
        box[static_cast<std::size_t>(j) * w_ + i] = pic.pixels[at];
      }
      if (gap) exact = false;  // not one run: leave this quarter to the sampling draw
      if (first >= 0) {
        spans[j] = Span{static_cast<std::int16_t>(first), static_cast<std::int16_t>(last + 1)};
      }
      if (first != 0 || last != w_ - 1) full = false;
    }
    quarters_[quarter] = Quarter{exact, exact && full};
  }
  return true;
}

bool PreparedPicture::takesFastPath(std::int16_t angle) const {
  const int a = angle & 255;
  return isPrepared() && (a & 63) == 0 && quarters_[a >> 6].ready;
}

bool PreparedPicture::draw(std::uint8_t* layer, std::int16_t x, std::int16_t y,
                           std::int16_t angle) const {
  if (!isPrepared() || layer == nullptr) return false;
  const int a = angle & 255;
  if (!takesFastPath(angle)) {
    drawSampled(layer, x, y, viewOf(picture_), a, zoom_);
    return true;
  }
  const int j0 = std::max(0, kClipTop - y);
  const int j1 = std::min(h_, kClipBottom + 1 - y);
  const int iMin = std::max(0, kClipLeft - x);
  const int iMax = std::min(w_, kClipRight + 1 - x);
  if (j0 >= j1 || iMin >= iMax) return true;
  const int quarter = a >> 6;
  const std::size_t boxPixels = static_cast<std::size_t>(w_) * h_;
  const std::uint8_t* box = turned_.data() + quarter * boxPixels;
  const Span* spans = spans_.data() + quarter * static_cast<std::size_t>(h_);
  std::uint8_t* layerRow = layer + static_cast<std::ptrdiff_t>(y + j0) * kLayerWidth;
  const std::uint8_t* boxRow = box + static_cast<std::size_t>(j0) * w_;
  const bool transparent = g_putMode == PutMode::Transparent;

  if (!transparent && quarters_[quarter].fullRows && w_ == 32 && iMin == 0 && iMax == 32) {
    // The race's tiles away from the layer's left and right edges: whole
    // 32-pixel rows, copied with a size the compiler knows.
    for (int j = j0; j < j1; ++j, layerRow += kLayerWidth, boxRow += 32) {
      std::memcpy(layerRow + x, boxRow, 32);
    }
    return true;
  }
  for (int j = j0; j < j1; ++j, layerRow += kLayerWidth, boxRow += w_) {
    const int lo = std::max<int>(spans[j].begin, iMin);
    const int hi = std::min<int>(spans[j].end, iMax);
    if (lo >= hi) continue;
    putRow(layerRow + (x + lo), boxRow + lo, hi - lo);
  }
  return true;
}

}  // namespace qv::picture
