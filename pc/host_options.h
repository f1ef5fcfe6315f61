// What a player can set about the SDL host: window mode, picture scaling,
// volume, and the key behind each action of the car and the
// host. The game's command line and settings file fill it; the SDL host obeys
// it. The defaults are the host as it has always been.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "pc/host_keys.h"

namespace qv::pc {

// How the 320 x 200 screen fills the window.
enum class ScaleMode {
  Sharp,    // the 4:3 picture: enlarged by whole factors, then smoothly to fit
  Integer,  // only whole multiples at the 4:3 shape, black borders around
  Stretch,  // fills the whole window
};
// The scale modes' names on the command line and in the settings file, in the
// order of ScaleMode.
inline constexpr std::array<std::string_view, 3> kScaleNames = {"sharp", "integer", "stretch"};

// The picture format of a screenshot: the 2002 8-bit BMP, or a PNG.
enum class ShotFormat {
  Bmp,
  Png,
};
// Their names on the command line and in the settings file, in the order of
// ShotFormat; also the files' extensions.
inline constexpr std::array<std::string_view, 2> kShotFormatNames = {"bmp", "png"};

// The player's actions that a key can be bound to.
enum class Action : std::size_t {
  SteerLeft,
  SteerRight,
  Accelerate,
  Brake,
  Handbrake,
  Sound,
  Screenshot,
  Fullscreen,
};
inline constexpr std::size_t kActionCount = 8;

// The settings-file names of the actions, in the order of Action.
inline constexpr std::array<std::string_view, kActionCount> kActionNames = {
    "steer_left", "steer_right", "accelerate", "brake",
    "handbrake",  "sound",       "screenshot", "fullscreen",
};

struct HostOptions {
  bool fullscreen = false;
  ScaleMode scale = ScaleMode::Sharp;
  int volume = 100;  // 0 .. 100
  // The key bound to each action; HostKey::None keeps the action's
  // usual key (arrows, Space, S, F12, Alt+Enter). A bound key gives the game
  // its action's usual key (its set-1 codes, and what it types: "S" for
  // Sound); the action's usual key keeps doing it too, unless another
  // action is bound to it. The settings reader refuses Escape and a key bound
  // twice.
  std::array<HostKey, kActionCount> keys{};
  // Where F12 saves the screen (shot0001.bmp, ...); empty: the machine's
  // working folder, as always. Made when it is not there yet.
  std::filesystem::path shotFolder;
  ShotFormat shotFormat = ShotFormat::Bmp;
};

}  // namespace qv::pc
