// The level file: 8192 layer values and three start values as plain text, the
// one thing the editor and the game share. The editor writes and reads it.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/whole_file.h"
#include "rules/map.h"

namespace qv::editor {

using rules::kMapCells;

// A 64 x 64 map layer indexed [X][Y], X the column and Y the row, both 1..64
// (index 0 unused).
using MapLayer = std::array<std::array<std::uint8_t, kMapCells + 1>, kMapCells + 1>;

// The start fields "Player X:", "Player Y:", "Player R:" as texts.
using StartFields = std::array<std::string, 3>;

// The start-field rule applied before writing: a text longer than 3
// characters, an empty one, or one that is not a decimal integer becomes its
// field's default ("5", "5", "0"). Changes the fields in place.
void applyStartFieldRule(StartFields& fields);

// The file's exact bytes for these layers and (already ruled) start fields.
std::string formatLevel(const MapLayer& kind, const MapLayer& rotation, const StartFields& fields);

// Writes the file: the two layers, then the start-field rule applied to
// `fields`, then their texts. A save never destroys the file it replaces: it
// writes a temporary file in the same folder and renames it over the target
// once complete. A name that is a symbolic link is saved through to the link's
// final target, which is created when it does not exist yet; the link stays.
// Returns "" on success, else the failure's message ("File access denied",
// "Disk full", ...). A failure before the layers are written (the name, the
// folder, the temporary file) leaves `fields` as they were.
std::string writeLevelFile(const std::filesystem::path& path, const MapLayer& kind,
                           const MapLayer& rotation, StartFields& fields);

// Removes the temporary files that saves into `folder` left behind when
// their process ended before the rename (killed, crashed): ours by name and
// owner, of a process that no longer runs. Every save does this in the folder
// it writes to, and the editor at its start in its working folder.
void removeStaleTemporaries(const std::filesystem::path& folder);

// The system calls of a save's steps (files/whole_file.h), which tests
// replace to make a step fail.
using SaveCalls = files::WriteCalls;
inline SaveCalls& saveCalls() {
  return files::writeCalls();
}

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
// untouched ("File not found", "Invalid numeric input", ...). Only a plain
// file is read (anything else is "File access denied" at once), and only as
// far as the level's values go: whatever follows them is never read, so a
// file of any size opens when its level does.
std::string readLevelFile(const std::filesystem::path& path, LevelData& out);

}  // namespace qv::editor
