// The level file: 8192 layer values and three start values as plain text, the
// one thing the editor and the game share. The editor writes and reads it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::editor {

// A 64 x 64 map layer indexed [X][Y], X the column and Y the row, both 1..64
// (index 0 unused).
using MapLayer = std::array<std::array<std::uint8_t, 65>, 65>;

// The start fields "Player X:", "Player Y:", "Player R:" as texts.
using StartFields = std::array<std::string, 3>;

// The start-field rule applied before writing: a text longer than 3
// characters, an empty one, or one that is not a decimal integer becomes its
// field's default ("5", "5", "0"). Changes the fields in place.
void applyStartFieldRule(StartFields& fields);

// The file's exact bytes for these layers and (already ruled) start fields.
std::string formatLevel(const MapLayer& kind, const MapLayer& rotation, const StartFields& fields);

// Applies the start-field rule to `fields`, then writes the file. A save never
// destroys the file it replaces: it writes a temporary file in the same folder
// and renames it over the target once complete. Returns "" on success, else
// the failure's message ("File access denied", "Disk full", ...).
std::string writeLevelFile(const std::filesystem::path& path, const MapLayer& kind,
                           const MapLayer& rotation, StartFields& fields);

// What a read gives: both layers and the three start values.
struct LevelData {
  MapLayer kind{};
  MapLayer rotation{};
  std::array<std::int32_t, 3> start{};
};

// Parses the file's text by the reader's token rules. Returns "" on success,
// else "Invalid numeric input".
std::string parseLevel(std::string_view text, LevelData& out);

// Reads a file into `out`; on failure returns the message and `out` is
// untouched ("File not found", "Invalid numeric input", ...).
std::string readLevelFile(const std::filesystem::path& path, LevelData& out);

}  // namespace qv::editor
