// Bytes that came from files (a settings value, a level's or a replay's name,
// a line the game wrote) made safe for a terminal before they are said: a
// control character or a byte that is no UTF-8 would move the cursor, change
// colours or retitle the window. Every message the programs print goes
// through printable().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::text {

// `bytes` with each control character (0x00-0x1F, 0x7F, and U+0080-U+009F)
// and each byte outside a well-formed UTF-8 sequence written as \xNN; with
// `keepLineFeeds`, a line feed stays (for a text of several lines). Everything
// else, the backslash included, stays as it is, so that printable() of its
// own result changes nothing.
inline std::string printable(std::string_view bytes, bool keepLineFeeds = false) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  const auto escape = [&out](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      if ((b < 0x20 && !(keepLineFeeds && b == '\n')) || b == 0x7F) {
        escape(b);
      } else {
        out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    // The length of the sequence a lead byte starts, and the least code
    // point it may stand for (no overlong forms).
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2, point = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, point = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, point = b & 0x07, least = 0x10000;
    }
    bool whole = length > 0 && i + length <= bytes.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      whole = (c & 0xC0) == 0x80;
      point = (point << 6) | (c & 0x3F);
    }
    whole = whole && point >= least && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF) &&
            (point < 0x80 || point > 0x9F);
    if (whole) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      escape(b);
      ++i;
    }
  }
  return out;
}

}  // namespace qv::text
