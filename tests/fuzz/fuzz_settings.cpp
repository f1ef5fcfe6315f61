// Feeds arbitrary bytes to the settings reader. Whatever it makes of them,
// the settings written back out must read again without a report and to the
// same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::game;
  Options options;
  readSettings(std::string_view(reinterpret_cast<const char*>(data), size), options);
  Options again;
  if (!readSettings(formatSettings(options), again).empty()) std::abort();
  if (again.host.fullscreen != options.host.fullscreen || again.host.scale != options.host.scale ||
      again.host.volume != options.host.volume ||
      again.game.soundAtStart != options.game.soundAtStart ||
      again.host.keys != options.host.keys) {
    std::abort();
  }
  return 0;
}
