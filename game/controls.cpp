// Placeholder until the control and sound stages land.
#include "game/stages.h"
namespace qv::game {
void controlStage(Game& g) {
  g.race.lastKey = g.pc.takeKey();
  g.race.scanCode = g.pc.readKeyboardPort();
  if (g.race.lastKey.is(pc::kEsc)) {
    g.kit.shutDown();
    g.pc.endProgram(0);
  }
}
void soundStage(Game&) {}
}  // namespace qv::game
