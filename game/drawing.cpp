// Placeholder until the frame drawing lands.
#include "game/stages.h"
namespace qv::game {
void animationUpdate(Race&) {}
void drawFrame(Game& g) { g.kit.copyLayer(1, 0); }
}  // namespace qv::game
