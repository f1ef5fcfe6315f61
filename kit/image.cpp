// Image decoding (BMP, PCX, memory dump) and the 8-bit BMP writer.
#include <algorithm>
#include <cstring>

#include "kit/image_codec.h"
#include "kit/kit.h"

namespace qv::kit {

namespace {

std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return u16(b, at) | (u16(b, at + 2) << 16);
}

// Writes `count` pixels of image row `row` from image column `column` on at
// (x, y) of the layer, leaving out what falls outside it. `pixels` is either
// `count` bytes or, when `fill` is true, one colour repeated.
void putSpan(std::uint8_t* layer, long long x, long long y, long long row, long long column,
             long long count, const std::uint8_t* pixels, bool fill) {
  const long long ly = y + row;
  if (ly < 0 || ly >= kLayerHeight || count <= 0) return;
  long long lx = x + column;
  long long skip = 0;
  if (lx < 0) skip = -lx;
  const long long end = std::min<long long>(count, kLayerWidth - lx);
  if (skip >= end) return;
  std::uint8_t* out = layer + ly * kLayerWidth + lx;
  if (fill) {
    std::memset(out + skip, pixels[0], static_cast<std::size_t>(end - skip));
  } else {
    std::memcpy(out + skip, pixels + skip, static_cast<std::size_t>(end - skip));
  }
}

constexpr std::size_t kBmpHeader = 54;
constexpr std::size_t kBmpPalette = 1024;

std::int16_t decodeBmp(std::span<const std::uint8_t> b, int x, int y, std::uint8_t* layer,
                       Palette& palette, std::int16_t& width, std::int16_t& height) {
  if (b.size() < 2) return kImageReadError;
  if (b[1] != 'M') return kImageUnknownFormat;
  if (b.size() < kBmpHeader) return kImageReadError;
  const std::uint32_t dataOffset = u32(b, 10);
  const std::uint32_t infoSize = u32(b, 14);
  const auto w = static_cast<std::int32_t>(u32(b, 18));
  const auto h = static_cast<std::int32_t>(u32(b, 22));
  const std::uint32_t planes = u16(b, 26);
  const std::uint32_t bits = u16(b, 28);
  const std::uint32_t compression = u32(b, 30);
  const std::uint32_t coloursUsed = u32(b, 46);
  // The palette must follow the 40-byte information header directly and hold
  // all 256 entries.
  if (infoSize != 40 || planes != 1 || bits != 8 || compression != 0 ||
      (coloursUsed != 0 && coloursUsed != 256)) {
    return kImageUnknownFormat;
  }
  if (w <= 0 || w > 32767 || h == 0 || h < -32767 || h > 32767) return kImageUnknownFormat;
  if (dataOffset < kBmpHeader + kBmpPalette) return kImageUnknownFormat;
  const long long rows = h < 0 ? -static_cast<long long>(h) : h;
  const long long stride = (static_cast<long long>(w) + 3) / 4 * 4;
  if (b.size() < kBmpHeader + kBmpPalette) return kImageReadError;
  if (static_cast<long long>(b.size()) - dataOffset < stride * rows || b.size() < dataOffset) {
    return kImageReadError;
  }
  for (std::size_t i = 0; i < 256; ++i) {
    const std::size_t e = kBmpHeader + 4 * i;
    palette[3 * i + 0] = static_cast<std::uint8_t>(b[e + 2] >> 2);
    palette[3 * i + 1] = static_cast<std::uint8_t>(b[e + 1] >> 2);
    palette[3 * i + 2] = static_cast<std::uint8_t>(b[e + 0] >> 2);
  }
  // Rows are stored bottom-up for a positive height, top-down for a negative
  // one. Only rows that land on the layer are visited.
  const long long firstRow = std::max(0LL, -static_cast<long long>(y));
  const long long lastRow = std::min(rows - 1, static_cast<long long>(kLayerHeight) - 1 - y);
  for (long long r = firstRow; r <= lastRow; ++r) {
    const long long stored = h > 0 ? rows - 1 - r : r;
    const std::uint8_t* src = b.data() + dataOffset + stored * stride;
    putSpan(layer, x, y, r, 0, w, src, false);
  }
  width = static_cast<std::int16_t>(w);
  height = static_cast<std::int16_t>(rows);
  return kImageOk;
}

constexpr std::size_t kPcxHeader = 128;
constexpr std::size_t kPcxPalette = 1 + kPaletteBytes;  // marker 12 and 256 entries R, G, B

std::int16_t decodePcx(std::span<const std::uint8_t> b, int x, int y, std::uint8_t* layer,
                       Palette& palette, std::int16_t& width, std::int16_t& height) {
  if (b.size() < kPcxHeader) return kImageReadError;
  const std::uint32_t version = b[1];
  const std::uint32_t encoding = b[2];
  const std::uint32_t bits = b[3];
  const auto xmin = static_cast<std::int16_t>(u16(b, 4));
  const auto ymin = static_cast<std::int16_t>(u16(b, 6));
  const auto xmax = static_cast<std::int16_t>(u16(b, 8));
  const auto ymax = static_cast<std::int16_t>(u16(b, 10));
  const std::uint32_t planes = b[65];
  const long long bytesPerLine = u16(b, 66);
  if (version != 5 || encoding != 1 || bits != 8 || planes != 1) return kImageUnknownFormat;
  const long long w = static_cast<long long>(xmax) - xmin + 1;
  const long long h = static_cast<long long>(ymax) - ymin + 1;
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767 || bytesPerLine < w) {
    return kImageUnknownFormat;
  }
  const long long total = bytesPerLine * h;
  // A run packs at most 63 pixels into 2 bytes: a file too short even for
  // that is cut off, and is refused before any decoding.
  if (total > static_cast<long long>(b.size() - kPcxHeader) / 2 * 63 + 63) return kImageReadError;

