// qv_icongen DIR: writes the programs' icons as PNG files in the icon theme's
// layout, DIR/<n>x<n>/apps/<name>.png.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "assets/icons.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qv_icongen DIR GAME_NAME EDITOR_NAME\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // Pairs each icon with the file name given for it on the command line, so the loop below treats
  // both programs alike.
  const struct {
    qv::assets::Icon icon;
    const char* name;
  } icons[] = {{qv::assets::Icon::Game, argv[2]}, {qv::assets::Icon::Editor, argv[3]}};
  for (const int size : qv::assets::kIconSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path apps = dir / folder / "apps";
    std::error_code ec;
    std::filesystem::create_directories(apps, ec);
    for (const auto& i : icons) {
      const auto rgba = qv::assets::iconRgba(i.icon, size);
      // libpng's simplified interface wants the structure zeroed, with its version set, before
      // use. The RGBA format matches the four bytes per pixel that iconRgba returns.
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      image.width = static_cast<png_uint_32>(size);
      image.height = static_cast<png_uint_32>(size);
      image.format = PNG_FORMAT_RGBA;
      const std::filesystem::path out = apps / (std::string(i.name) + ".png");
      // The zeros ask for no conversion to 8 bits and for rows packed without gaps; the null is
      // the colour map, which RGBA does not use. A result of 0 means failure, with the reason in
      // image.message.
      if (png_image_write_to_file(&image, out.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "qv_icongen: %s: %s\n", out.c_str(), image.message);
        return 1;
      }
    }
  }
  return 0;
}
