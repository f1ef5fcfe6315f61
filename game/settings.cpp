// The settings file: read with inih, one line at a time through our own
// reader, so that every report can name its line.
#include "game/settings.h"

#include <ini.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>

#include "game/session.h"

namespace qv::game {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool readBool(std::string_view value, bool& out) {
  const std::string v = lower(value);
  if (v == "yes" || v == "true" || v == "on" || v == "1") {
    out = true;
    return true;
  }
  if (v == "no" || v == "false" || v == "off" || v == "0") {
    out = false;
    return true;
  }
  return false;
}

// The text inih reads: one physical line per call of the reader, so that its
// line count and ours agree. Lines found malformed in an earlier pass are
// handed over empty, so that a pass finds the next one.
struct LineSource {
  std::string_view text;
  std::size_t at = 0;
  int line = 0;
  const std::set<int>* skipped = nullptr;
  std::set<int> tooLong;
};

char* readLine(char* str, int num, void* stream) {
  auto& in = *static_cast<LineSource*>(stream);
  if (in.at >= in.text.size() || num < 2) return nullptr;
  std::size_t end = in.text.find('\n', in.at);
  if (end == std::string_view::npos) end = in.text.size();
  std::string_view line = in.text.substr(in.at, end - in.at);
  in.at = end + 1;
  ++in.line;
  const auto room = static_cast<std::size_t>(num - 2);  // the line feed and the final 0
  // A line too long for inih's buffer, or with a 0 byte in it, is not read.
  if (line.size() > room || line.find('\0') != std::string_view::npos) {
    in.tooLong.insert(in.line);
    line = {};
  }
  if (in.skipped->count(in.line) > 0) line = {};
  if (!line.empty()) std::memcpy(str, line.data(), line.size());
  str[line.size()] = '\n';
  str[line.size() + 1] = '\0';
  return str;
}

struct Reading {
  LineSource* source;
  Options options;
  std::vector<std::pair<int, std::string>> reports;
};

void report(Reading& r, std::string what) {
  r.reports.emplace_back(r.source->line, std::move(what));
}

int handleSetting(void* user, const char* sectionText, const char* nameText,
                  const char* valueText) {
  auto& r = *static_cast<Reading*>(user);
  const std::string section = lower(sectionText);
  const std::string name = lower(nameText);
  const std::string_view value = valueText;
  const std::string setting = "[" + section + "] " + name;
  if (section == "display" && name == "fullscreen") {
    if (!readBool(value, r.options.host.fullscreen))
      report(r, setting + ": yes or no, not \"" + std::string(value) + "\"");
  } else if (section == "display" && name == "scale") {
    const std::string v = lower(value);
    const auto* found = std::find(pc::kScaleNames.begin(), pc::kScaleNames.end(), v);
    if (found == pc::kScaleNames.end()) {
      report(r, setting + ": sharp, integer or stretch, not \"" + std::string(value) + "\"");
    } else {
      r.options.host.scale = static_cast<pc::ScaleMode>(found - pc::kScaleNames.begin());
    }
  } else if (section == "sound" && name == "volume") {
    int volume = -1;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), volume);
    if (ec != std::errc{} || end != value.data() + value.size() || volume < 0 || volume > 100) {
      report(r, setting + ": a number 0 .. 100, not \"" + std::string(value) + "\"");
    } else {
      r.options.host.volume = volume;
    }
  } else if (section == "sound" && name == "on_at_start") {
    if (!readBool(value, r.options.game.soundAtStart))
      report(r, setting + ": yes or no, not \"" + std::string(value) + "\"");
  } else if (section == "race" && name == "ghost") {
    if (!readBool(value, r.options.ghost))
      report(r, setting + ": on or off, not \"" + std::string(value) + "\"");
  } else if (section == "keys") {
    const auto* action = std::find(pc::kActionNames.begin(), pc::kActionNames.end(), name);
    if (action == pc::kActionNames.end()) {
      report(r, "no such setting: " + setting);
      return 1;
    }
    pc::HostKey code = pc::HostKey::None;
    if (!value.empty()) {
      code = pc::hostKeyNamed(value);
      if (code == pc::HostKey::None) {
        report(r, setting + ": no key is called \"" + std::string(value) + "\"");
        return 1;
      }
    }
    r.options.host.keys[static_cast<std::size_t>(action - pc::kActionNames.begin())] = code;
  } else {
    report(r, "no such setting: " + setting);
  }
  // Reported here with its line; inih's own errors are the malformed lines.
  return 1;
}

}  // namespace

