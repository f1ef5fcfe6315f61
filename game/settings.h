// The settings file, $XDG_CONFIG_HOME/quarvel2002/settings.ini (without
// XDG_CONFIG_HOME: ~/.config/quarvel2002/settings.ini), an INI file read with
// inih. Every setting is one row of kSettings: its section and name, the kind
// of value it takes, the field of Options it fills and the comment written
// above it; reading, writing and the help all go through that table. The
// program reads the file before its command line, so that options given there
// win; it writes the file only when asked to.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/options.h"

namespace qv::game {

// How a setting's value is written and read.
enum class SettingKind {
  YesNo,   // yes or no (read: also true/false, on/off, 1/0)
  OnOff,   // on or off (read: the same words as YesNo)
  Number,  // a whole number from `least` to `most`
  Choice,  // one of `choices`, in the order of the field's enum
  Key,     // a key name (pc/host_keys.h); empty: the action's usual key
  Folder,  // a folder; in double quotes when it holds more than letters,
           // digits, spaces and . / _ - ~ +
};

// The field of Options that a setting reads and writes; its type goes with
// the kind (bool: YesNo, OnOff; int: Number; an enum: Choice; a host key: Key;
// a path: Folder).
template <typename T>
using SettingFieldOf = T& (*)(Options&);
using SettingField =
    std::variant<SettingFieldOf<bool>, SettingFieldOf<int>, SettingFieldOf<pc::ScaleMode>,
                 SettingFieldOf<pc::ShotFormat>, SettingFieldOf<pc::HostKey>,
                 SettingFieldOf<std::filesystem::path>>;

struct Setting {
  std::string_view section;
  std::string_view name;
  SettingKind kind;
  SettingField field;
  // Written as "# ..." lines above the setting (a line feed starts another
  // line), and shown in the help.
  std::string_view comment;
  int least = 0;  // Number
  int most = 0;
  std::span<const std::string_view> choices{};  // Choice
};

// Every setting, in the order they are written.
std::span<const Setting> settingsTable();

// The settings file's path from XDG_CONFIG_HOME, else HOME; empty when
// neither names an absolute folder.
std::filesystem::path settingsPath();

// Reads settings text into `options`: each setting found replaces the value
// there. A line that is malformed, names no setting or holds a bad value is
// left out and reported as "line N: <what>"; the reports come in line order.
// A key binding that cannot be taken (Escape, a key already bound, another
// action's usual key while that action has no other) is reported and left out.
std::vector<std::string> readSettings(std::string_view text, Options& options);

// Reads the file at `path` when there is one (no file: no settings, no
// report); the reports name the file: "<path>: line N: <what>".
std::vector<std::string> loadSettingsFile(const std::filesystem::path& path, Options& options);

// The settings text of `options`, which readSettings reads back to the same
// settings, without a report.
std::string formatSettings(const Options& options);

// The settings for the help: one line each, "[section] name = values  what".
std::string settingsHelp();

// How a key is written in the settings file: its name, in double quotes
// when it holds anything but letters, digits and spaces (";" would start a
// comment). Empty for pc::HostKey::None.
std::string keySettingText(pc::HostKey key);

// Whether a folder can be kept in the settings file: a line of its own that
// inih reads back whole (at most kMostFolderBytes, so that the line with its
// name and quotes stays within inih's 200; no control characters; no " ;",
// which starts a comment even within quotes).
inline constexpr std::size_t kMostFolderBytes = 160;
bool folderFitsSettings(std::string_view folder);

// The folder a screenshot folder setting stands for: "pictures" is the
// player's pictures folder (picturesFolder), "~/..." is in HOME; any other is
// as given.
std::filesystem::path shotFolderFor(const std::filesystem::path& setting);
// The pictures folder: XDG_PICTURES_DIR of `userDirs` (the text of
// user-dirs.dirs, XDG_PICTURES_DIR="$HOME/Pictures"), else HOME/Pictures;
// empty without an absolute HOME.
std::filesystem::path picturesFolder(std::string_view userDirs, const std::filesystem::path& home);

// Writes formatSettings(options) to `path`, creating its folder; replaces the
// file only once the new one is complete. Returns what went wrong, or "".
std::string saveSettingsFile(const std::filesystem::path& path, const Options& options);

}  // namespace qv::game
