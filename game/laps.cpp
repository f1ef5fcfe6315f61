// Placeholder until the checkpoint step lands.
#include "game/stages.h"
namespace qv::game {
void checkpointStep(Game&) {}
void lapClockHandler(Race&) {}
ShortText twoDigits(std::int16_t) { return {}; }
}  // namespace qv::game
