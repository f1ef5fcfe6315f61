// Feeds arbitrary bytes to the replay reader. Whatever it accepts must be
// written back to the very same bytes; whatever it refuses must say why.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "game/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::game;
  const std::span<const std::uint8_t> bytes(data, size);
  Replay replay;
  const ReplayResult result = decodeReplay(bytes, replay);
  if (!result.ok()) {
    if (replayFaultText(result).empty()) std::abort();
    return 0;
  }
  if (replay.level.empty() || replay.frames.size() > kReplayFrameCapacity) std::abort();
  const std::vector<std::uint8_t> again = encodeReplay(replay);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
