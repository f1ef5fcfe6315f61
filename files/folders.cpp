// The XDG folders: the variable when it names an absolute path, else the
// usual place under the home folder.
#include "files/folders.h"

#include <cstdlib>

namespace qv::files {

namespace {

struct XdgPlace {
  const char* variable;
  const char* underHome;
};

XdgPlace placeOf(Xdg kind) {
  switch (kind) {
    case Xdg::Config:
      return {"XDG_CONFIG_HOME", ".config"};
    case Xdg::Data:
      return {"XDG_DATA_HOME", ".local/share"};
    case Xdg::State:
      return {"XDG_STATE_HOME", ".local/state"};
  }
  return {"XDG_CONFIG_HOME", ".config"};
}

}  // namespace

std::filesystem::path xdgFolder(Xdg kind, const std::filesystem::path& home) {
  const XdgPlace place = placeOf(kind);
  const char* value = std::getenv(place.variable);
  if (value != nullptr && std::filesystem::path(value).is_absolute()) {
    return std::filesystem::path(value) / "quarvel2002";
  }
  if (home.is_absolute()) return home / place.underHome / "quarvel2002";
  return {};
}

std::filesystem::path xdgFolder(Xdg kind) {
  const char* home = std::getenv("HOME");
  return xdgFolder(kind, home != nullptr ? std::filesystem::path(home) : std::filesystem::path());
}

}  // namespace qv::files
