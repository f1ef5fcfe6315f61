// The folders this edition keeps its own files in, by the XDG base
// directories: the settings under the config home, the replays and records
// under the data home, the editor's recovery file under the state home.
#pragma once

#include <filesystem>

namespace qv::files {

enum class Xdg {
  Config,  // $XDG_CONFIG_HOME, else ~/.config
  Data,    // $XDG_DATA_HOME, else ~/.local/share
  State,   // $XDG_STATE_HOME, else ~/.local/state
};

// $XDG_<KIND>_HOME/quarvel2002 when the variable is an absolute path, else
// the kind's folder under `home`/quarvel2002 when `home` is absolute; empty
// when neither is.
std::filesystem::path xdgFolder(Xdg kind, const std::filesystem::path& home);
// The same with $HOME as the home folder.
std::filesystem::path xdgFolder(Xdg kind);

}  // namespace qv::files
