// Placeholder until the ground and wall step lands.
#include "game/stages.h"
namespace qv::game {
void groundAndWallStep(Game& g) { animationUpdate(g.race); }
void wreckTest(Game&) {}
}  // namespace qv::game