std::filesystem::path settingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (config != nullptr && std::filesystem::path(config).is_absolute()) {
    base = config;
  } else if (const char* home = std::getenv("HOME");
             home != nullptr && std::filesystem::path(home).is_absolute()) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "quarvel2002" / "settings.ini";
}

std::vector<std::string> readSettings(std::string_view text, Options& options) {
  // inih reports only the first malformed line of a pass: pass again with the
  // ones found handed over empty until a pass finds none. The settings of the
  // last pass are the ones kept.
  // Past kMostMalformed the rest are left out unnamed (a settings file is a
  // few lines; this is no text to hunt through).
  constexpr std::size_t kMostMalformed = 50;
  std::set<int> malformed;
  for (;;) {
    LineSource source{text, 0, 0, &malformed, {}};
    Reading reading{&source, options, {}};
    const int first = ini_parse_stream(&readLine, &source, &handleSetting, &reading);
    if (first > 0 && malformed.size() < kMostMalformed && malformed.insert(first).second) continue;
    for (const int line : malformed) reading.reports.emplace_back(line, "not a setting");
    if (first > 0 && malformed.count(first) == 0) {
      reading.reports.emplace_back(first, "not a setting, nor are some lines after it");
    }
    for (const int line : source.tooLong) reading.reports.emplace_back(line, "too long");
    std::stable_sort(reading.reports.begin(), reading.reports.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    options = reading.options;
    std::vector<std::string> out;
    out.reserve(reading.reports.size());
    for (const auto& [line, what] : reading.reports) {
      out.push_back("line " + std::to_string(line) + ": " + what);
    }
    return out;
  }
}

std::vector<std::string> loadSettingsFile(const std::filesystem::path& path, Options& options) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return {};
  // A FIFO or a device in its place would block the start or never end.
  if (!std::filesystem::is_regular_file(path, ec))
    return {path.string() + ": not a plain file, not read"};
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  if (!in && !in.eof()) return {path.string() + ": cannot be read"};
  std::vector<std::string> reports = readSettings(text, options);
  for (std::string& r : reports) r = path.string() + ": " + r;
  return reports;
}

std::string formatSettings(const Options& options) {
  const pc::HostOptions& host = options.host;
  std::string out =
      "# Quarvel 2002 settings. Options on the command line win over these.\n"
      "\n"
      "[display]\n"
      "# yes: start in fullscreen (Alt+Enter switches)\n";
  out += std::string("fullscreen = ") + (host.fullscreen ? "yes" : "no") + "\n";
  out +=
      "# sharp: the 4:3 picture; integer: whole multiples only, black borders;\n"
      "# stretch: fills the window\n";
  out += "scale = " + std::string(pc::kScaleNames[static_cast<std::size_t>(host.scale)]) + "\n";
  out += "\n[sound]\n# 0 .. 100\n";
  out += "volume = " + std::to_string(host.volume) + "\n";
  out += "# no: the engine sound starts off, as if S had been pressed\n";
  out += std::string("on_at_start = ") + (options.game.soundAtStart ? "yes" : "no") + "\n";
  out +=
      "\n[race]\n"
      "# on: race against the ghost of the best lap kept on the track (--ghost)\n";
  out += std::string("ghost = ") + (options.ghost ? "on" : "off") + "\n";
  out +=
      "\n[keys]\n"
      "# SDL key names (Left, Up, Space, A, Keypad 8, ...); left out or empty:\n"
      "# the usual key (arrows, Space, S, F12, Alt+Enter)\n";
  for (std::size_t i = 0; i < pc::kActionCount; ++i) {
    const std::string_view name = pc::hostKeyName(host.keys[i]);
    out += pc::kActionNames[i];
    out += " =";
    if (!name.empty()) {
      out += ' ';
      out += name;
    }
    out += '\n';
  }
  return out;
}

std::string saveSettingsFile(const std::filesystem::path& path, const Options& options) {
  if (path.empty()) return "no settings folder: neither XDG_CONFIG_HOME nor HOME is set";
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return path.parent_path().string() + ": " + ec.message();
  const std::string text = formatSettings(options);
  return writeFileWhole(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                        true);
}

}  // namespace qv::game
