// The graphics kit's state and operations: start-up and shut-down with the
// layers, graphics mode, layer copy and clear, clipped lines and boxes, the
// block copy under the put mode, the palette and its step towards a colour,
// printing in the 8 x 8 font, image loading onto a layer, and the screen
// hook that tells the host when layer 0 or the shown palette changed.
#include "kit/kit.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "kit/image_codec.h"
#include "picture/wide.h"

namespace qv::kit {

namespace {

// The start-up failures as the kit keeps them: fixed-width, blank padded.
constexpr const char* kStartFailures[] = {
    "",
    "386 or better CPU not found   ",
    "No EMM driver detected        ",
    "Not enough free EMS memory    ",
};
constexpr std::int16_t kNoCpu = 1;
constexpr std::int16_t kNoMemory = 3;
// More off-screen layers than this are refused as not enough memory.
constexpr int kMaxLayers = 64;

bool inLayer(long long x, long long y) {
  return x >= 0 && x < kLayerWidth && y >= 0 && y < kLayerHeight;
}

}  // namespace

struct Kit::State {
  bool started = false;
  bool graphics = false;
  std::int16_t failNext = 0;
  std::string error;
  int count = 0;  // layers including layer 0
  std::vector<std::uint8_t> storage;
  Palette palette{};
  std::function<void()> hook;
  // Scratch storage of the image loader, kept so that loads reuse it.
  std::vector<std::uint8_t> scratchLayer;
  std::vector<std::uint8_t> fileBytes;

