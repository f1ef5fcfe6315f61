// Feeds arbitrary bytes to the settings reader. Whatever it makes of them,
// the settings written back out must read again without a report and to the
// same values. The same bytes, read as user-dirs.dirs, give an absolute
// pictures folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::game;
  Options options;
  readSettings(std::string_view(reinterpret_cast<const char*>(data), size), options);
  Options again;
  const std::string text = formatSettings(options);
  if (!readSettings(text, again).empty()) std::abort();
  // Every setting is written, so the same text means the same settings.
  if (formatSettings(again) != text) std::abort();
  const std::filesystem::path pictures =
      picturesFolder(std::string_view(reinterpret_cast<const char*>(data), size), "/home/p");
  if (!pictures.is_absolute()) std::abort();
  return 0;
}
