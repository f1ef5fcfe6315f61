// Feeds arbitrary bytes to the level reader. Whatever it accepts must come
// back unchanged after being written in the editor's own form and read again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::editor;
  LevelData level;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!parseLevel(text, level).empty()) return 0;
  const StartFields fields = {std::to_string(level.start[0]), std::to_string(level.start[1]),
                              std::to_string(level.start[2])};
  LevelData again;
  if (!parseLevel(formatLevel(level.kind, level.rotation, fields), again).empty()) std::abort();
  if (again.kind != level.kind || again.rotation != level.rotation || again.start != level.start) {
    std::abort();
  }
  return 0;
}
