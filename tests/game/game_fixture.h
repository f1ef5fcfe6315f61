// Test fixture of the game: a temporary working folder with small generated
// data files (the three images as 320 x 200 memory dumps, a level file), and
// helpers to write level texts in the editor's form or any other.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kit/kit.h"
#include "picture/picture.h"

namespace qv::game::testing {

// A 320 x 200 picture with its palette.
struct Image {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kLayerSize, 0);
  kit::Palette palette{};

  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * kLayerWidth + x]; }
};

// A full-screen memory dump: byte 253, segment 0xA000, offset 0, length
// 64000 (16-bit little-endian words), the pixels, then the 768 palette bytes.
inline std::vector<std::uint8_t> memoryDump(const Image& image) {
  constexpr std::uint8_t header[7] = {253, 0x00, 0xA0, 0x00, 0x00, 0x00, 0xFA};
  std::vector<std::uint8_t> bytes(sizeof header + kLayerSize + kPaletteBytes);
  std::copy(std::begin(header), std::end(header), bytes.begin());
  std::copy(image.pixels.begin(), image.pixels.end(), bytes.begin() + sizeof header);
  std::copy(image.palette.begin(), image.palette.end(), bytes.begin() + sizeof header + kLayerSize);
  return bytes;
}

// Every pixel (x, y) gets fill(x, y); palette entry i is (i, i + 1, i + 2),
// each mod 64.
inline Image makeImage(const std::function<std::uint8_t(int, int)>& fill) {
  Image image;
  for (int y = 0; y < kLayerHeight; ++y) {
    for (int x = 0; x < kLayerWidth; ++x) image.at(x, y) = fill(x, y);
  }
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) image.palette[3 * i + c] = static_cast<std::uint8_t>((i + c) % 64);
  }
  return image;
}

// The default pictures: the legal screen in colour 3, the title screen a
// pattern without colour 0 whose row 0 is colour 9, the game sheet a pattern
// in which every tile and car block differs.
inline Image legalImage() {
  return makeImage([](int, int) { return std::uint8_t{3}; });
}
inline Image titleImage() {
  Image image =
      makeImage([](int x, int y) { return static_cast<std::uint8_t>(1 + (x + 7 * y) % 200); });
  for (int x = 0; x < kLayerWidth; ++x) image.at(x, 0) = 9;
  // Entry 255 (the texts' colour) is full white, entry 9 bright as well.
  for (int c = 0; c < 3; ++c) {
    image.palette[3 * 255 + c] = 63;
    image.palette[3 * 9 + c] = 60;
  }
  return image;
}
inline Image sheetImage() {
  return makeImage(
      [](int x, int y) { return static_cast<std::uint8_t>(1 + (x * 3 + y * 11) % 250); });
}

// The 8195 numbers of a level as texts: kinds, rotations, start column, start
// row, start heading. Kind and rotation default to a pattern that uses every
// kind and rotation.
struct Level {
  std::function<int(int, int)> kind = [](int x, int y) { return (x + 3 * y) % 30 + 1; };
  std::function<int(int, int)> rotation = [](int x, int y) { return ((x + y) % 4) * 64; };
  std::string startX = "1", startY = "1", heading = "0";

  std::vector<std::string> numbers() const {
    std::vector<std::string> out;
    out.reserve(8195);
    for (int y = 1; y <= 64; ++y) {
      for (int x = 1; x <= 64; ++x) out.push_back(std::to_string(kind(x, y)));
    }
    for (int y = 1; y <= 64; ++y) {
      for (int x = 1; x <= 64; ++x) out.push_back(std::to_string(rotation(x, y)));
    }
    out.push_back(startX);
    out.push_back(startY);
    out.push_back(heading);
    return out;
  }
  // The editor's form: every map number followed by one blank, the three
  // start texts joined by single blanks, no line end.
  std::string editorText() const { return join(numbers(), " "); }

  static std::string join(const std::vector<std::string>& numbers, std::string_view separator,
                          std::string_view end = "") {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (i > 0) text += separator;
      text += numbers[i];
    }
    text += end;
    return text;
  }
};

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

// A temporary working folder with a dat/ folder, removed afterwards. By
// default it holds legal.dat, title.dat, qvrl2002.dat and level1.lvl.
class GameFolder {
 public:
  explicit GameFolder(bool withFiles = true) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_game_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::create_directory(path_ / "dat");
    if (withFiles) {
      write("legal.dat", memoryDump(legalImage()));
      write("title.dat", memoryDump(titleImage()));
      write("qvrl2002.dat", memoryDump(sheetImage()));
      write("level1.lvl", Level{}.editorText());
    }
  }
  ~GameFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path dat(std::string_view name) const { return path_ / "dat" / name; }

  void write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(dat(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void write(std::string_view name, std::string_view text) const { write(name, bytesOf(text)); }
  void remove(std::string_view name) const { std::filesystem::remove(dat(name)); }

 private:
  std::filesystem::path path_;
};

}  // namespace qv::game::testing