  // The image as one run-length stream of bytesPerLine x h bytes; a run may
  // go on into the next line. Columns past the width are line padding.
  std::size_t p = kPcxHeader;
  long long done = 0;
  while (done < total) {
    if (p >= b.size()) return kImageReadError;
    std::uint8_t value = b[p++];
    long long count = 1;
    if ((value & 0xC0) == 0xC0) {
      count = value & 0x3F;
      if (p >= b.size()) return kImageReadError;
      value = b[p++];
    }
    count = std::min(count, total - done);
    while (count > 0) {
      const long long row = done / bytesPerLine;
      const long long column = done % bytesPerLine;
      const long long n = std::min(count, bytesPerLine - column);
      const long long visible = std::min(n, w - column);
      putSpan(layer, x, y, row, column, visible, &value, true);
      done += n;
      count -= n;
    }
  }
  // The palette follows the image after the marker byte 12; some writers
  // leave bytes between, so the last 769 bytes of the file are tried too.
  std::size_t at = 0;
  if (b.size() - p < kPcxPalette) return kImageReadError;
  if (b[p] == 12) {
    at = p + 1;
  } else if (b[b.size() - kPcxPalette] == 12) {
    at = b.size() - kPcxPalette + 1;
  } else {
    return kImageUnknownFormat;
  }
  for (std::size_t i = 0; i < kPaletteBytes; ++i)
    palette[i] = static_cast<std::uint8_t>(b[at + i] >> 2);
  width = static_cast<std::int16_t>(w);
  height = static_cast<std::int16_t>(h);
  return kImageOk;
}

constexpr std::size_t kDumpHeader = 7;
constexpr std::uint32_t kScreenSegment = 0xA000;