  std::uint8_t* at(int n) {
    if (!started || n < 0 || n >= count) return nullptr;
    return storage.data() + static_cast<std::size_t>(n) * kLayerSize;
  }
  void shown(int n) const {
    if (n == 0 && hook) hook();
  }
};

Kit::Kit() : state_(new State) {}

Kit::~Kit() {
  shutDown();
  delete state_;
}

std::int16_t Kit::start(std::int16_t layers, std::int16_t soundSlots, std::int16_t extraMemory) {
  (void)soundSlots;   // the host mixes no sampled sound
  (void)extraMemory;  // memory beyond the layers is never short here
  State& s = *state_;
  std::int16_t result = 0;
  if (s.failNext != 0) {
    result = s.failNext;
    s.failNext = 0;
  } else if (layers < 0 || layers > kMaxLayers) {
    result = kNoMemory;
  }
  if (result == 0) {
    const int count = layers + 1;
    try {
      // Starting again keeps the storage when the layer count is unchanged, so
      // pointers the host holds stay valid.
      if (s.storage.size() != static_cast<std::size_t>(count) * kLayerSize) {
        std::vector<std::uint8_t> fresh(static_cast<std::size_t>(count) * kLayerSize, 0);
        s.storage.swap(fresh);
      } else {
        std::fill(s.storage.begin(), s.storage.end(), std::uint8_t{0});
      }
      s.scratchLayer.assign(kLayerSize, 0);
    } catch (const std::bad_alloc&) {
      shutDown();  // no half-made layers
      result = kNoMemory;
    }
    if (result == 0) {
      s.count = count;
      s.started = true;
      s.palette.fill(0);
      return 0;
    }
  }
  s.error = kStartFailures[result];
  return result;
}

void Kit::failNextStart(std::int16_t code) {
  state_->failNext = (code >= kNoCpu && code <= kNoMemory) ? code : std::int16_t{0};
}

std::string Kit::errorText() const {
  std::string text = state_->error;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void Kit::shutDown() {
  State& s = *state_;
  s.started = false;
  s.graphics = false;
  s.count = 0;
  // The layers go dark but their storage stays until the kit is destroyed or
  // started with another layer count: a host may still hold the screen's
  // pointer for a moment after the program shut the kit down.
  std::fill(s.storage.begin(), s.storage.end(), std::uint8_t{0});
  s.palette.fill(0);
  std::vector<std::uint8_t>().swap(s.scratchLayer);
  std::vector<std::uint8_t>().swap(s.fileBytes);
}

bool Kit::started() const {
  return state_->started;
}

void Kit::graphicsMode() {
  if (!state_->started) return;
  state_->graphics = true;
  if (state_->hook) state_->hook();
}

bool Kit::inGraphicsMode() const {
  return state_->graphics;
}

std::uint8_t* Kit::layer(int n) {
  return state_->at(n);
}

const std::uint8_t* Kit::layer(int n) const {
  return state_->at(n);
}

int Kit::layerCount() const {
  return state_->started ? state_->count : 0;
}

void Kit::copyLayer(int source, int destination) {
  const std::uint8_t* from = state_->at(source);
  std::uint8_t* to = state_->at(destination);
  if (from == nullptr || to == nullptr) return;
  if (from != to) std::memcpy(to, from, kLayerSize);
  state_->shown(destination);
}

void Kit::clearLayer(int n) {
  std::uint8_t* to = state_->at(n);
  if (to == nullptr) return;
  std::memset(to, 0, kLayerSize);
  state_->shown(n);
}

void Kit::line(int n, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  std::uint8_t* to = state_->at(n);
  if (to == nullptr) return;
  // Step i of the major axis has the minor coordinate of i * dMinor / dMajor
  // rounded half up, the pixels of the classic error-term walk. Working from
  // that closed form lets the walk start and stop at the layer's edges, so
  // even coordinates far outside cost at most one layer width of steps.
  const long long ax = x1;
  const long long ay = y1;
  const long long dx = static_cast<long long>(x2) - ax;
  const long long dy = static_cast<long long>(y2) - ay;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const long long major0 = xMajor ? ax : ay;
  const long long minor0 = xMajor ? ay : ax;
  const long long dMajor = xMajor ? dx : dy;
  const long long dMinor = xMajor ? dy : dx;
  const long long steps = dMajor < 0 ? -dMajor : dMajor;
  const long long majorSign = dMajor < 0 ? -1 : 1;
  const long long minorSign = dMinor < 0 ? -1 : 1;
  const long long minorSpan = dMinor < 0 ? -dMinor : dMinor;
  const long long majorLimit = (xMajor ? kLayerWidth : kLayerHeight) - 1;
  const long long minorLimit = (xMajor ? kLayerHeight : kLayerWidth) - 1;
  // Steps whose major coordinate lies in 0..majorLimit.
  long long first = majorSign > 0 ? -major0 : major0 - majorLimit;
  long long last = majorSign > 0 ? majorLimit - major0 : major0;
  first = std::max(first, 0LL);
  last = std::min(last, steps);
  for (long long i = first; i <= last; ++i) {
    const long long major = major0 + majorSign * i;
    long long offset = 0;
    if (steps > 0) {
      offset = static_cast<long long>((Wide{2} * i * minorSpan + steps) / (Wide{2} * steps));
    }
    const long long minor = minor0 + minorSign * offset;
    if (minor < 0 || minor > minorLimit) continue;
    const long long px = xMajor ? major : minor;
    const long long py = xMajor ? minor : major;
    to[py * kLayerWidth + px] = colour;
  }
  state_->shown(n);
}

void Kit::box(int n, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  std::uint8_t* to = state_->at(n);
  if (to == nullptr) return;
  if (x1 <= x2 && y1 <= y2) {
    const int left = std::max(x1, 0);
    const int right = std::min(x2, kLayerWidth - 1);
    const int top = std::max(y1, 0);
    const int bottom = std::min(y2, kLayerHeight - 1);
    for (int y = top; y <= bottom && left <= right; ++y) {
      std::memset(to + y * kLayerWidth + left, colour, static_cast<std::size_t>(right - left + 1));
    }
  }
  state_->shown(n);
}

void Kit::blockCopy(int source, int x1, int y1, int x2, int y2, int destination, int x, int y) {
  const std::uint8_t* from = state_->at(source);
  std::uint8_t* to = state_->at(destination);
  if (from == nullptr || to == nullptr) return;
  if (x1 <= x2 && y1 <= y2) {
    // Clip the source rectangle to the source layer, moving the target corner
    // with it, then the target rectangle to the destination layer.
    long long sx1 = x1, sy1 = y1, sx2 = x2, sy2 = y2;
    long long tx = x, ty = y;
    if (sx1 < 0) tx -= sx1, sx1 = 0;
    if (sy1 < 0) ty -= sy1, sy1 = 0;
    sx2 = std::min<long long>(sx2, kLayerWidth - 1);
    sy2 = std::min<long long>(sy2, kLayerHeight - 1);
    if (tx < 0) sx1 -= tx, tx = 0;
    if (ty < 0) sy1 -= ty, ty = 0;
    sx2 = std::min(sx2, sx1 + (kLayerWidth - 1 - tx));
    sy2 = std::min(sy2, sy1 + (kLayerHeight - 1 - ty));
    if (sx1 <= sx2 && sy1 <= sy2) {
      const std::size_t w = static_cast<std::size_t>(sx2 - sx1 + 1);
      const long long rows = sy2 - sy1 + 1;
      // Within one layer, rows moving down are copied bottom first so that no
      // source row is overwritten before it is read; each row goes through a
      // row buffer, so sideways overlap is safe too.
      const bool bottomFirst = from == to && ty > sy1;
      std::uint8_t row[kLayerWidth];
      for (long long r = 0; r < rows; ++r) {
        const long long k = bottomFirst ? rows - 1 - r : r;
        std::memcpy(row, from + (sy1 + k) * kLayerWidth + sx1, w);
        picture::putRow(to + (ty + k) * kLayerWidth + tx, row, static_cast<int>(w));
      }
    }
  }
  state_->shown(destination);
}

void Kit::setPalette(const Palette& palette) {
  // The colour converter takes six bits per component.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    state_->palette[i] = static_cast<std::uint8_t>(palette[i] & 63);
  }
  if (state_->hook) state_->hook();
}

const Palette& Kit::shownPalette() const {
  return state_->palette;
}

void Kit::paletteStep(int r, int g, int b) {
  const int target[3] = {std::clamp(r, 0, 63), std::clamp(g, 0, 63), std::clamp(b, 0, 63)};
  for (std::size_t i = 0; i < state_->palette.size(); ++i) {
    const int c = state_->palette[i];
    const int t = target[i % 3];
    state_->palette[i] = static_cast<std::uint8_t>(c < t ? c + 1 : (c > t ? c - 1 : c));
  }
  if (state_->hook) state_->hook();
}

void Kit::print(int n, std::string_view cp437Text, int x, int y, std::uint8_t colour) {
  std::uint8_t* to = state_->at(n);
  if (to == nullptr) return;
  const long long top = y;
  if (top > -8 && top < kLayerHeight) {
    // Characters wholly left of the layer are skipped without a walk.
    std::size_t firstChar = 0;
    if (x < -7) firstChar = static_cast<std::size_t>((-static_cast<long long>(x) - 1) / 8);
    for (std::size_t c = firstChar; c < cp437Text.size(); ++c) {
      const long long left = static_cast<long long>(x) + 8 * static_cast<long long>(c);
      if (left >= kLayerWidth) break;
      const auto& rows = glyph(static_cast<std::uint8_t>(cp437Text[c]));
      for (int r = 0; r < 8; ++r) {
        for (int b = 0; b < 8; ++b) {
          if ((rows[r] & (0x80 >> b)) == 0 || !inLayer(left + b, top + r)) continue;
          to[(top + r) * kLayerWidth + left + b] = colour;
        }
      }
    }
  }
  state_->shown(n);
}

std::int16_t Kit::loadImage(int n, int x, int y, std::FILE* file, Palette& palette,
                            std::int16_t& width, std::int16_t& height) {
  if (file == nullptr || state_->at(n) == nullptr) return kImageCannotOpen;
  std::vector<std::uint8_t>& bytes = state_->fileBytes;
  bytes.clear();
  std::uint8_t chunk[16384];
  while (bytes.size() <= kMaxImageFileBytes) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file)) return kImageReadError;
  if (bytes.size() > kMaxImageFileBytes) return kImageUnknownFormat;
  return loadImage(n, x, y, std::span<const std::uint8_t>(bytes), palette, width, height);
}

std::int16_t Kit::loadImage(int n, int x, int y, std::span<const std::uint8_t> bytes,
                            Palette& palette, std::int16_t& width, std::int16_t& height) {
  std::uint8_t* to = state_->at(n);
  if (to == nullptr) return kImageCannotOpen;
  if (bytes.size() > kMaxImageFileBytes) return kImageUnknownFormat;
  std::uint8_t* scratch = state_->scratchLayer.data();
  std::memcpy(scratch, to, kLayerSize);
  Palette colours = palette;
  std::int16_t w = 0;
  std::int16_t h = 0;
  const std::int16_t result = detail::decodeImage(bytes, x, y, scratch, colours, w, h);
  if (result != kImageOk) return result;
  std::memcpy(to, scratch, kLayerSize);
  palette = colours;
  width = w;
  height = h;
  state_->shown(n);
  return kImageOk;
}

void Kit::setScreenHook(std::function<void()> hook) {
  state_->hook = std::move(hook);
}

}  // namespace qv::kit
