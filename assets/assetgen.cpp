// qv_assetgen RUN_DIR: writes the game's and the editor's data files.
// qv_assetgen --maps DIR: writes the shipped tracks' map pictures for the docs.
#include <cstdio>
#include <string>

#include "assets/assets.h"

int main(int argc, char** argv) {
  const bool maps = argc == 3 && std::string(argv[1]) == "--maps";
  if (argc != 2 && !maps) {
    std::fprintf(stderr, "usage: qv_assetgen RUN_DIR | qv_assetgen --maps DIR\n");
    return 2;
  }
  const std::string error =
      maps ? qv::assets::writeMapPictures(argv[2]) : qv::assets::writeAll(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "qv_assetgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
