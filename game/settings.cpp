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
#include <type_traits>
#include <utility>

#include "files/folders.h"
#include "files/plain_file.h"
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
  std::string_view current;  // the line last handed over, as in the text
};

char* readLine(char* str, int num, void* stream) {
  auto& in = *static_cast<LineSource*>(stream);
  if (in.at >= in.text.size() || num < 2) return nullptr;
  std::size_t end = in.text.find('\n', in.at);
  if (end == std::string_view::npos) end = in.text.size();
  std::string_view line = in.text.substr(in.at, end - in.at);
  in.at = end + 1;
  ++in.line;
  in.current = line;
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

template <pc::Action A>
pc::HostKey& keyOf(Options& o) {
  return o.host.keys[static_cast<std::size_t>(A)];
}

const Setting kSettingsTable[] = {
    {"display", "fullscreen", SettingKind::YesNo,
     +[](Options& o) -> bool& { return o.host.fullscreen; },
     "yes: start in fullscreen (Alt+Enter switches)"},
    {"display", "scale", SettingKind::Choice,
     +[](Options& o) -> pc::ScaleMode& { return o.host.scale; },
     "sharp: the 4:3 picture; integer: whole multiples only, black borders;\n"
     "stretch: fills the window",
     0, 0, pc::kScaleNames},
    {"display", "skip_intro", SettingKind::YesNo,
     +[](Options& o) -> bool& { return o.game.skipIntro; },
     "yes: straight to the race, no legal screen, title or dissolve (--intro\n"
     "shows them once anyway)"},
    {"sound", "volume", SettingKind::Number, +[](Options& o) -> int& { return o.host.volume; },
     "the engine sound's volume", 0, 100},
    {"sound", "on_at_start", SettingKind::YesNo,
     +[](Options& o) -> bool& { return o.game.soundAtStart; },
     "no: the engine sound starts off, as if S had been pressed"},
    {"race", "ghost", SettingKind::OnOff, +[](Options& o) -> bool& { return o.ghost; },
     "on: race against the ghost of the best lap kept on the track (--ghost)"},
    {"race", "replays_kept", SettingKind::Number, +[](Options& o) -> int& { return o.replaysKept; },
     "replays kept besides those a record names, the newest; the others are\n"
     "removed when a race ends",
     0, 1000000},
    {"screenshots", "folder", SettingKind::Folder,
     +[](Options& o) -> std::filesystem::path& { return o.host.shotFolder; },
     "where F12 saves the screen; empty: the current folder, as always;\n"
     "pictures: your pictures folder; ~/...: a folder in your home"},
    {"screenshots", "format", SettingKind::Choice,
     +[](Options& o) -> pc::ShotFormat& { return o.host.shotFormat; },
     "bmp: the 8-bit BMP of 2002 (shot0001.bmp, ...); png: shot0001.png, ...", 0, 0,
     pc::kShotFormatNames},
    {"keys", "steer_left", SettingKind::Key, &keyOf<pc::Action::SteerLeft>,
     "Key names as SDL spells them (Left, Up, Space, A, Keypad 8, ...), in double\n"
     "quotes when they hold more than letters, digits and spaces (\";\"); left out\n"
     "or empty: the usual key, which keeps working beside the bound one.\n"
     "Usual key: Left"},
    {"keys", "steer_right", SettingKind::Key, &keyOf<pc::Action::SteerRight>, "Usual key: Right"},
    {"keys", "accelerate", SettingKind::Key, &keyOf<pc::Action::Accelerate>, "Usual key: Up"},
    {"keys", "brake", SettingKind::Key, &keyOf<pc::Action::Brake>, "Usual key: Down"},
    {"keys", "handbrake", SettingKind::Key, &keyOf<pc::Action::Handbrake>, "Usual key: Space"},
    {"keys", "sound", SettingKind::Key, &keyOf<pc::Action::Sound>, "Usual key: S (capital)"},
    {"keys", "screenshot", SettingKind::Key, &keyOf<pc::Action::Screenshot>,
     "Usual keys: F12, PrintScreen"},
    {"keys", "fullscreen", SettingKind::Key, &keyOf<pc::Action::Fullscreen>,
     "Usual keys: Alt+Return, Alt+Keypad Enter"},
};

// The keys that do an action when no key is bound to it (and beside the bound
// one when there is), in the order of pc::Action. Fullscreen's go with Alt.
constexpr std::array<std::array<pc::HostKey, 2>, pc::kActionCount> kUsualKeys = {{
    {pc::HostKey::Left, pc::HostKey::None},
    {pc::HostKey::Right, pc::HostKey::None},
    {pc::HostKey::Up, pc::HostKey::None},
    {pc::HostKey::Down, pc::HostKey::None},
    {pc::HostKey::Space, pc::HostKey::None},
    {pc::HostKey::S, pc::HostKey::None},
    {pc::HostKey::F12, pc::HostKey::PrintScreen},
    {pc::HostKey::Return, pc::HostKey::KeypadEnter},
}};

// "a, b or c"
std::string alternatives(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

struct Reading {
  LineSource* source;
  Options options;
  std::vector<std::pair<int, std::string>> reports;
  // The line of each action's key binding; 0: none.
  std::array<int, pc::kActionCount> keyLines{};
};

void report(Reading& r, std::string what) {
  r.reports.emplace_back(r.source->line, std::move(what));
}

std::string inQuotes(std::string_view value) {
  return "\"" + std::string(value) + "\"";
}

// A value without the double quotes it is written in.
std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// Reads one key binding into `key`; false (reported) when it cannot be bound.
bool readKey(Reading& r, const std::string& setting, std::string_view value, pc::HostKey& key) {
  if (value.empty()) {
    // "brake = ;" is read by inih as an empty value and a comment.
    const std::string_view line = r.source->current;
    const std::size_t equals = line.find_first_of("=:");
    if (equals != std::string_view::npos && trim(line.substr(equals + 1)) == ";") {
      report(r, setting +
                    ": nothing bound, \";\" starts a comment here (the key ; is written "
                    "in double quotes: \";\")");
      return false;
    }
    key = pc::HostKey::None;
    return true;
  }
  value = unquoted(value);
  const pc::HostKey code = pc::hostKeyNamed(value);
  if (code == pc::HostKey::None) {
    report(r, setting + ": no key is called " + inQuotes(value));
    return false;
  }
  if (code == pc::HostKey::Escape) {
    report(r, setting + ": Escape ends the program and cannot be bound");
    return false;
  }
  key = code;
  return true;
}

bool readValue(Reading& r, const Setting& s, std::string_view value) {
  const std::string setting = "[" + std::string(s.section) + "] " + std::string(s.name);
  switch (s.kind) {
    case SettingKind::YesNo:
    case SettingKind::OnOff:
      if (readBool(value, std::get<SettingFieldOf<bool>>(s.field)(r.options))) return true;
      report(r, setting + (s.kind == SettingKind::YesNo ? ": yes or no" : ": on or off") +
                    ", not " + inQuotes(value));
      return false;
    case SettingKind::Number: {
      int number = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (ec == std::errc{} && end == value.data() + value.size() && number >= s.least &&
          number <= s.most) {
        std::get<SettingFieldOf<int>>(s.field)(r.options) = number;
        return true;
      }
      report(r, setting + ": a number " + std::to_string(s.least) + " .. " +
                    std::to_string(s.most) + ", not " + inQuotes(value));
      return false;
    }
    case SettingKind::Choice: {
      const std::string v = lower(value);
      const auto found = std::find(s.choices.begin(), s.choices.end(), v);
      if (found == s.choices.end()) {
        report(r, setting + ": " + alternatives(s.choices) + ", not " + inQuotes(value));
        return false;
      }
      const auto index = static_cast<int>(found - s.choices.begin());
      std::visit(
          [&r, index](auto field) {
            auto& target = field(r.options);
            using T = std::remove_reference_t<decltype(target)>;
            if constexpr (std::is_enum_v<T>) target = static_cast<T>(index);
          },
          s.field);
      return true;
    }
    case SettingKind::Key:
      return readKey(r, setting, value, std::get<SettingFieldOf<pc::HostKey>>(s.field)(r.options));
    case SettingKind::Folder:
      // A line continued on the next (inih's multi-line values) may hold what
      // a line of its own cannot.
      if (!folderFitsSettings(unquoted(value))) {
        report(r, setting + ": a folder of at most " + std::to_string(kMostFolderBytes) +
                      " bytes without control characters or \" ;\"");
        return false;
      }
      std::get<SettingFieldOf<std::filesystem::path>>(s.field)(r.options) = unquoted(value);
      return true;
  }
  return false;
}

int handleSetting(void* user, const char* sectionText, const char* nameText,
                  const char* valueText) {
  auto& r = *static_cast<Reading*>(user);
  const std::string section = lower(sectionText);
  const std::string name = lower(nameText);
  const auto* s =
      std::find_if(std::begin(kSettingsTable), std::end(kSettingsTable),
                   [&](const Setting& t) { return t.section == section && t.name == name; });
  if (s == std::end(kSettingsTable)) {
    report(r, "no such setting: [" + section + "] " + name);
  } else if (readValue(r, *s, valueText) && s->kind == SettingKind::Key) {
    const auto* action = std::find(pc::kActionNames.begin(), pc::kActionNames.end(), name);
    r.keyLines[static_cast<std::size_t>(action - pc::kActionNames.begin())] = r.source->line;
  }
  // Reported here with its line; inih's own errors are the malformed lines.
  return 1;
}

// Leaves out the key bindings that would take a key from another action: a
// key bound twice keeps its first binding, and a binding that takes the last
// usual key of an action bound to nothing else is refused.
void refuseClashingKeys(Reading& r) {
  auto& keys = r.options.host.keys;
  std::array<std::size_t, pc::kActionCount> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&r](std::size_t a, std::size_t b) { return r.keyLines[a] < r.keyLines[b]; });
  const auto refuse = [&r, &keys](std::size_t action, std::string why) {
    r.reports.emplace_back(r.keyLines[action], "[keys] " + std::string(pc::kActionNames[action]) +
                                                   ": " + why + ", not bound");
    keys[action] = pc::HostKey::None;
    r.keyLines[action] = 0;
  };
  const auto name = [](pc::HostKey key) { return std::string(pc::hostKeyName(key)); };
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t a = order[i];
    if (keys[a] == pc::HostKey::None) continue;
    for (std::size_t j = 0; j < i; ++j) {
      const std::size_t earlier = order[j];
      if (keys[earlier] != keys[a]) continue;
      refuse(a, name(keys[a]) + " is bound to " + std::string(pc::kActionNames[earlier]) +
                    " already (line " + std::to_string(r.keyLines[earlier]) + ")");
      break;
    }
  }
  // Refusing a binding leaves its action to its usual keys, which may be
  // taken in turn: look again until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t b = 0; b < pc::kActionCount && !changed; ++b) {
      if (keys[b] != pc::HostKey::None) continue;
      std::size_t taker = pc::kActionCount;
      bool oneFree = false;
      for (const pc::HostKey usual : kUsualKeys[b]) {
        if (usual == pc::HostKey::None) continue;
        const auto* by = std::find(keys.begin(), keys.end(), usual);
        if (by == keys.end()) {
          oneFree = true;
        } else {
          const auto at = static_cast<std::size_t>(by - keys.begin());
          if (taker == pc::kActionCount || r.keyLines[at] > r.keyLines[taker]) taker = at;
        }
      }
      if (oneFree || taker == pc::kActionCount) continue;
      refuse(taker, name(keys[taker]) + " is the usual key of " + std::string(pc::kActionNames[b]) +
                        ", which has no other (bind it to another key first)");
      changed = true;
    }
  }
}

}  // namespace

