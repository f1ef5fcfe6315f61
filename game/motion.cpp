// Placeholder until the motion step lands.
#include "game/stages.h"
namespace qv::game {
void motionStep(Race&) {}
}  // namespace qv::game
