// Built into the programs with the SDL host only under the sanitizers: no
// library is unloaded. SDL unloads the window system's libraries when it
// shuts down, before the leak check at exit; memory those libraries still
// held then looks leaked, from code that has no name any more, so no
// suppression can match it. Kept loaded, the memory is still reachable and
// the libraries keep their names.
#include <dlfcn.h>

extern "C" int dlclose(void* handle) noexcept {
  (void)handle;
  return 0;
}