std::int16_t decodeDump(std::span<const std::uint8_t> b, int x, int y, std::uint8_t* layer,
                        Palette& palette, std::int16_t& width, std::int16_t& height) {
  if (b.size() < kDumpHeader) return kImageReadError;
  const std::uint32_t segment = u16(b, 1);
  const std::uint32_t offset = u16(b, 3);
  const std::uint32_t length = u16(b, 5);
  // A dump of the screen's memory: its bytes belong at that offset of the
  // 320-pixel-wide screen, and all of them must lie on it.
  // An empty dump holds no picture.
  if (segment != kScreenSegment || length == 0 ||
      offset + length > static_cast<std::uint32_t>(kLayerSize)) {
    return kImageUnknownFormat;
  }
  if (b.size() - kDumpHeader < length) return kImageReadError;
  const std::size_t rest = b.size() - kDumpHeader - length;
  if (rest != 0 && rest < kPaletteBytes) return kImageReadError;  // a palette cut off
  // The data, row piece by row piece, shifted by (x, y) and clipped.
  long long done = 0;
  while (done < length) {
    const long long at = offset + done;
    const long long row = at / kLayerWidth;
    const long long column = at % kLayerWidth;
    const long long n = std::min<long long>(length - done, kLayerWidth - column);
    putSpan(layer, x, y, row, column, n, b.data() + kDumpHeader + done, false);
    done += n;
  }
  if (rest >= kPaletteBytes) {
    const std::uint8_t* colours = b.data() + kDumpHeader + length;
    for (std::size_t i = 0; i < kPaletteBytes; ++i)
      palette[i] = static_cast<std::uint8_t>(colours[i] & 63);
  }
  width = static_cast<std::int16_t>(kLayerWidth);
  height = static_cast<std::int16_t>((offset + length + kLayerWidth - 1) / kLayerWidth);
  return kImageOk;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

namespace detail {

std::int16_t decodeImage(std::span<const std::uint8_t> bytes, int x, int y, std::uint8_t* layer,
                         Palette& palette, std::int16_t& width, std::int16_t& height) {
  if (bytes.empty()) return kImageReadError;
  switch (bytes[0]) {
    case 'B':
      return decodeBmp(bytes, x, y, layer, palette, width, height);
    case 10:
      return decodePcx(bytes, x, y, layer, palette, width, height);
    case 253:
      return decodeDump(bytes, x, y, layer, palette, width, height);
    default:
      return kImageUnknownFormat;
  }
}

}  // namespace detail

std::vector<std::uint8_t> encodeBmp(const std::uint8_t* pixels, int width, int height,
                                    const Palette& palette) {
  std::vector<std::uint8_t> out;
  if (pixels == nullptr || width <= 0 || height <= 0 || width > 32767 || height > 32767) {
    return out;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t stride = (w + 3) / 4 * 4;
  const std::size_t image = stride * static_cast<std::size_t>(height);
  const std::size_t offset = kBmpHeader + kBmpPalette;
  out.reserve(offset + image);
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<std::uint32_t>(offset + image));  // file size
  put32(out, 0);                                           // reserved
  put32(out, static_cast<std::uint32_t>(offset));          // pixel data offset
  put32(out, 40);                                          // information header size
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
  put16(out, 1);                                   // planes
  put16(out, 8);                                   // bits per pixel
  put32(out, 0);                                   // uncompressed
  put32(out, static_cast<std::uint32_t>(image));
  put32(out, 2835);  // 72 pixels per inch, both ways
  put32(out, 2835);
  put32(out, 256);  // colours used
  put32(out, 256);  // colours important
  for (std::size_t i = 0; i < 256; ++i) {
    for (std::size_t c : {2u, 1u, 0u}) {
      out.push_back(widenComponent(palette[3 * i + c]));
    }
    out.push_back(0);
  }
  for (std::size_t r = static_cast<std::size_t>(height); r-- > 0;) {
    const std::uint8_t* row = pixels + r * w;
    out.insert(out.end(), row, row + w);
    out.insert(out.end(), stride - w, std::uint8_t{0});
  }
  return out;
}

}  // namespace qv::kit