std::span<const Setting> settingsTable() {
  return kSettingsTable;
}

std::filesystem::path settingsPath() {
  const std::filesystem::path folder = files::xdgFolder(files::Xdg::Config);
  return folder.empty() ? folder : folder / "settings.ini";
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
    LineSource source{text, 0, 0, &malformed, {}, {}};
    Reading reading{&source, options, {}, {}};
    const int first = ini_parse_stream(&readLine, &source, &handleSetting, &reading);
    if (first > 0 && malformed.size() < kMostMalformed && malformed.insert(first).second) continue;
    refuseClashingKeys(reading);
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

namespace {

// A value as written: in double quotes unless it is only letters, digits and
// the `signs` given, with no space at either end.
std::string quotedUnlessPlain(std::string_view value, const char* signs) {
  const bool plain = std::all_of(value.begin(), value.end(),
                                 [signs](char c) {
                                   return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                          (c >= '0' && c <= '9') ||
                                          (c != '\0' && std::strchr(signs, c) != nullptr);
                                 }) &&
                     (value.empty() || (value.front() != ' ' && value.back() != ' '));
  return plain ? std::string(value) : inQuotes(value);
}

}  // namespace

std::string keySettingText(pc::HostKey key) {
  return quotedUnlessPlain(pc::hostKeyName(key), " ");
}

namespace {

// A setting's value as the file spells it.
std::string valueText(const Setting& s, Options& options) {
  switch (s.kind) {
    case SettingKind::YesNo:
      return std::get<SettingFieldOf<bool>>(s.field)(options) ? "yes" : "no";
    case SettingKind::OnOff:
      return std::get<SettingFieldOf<bool>>(s.field)(options) ? "on" : "off";
    case SettingKind::Number:
      return std::to_string(std::get<SettingFieldOf<int>>(s.field)(options));
    case SettingKind::Choice: {
      std::size_t index = 0;
      std::visit(
          [&options, &index](auto field) {
            const auto& value = field(options);
            using T = std::remove_cv_t<std::remove_reference_t<decltype(value)>>;
            if constexpr (std::is_enum_v<T>) index = static_cast<std::size_t>(value);
          },
          s.field);
      return index < s.choices.size() ? std::string(s.choices[index]) : std::string();
    }
    case SettingKind::Key:
      return keySettingText(std::get<SettingFieldOf<pc::HostKey>>(s.field)(options));
    case SettingKind::Folder: {
      return quotedUnlessPlain(
          std::get<SettingFieldOf<std::filesystem::path>>(s.field)(options).string(), " /._-~+");
    }
  }
  return {};
}

// Each line of a comment after `lead`.
std::string commentLines(std::string_view comment, std::string_view lead) {
  std::string out;
  while (!comment.empty()) {
    const std::size_t end = std::min(comment.find('\n'), comment.size());
    out += std::string(lead) + std::string(comment.substr(0, end)) + "\n";
    comment.remove_prefix(std::min(end + 1, comment.size()));
  }
  return out;
}

// What a setting takes, for the help.
std::string valuesText(const Setting& s) {
  switch (s.kind) {
    case SettingKind::YesNo:
      return "yes|no";
    case SettingKind::OnOff:
      return "on|off";
    case SettingKind::Number:
      return std::to_string(s.least) + ".." + std::to_string(s.most);
    case SettingKind::Choice: {
      std::string out;
      for (const std::string_view c : s.choices) out += (out.empty() ? "" : "|") + std::string(c);
      return out;
    }
    case SettingKind::Key:
      return "KEY";
    case SettingKind::Folder:
      return "FOLDER";
  }
  return {};
}

}  // namespace

std::string formatSettings(const Options& options) {
  // The fields are reached through the table's accessors, which take the
  // options to change; a copy serves for reading.
  Options values = options;
  std::string out = "# Quarvel 2002 settings. Options on the command line win over these.\n";
  std::string_view section;
  for (const Setting& s : kSettingsTable) {
    if (s.section != section) {
      section = s.section;
      out += "\n[" + std::string(section) + "]\n";
    }
    out += commentLines(s.comment, "# ");
    const std::string value = valueText(s, values);
    out += std::string(s.name) + " =" + (value.empty() ? "" : " " + value) + "\n";
  }
  return out;
}

std::string settingsHelp() {
  std::string out;
  for (const Setting& s : kSettingsTable) {
    out +=
        "  [" + std::string(s.section) + "] " + std::string(s.name) + " = " + valuesText(s) + "\n";
    out += commentLines(s.comment, "      ");
  }
  return out;
}

bool folderFitsSettings(std::string_view folder) {
  const bool control = std::any_of(folder.begin(), folder.end(), [](char c) {
    return static_cast<unsigned char>(c) < 32 || c == 127;
  });
  return !control && folder.size() <= kMostFolderBytes &&
         folder.find(" ;") == std::string_view::npos &&
         folder.find("\t;") == std::string_view::npos;
}

std::filesystem::path picturesFolder(std::string_view userDirs, const std::filesystem::path& home) {
  if (!home.is_absolute()) return {};
  // The last line that sets it counts, as when the shell reads the file.
  std::filesystem::path found = home / "Pictures";
  while (!userDirs.empty()) {
    const std::size_t end = std::min(userDirs.find('\n'), userDirs.size());
    std::string_view line = trim(userDirs.substr(0, end));
    userDirs.remove_prefix(std::min(end + 1, userDirs.size()));
    constexpr std::string_view kName = "XDG_PICTURES_DIR=\"";
    if (line.substr(0, kName.size()) != kName || line.size() < kName.size() + 1 ||
        line.back() != '"') {
      continue;
    }
    line = line.substr(kName.size(), line.size() - kName.size() - 1);
    constexpr std::string_view kHome = "$HOME";
    if (line.substr(0, kHome.size()) == kHome &&
        (line.size() == kHome.size() || line[kHome.size()] == '/')) {
      line.remove_prefix(kHome.size());
      const std::filesystem::path inside = std::filesystem::path(line).relative_path();
      found = inside.empty() ? home : home / inside;
    } else if (!line.empty() && line.front() == '/') {
      found = line;
    }
  }
  return found.lexically_normal();
}

std::filesystem::path shotFolderFor(const std::filesystem::path& setting) {
  const char* homeText = std::getenv("HOME");
  const std::filesystem::path home = homeText != nullptr ? homeText : "";
  const std::string text = setting.string();
  if (text == "pictures") {
    std::string userDirs;
    const std::filesystem::path config = settingsPath().parent_path().parent_path();
    if (!config.empty()) {
      if (std::FILE* file = files::openPlainStream(config / "user-dirs.dirs")) {
        char buffer[4096];
        // The file is a few lines; more than this is none of it.
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        userDirs.assign(buffer, got);
        std::fclose(file);
      }
    }
    return picturesFolder(userDirs, home);
  }
  if (text == "~" || text.rfind("~/", 0) == 0) {
    return home.is_absolute() ? home / std::filesystem::path(text.substr(1)).relative_path()
                              : setting;
  }
  return setting;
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
