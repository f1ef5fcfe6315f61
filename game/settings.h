// The settings file, $XDG_CONFIG_HOME/quarvel2002/settings.ini (without
// XDG_CONFIG_HOME: ~/.config/quarvel2002/settings.ini), an INI file read with
// inih:
//
//   [display]
//   fullscreen = no          ; yes or no
//   scale = sharp            ; sharp, integer or stretch
//   [sound]
//   volume = 100             ; 0 .. 100
//   on_at_start = yes        ; no: the engine sound starts off, S switches it on
//   [keys]
//   steer_left = A           ; an SDL key name; left out or empty: the usual key
//
// The keys are the host's actions by their names in pc::kActionNames. The
// program reads the file before its command line, so that options given there
// win; it writes the file only when asked to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/options.h"

namespace qv::game {

// The settings file's path from XDG_CONFIG_HOME, else HOME; empty when
// neither names an absolute folder.
std::filesystem::path settingsPath();

// Reads settings text into `options`: each setting found replaces the value
// there. A line that is malformed, names no setting or holds a bad value is
// left out and reported as "line N: <what>"; the reports come in line order.
std::vector<std::string> readSettings(std::string_view text, Options& options);

// Reads the file at `path` when there is one (no file: no settings, no
// report); the reports name the file: "<path>: line N: <what>".
std::vector<std::string> loadSettingsFile(const std::filesystem::path& path, Options& options);

// The settings text of `options`, which readSettings reads back to the same
// display, sound and key settings.
std::string formatSettings(const Options& options);

// Writes formatSettings(options) to `path`, creating its folder; replaces the
// file only once the new one is complete. Returns what went wrong, or "".
std::string saveSettingsFile(const std::filesystem::path& path, const Options& options);

}  // namespace qv::game
