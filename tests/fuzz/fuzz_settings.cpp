// Feeds arbitrary bytes to the settings reader. Whatever it makes of them,
// the settings written back out must read again without a report and to the
// same values.
#include <cstdint>
#include <cstdlib>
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
  return 0;
}
