// qvrl2002: the race game in a window, run from the folder that holds dat\.
#include <cstdio>
#include <exception>

#include "game/flow.h"
#include "kit/kit.h"
#include "pc/sdl_host.h"

int main() {
  try {
    qv::kit::Kit kit;
    qv::pc::SdlHost host;
    return qv::game::runGame(kit, host);
  } catch (const qv::pc::ProgramExit& exit) {
    // The window was closed while the host was being set up.
    return exit.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvrl2002: %s\n", e.what());
    return 1;
  }
}
