// The seam's own parts: the keys' texts on a US layout and files by DOS path.
#include "pc/pc.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace qv::pc {

namespace {

// Unshifted and shifted characters of the set-1 codes 0..57 on a US layout;
// 0 where the key has no character.
constexpr char kPlain[58] = {0,   0,   '1', '2', '3',  '4', '5', '6',  '7', '8', '9', '0',
                             '-', '=', 0,   0,   'q',  'w', 'e', 'r',  't', 'y', 'u', 'i',
                             'o', 'p', '[', ']', 0,    0,   'a', 's',  'd', 'f', 'g', 'h',
                             'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z', 'x', 'c', 'v',
                             'b', 'n', 'm', ',', '.',  '/', 0,   '*',  0,   ' '};
constexpr char kShifted[58] = {0,   0,   '!', '@', '#', '$', '%', '^', '&', '*', '(', ')',
                               '_', '+', 0,   0,   'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I',
                               'O', 'P', '{', '}', 0,   0,   'A', 'S', 'D', 'F', 'G', 'H',
                               'J', 'K', 'L', ':', '"', '~', 0,   '|', 'Z', 'X', 'C', 'V',
                               'B', 'N', 'M', '<', '>', '?', 0,   '*', 0,   ' '};

}  // namespace

KeyText keyText(Key key, bool shift) {
  switch (key) {
    case Key::Esc:
      return KeyText::of(kEsc);
    case Key::Enter:
      return KeyText::of(13);
    case Key::Backspace:
      return KeyText::of(8);
    case Key::Tab:
      return KeyText::of(9);
    case Key::Ctrl:
    case Key::LeftShift:
    case Key::RightShift:
    case Key::Alt:
    case Key::CapsLock:
    case Key::NumLock:
    case Key::ScrollLock:
      return {};
    default:
      break;
  }
  const std::uint8_t code = makeCode(key);
  if (code < 58) {
    const char c = shift ? kShifted[code] : kPlain[code];
    if (c != 0) return KeyText::of(c);
  }
  return KeyText::extended(code);
}

std::optional<Key> keyOfChar(char c) {
  if (c == kEsc) return Key::Esc;
  if (c == 13) return Key::Enter;
  if (c == 8) return Key::Backspace;
  if (c == 9) return Key::Tab;
  if (c == 0) return std::nullopt;
  for (std::uint8_t code = 0; code < 58; ++code) {
    if (kPlain[code] == c || kShifted[code] == c) return static_cast<Key>(code);
  }
  return std::nullopt;
}

std::filesystem::path resolveDosPath(const std::filesystem::path& folder,
                                     std::string_view dosPath) {
  namespace fs = std::filesystem;
  if (dosPath.empty()) return {};
  // Drive letters and absolute paths lead outside the working folder.
  if (dosPath.front() == '\\' || dosPath.front() == '/') return {};
  if (dosPath.find(':') != std::string_view::npos) return {};
  if (dosPath.find('\0') != std::string_view::npos) return {};
  fs::path result = folder;
  std::size_t pos = 0;
  while (pos <= dosPath.size()) {
    std::size_t end = dosPath.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = dosPath.size();
    const std::string_view name = dosPath.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty() || name == ".") {
      if (end == dosPath.size()) break;
      continue;
    }
    if (name == "..") return {};
    std::error_code ec;
    const fs::path exact = result / std::string(name);
    if (fs::exists(exact, ec)) {
      result = exact;
      continue;
    }
    // No entry of that exact name: look for one that differs only in case,
    // taking the first in name order so the choice does not depend on the
    // order the folder lists its entries.
    const auto sameName = [&](const std::string& entry) {
      return entry.size() == name.size() &&
             std::equal(entry.begin(), entry.end(), name.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
             });
    };
    std::string found;
    fs::directory_iterator it(result, ec);
    if (ec) return {};
    for (const fs::directory_iterator endIt; it != endIt; it.increment(ec)) {
      if (ec) return {};
      const std::string entry = it->path().filename().string();
      if (sameName(entry) && (found.empty() || entry < found)) found = entry;
    }
    if (found.empty()) return {};
    result /= found;
  }
  return result == folder ? fs::path{} : result;
}

std::FILE* Machine::openFile(std::string_view dosPath, const char* mode) {
  std::filesystem::path path = resolveDosPath(folder_, dosPath);
  std::error_code ec;
  const std::string_view m = mode ? mode : "rb";
  if (path.empty() &&
      (m.find('w') != std::string_view::npos || m.find('a') != std::string_view::npos)) {
    // A file to be created: its folder must exist, the name is taken as given.
    const std::size_t cut = dosPath.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return nullptr;
    std::filesystem::path parent = folder_;
    if (cut != std::string_view::npos) {
      parent = resolveDosPath(folder_, dosPath.substr(0, cut));
      if (parent.empty()) return nullptr;
    }
    path = parent / std::string(name);
    if (!std::filesystem::is_directory(parent, ec) || name.find(':') != std::string_view::npos) {
      return nullptr;
    }
    return std::fopen(path.c_str(), mode);
  }
  if (path.empty()) return nullptr;
  // Only regular files are opened: a folder of that name is no file.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  return std::fopen(path.c_str(), mode);
}

}  // namespace qv::pc
