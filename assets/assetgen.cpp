// qv_assetgen RUN_DIR: writes the game's and the editor's data files.
#include <cstdio>

#include "assets/assets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_assetgen RUN_DIR\n");
    return 2;
  }
  const std::string error = qv::assets::writeAll(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "qv_assetgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
