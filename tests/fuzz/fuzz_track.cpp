// Feeds arbitrary bytes to the game's level reader. Whatever it accepts must
// leave every tile kind in 1..30 and the view origin inside the map, and
// reading the same bytes from a file must give the same result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game/race.h"
#include "game/track.h"
#include "rules/map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::game;
  namespace rules = qv::rules;
  auto race = std::make_unique<Race>();
  const TrackResult result = parseTrack(std::span<const std::uint8_t>(data, size), *race);
  if (result.ok()) {
    for (int y = 1; y <= 64; ++y) {
      for (int x = 1; x <= 64; ++x) {
        if (race->tileKind(x, y) < 1 || race->tileKind(x, y) > rules::kTileKinds) std::abort();
      }
    }
    if (race->carCellX < 1 || race->carCellX > rules::kMaxViewCellX) std::abort();
    if (race->carCellY < 1 || race->carCellY > rules::kMaxViewCellY) std::abort();
  } else if (result.number < 1 || result.number > kLevelNumbers || trackFaultText(result).empty()) {
    std::abort();
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  if (!file) return 0;
  if (size > 0 && std::fwrite(data, 1, size, file.get()) != size) return 0;
  std::rewind(file.get());
  auto again = std::make_unique<Race>();
  const TrackResult fromFile = parseTrack(file.get(), *again);
  if (fromFile.fault != result.fault || fromFile.number != result.number ||
      again->trackMap != race->trackMap || again->carCellX != race->carCellX ||
      again->carCellY != race->carCellY || again->carHeading != race->carHeading) {
    std::abort();
  }
  return 0;
}
