// The race game's state: the tables created at start-up and the race state set
// at race set-up, in one place. Table indices follow the game's own 1-based
// numbering through the accessors; element 0 of a 1-based table is unused.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/layout.h"
#include "kit/kit.h"
#include "pc/pc.h"

namespace qv::game {

// The layers' fixed roles: the screen, the buffer every frame is composed on,
// and the image loaded last (the game sheet during the race).
inline constexpr int kScreenLayer = 0;
inline constexpr int kComposeLayer = 1;
inline constexpr int kImageLayer = 2;

// A short fixed text without heap storage ("01:00", " 7", "07").
struct ShortText {
  std::uint8_t size = 0;
  char ch[8] = {};

  std::string_view view() const { return {ch, size}; }
  void set(std::string_view s) {
    size = static_cast<std::uint8_t>(s.size() < sizeof ch ? s.size() : sizeof ch);
    for (std::uint8_t i = 0; i < size; ++i) ch[i] = s[i];
  }
  bool operator==(std::string_view s) const { return view() == s; }
};

// The indices of Race::keyFlags: the four arrow keys' flags.
enum class KeyFlag : std::size_t { Left = 1, Right = 2, Up = 3, Down = 4 };

struct Race {
  // ---- tables, created once before the legal screen, every element 0 ----
  // carPicture: indices 0..486, one 22 x 22 picture buffer.
  std::array<std::int16_t, 487> carPicture{};
  // tilePictures: 0..1026 x 1..30; column k holds tile picture k.
  std::array<std::array<std::int16_t, 1027>, rules::kTileKinds + 1> tilePictures{};
  // keyFlags: 1 left, 2 right, 3 up, 4 down.
  std::array<std::int16_t, 5> keyFlags{};
  // tileSheetPos(k, 1) x, (k, 2) y for k 1..30.
  std::array<std::array<std::int16_t, 3>, rules::kTileKinds + 1> tileSheetPos{};
  // trackMap(layer 1..2, x 1..64, y 1..64): layer 1 tileKind, layer 2 tileRotation.
  std::array<std::array<std::array<std::int16_t, rules::kMapCells + 1>, rules::kMapCells + 1>, 3>
      trackMap{};
  // headingHistory 1..62, element 1 newest.
  std::array<float, 63> headingHistory{};
  // carFramePos(s 1..5, f 1..4, 1..2).
  std::array<std::array<std::array<std::int16_t, 3>, 5>, 6> carFramePos{};
  // The 30 tile pictures turned once for the track view, index k for kind k
  // (prepareTilePictures, at race set-up; the track view draws the buffers in
  // tilePictures directly while these are not prepared).
  std::array<picture::PreparedPicture, rules::kTileKinds + 1> preparedTiles{};

  // The car's map cell (column, row): the view origin moved by the car's
  // place in the view.
  int carColumn() const { return carCellX + rules::kCarCellOffsetX; }
  int carRow() const { return carCellY + rules::kCarCellOffsetY; }

  std::int16_t& keyFlag(KeyFlag f) { return keyFlags[static_cast<std::size_t>(f)]; }
  std::int16_t keyFlag(KeyFlag f) const { return keyFlags[static_cast<std::size_t>(f)]; }
  std::int16_t& tileKind(int x, int y) { return trackMap[1][x][y]; }
  std::int16_t& tileRotation(int x, int y) { return trackMap[2][x][y]; }
  std::int16_t tileKind(int x, int y) const { return trackMap[1][x][y]; }
  std::int16_t tileRotation(int x, int y) const { return trackMap[2][x][y]; }
  // The picture buffers as bytes (the tables hold them in the buffer format).
  std::span<std::uint8_t> carPictureBytes() {
    return {reinterpret_cast<std::uint8_t*>(carPicture.data()), sizeof carPicture};
  }
  std::span<std::uint8_t> tilePictureBytes(int k) {
    return {reinterpret_cast<std::uint8_t*>(tilePictures[k].data()), sizeof tilePictures[k]};
  }

  // ---- display and keys ----
  kit::Palette palette{};
  pc::KeyText lastKey;

  // ---- race state, set at race set-up ----
  float carHeading = 0;
  float motionHeading = 0;
  float carSpeed = 0;
  std::int16_t carCellX = 0, carCellY = 0;  // the view origin
  float carSubX = 16, carSubY = 16;
  std::int16_t soundSwitch = 1;
  std::int16_t handbrakeTimer = 0;
  std::int16_t damage = 0;
  std::int16_t dirtLevel = 0;
  std::int16_t dirtStage = 1;
  std::int16_t animFrame = 1, animStep = 1, animTimer = 0;
  std::int16_t toneBeat = 0;
  std::int16_t checkpointState = 0;
  std::int16_t lapNumber = 1;
  std::int16_t lapSeconds = 0, lapMinutes = 0;
  ShortText bestTimeText;
  std::int16_t bestTimeSeconds = 60;

  // ---- per-frame values ----
  std::uint8_t scanCode = 0;
  float absSpeed = 0;
  std::int16_t engineTone = 37;
  std::int16_t baseTone = 37;
  std::int16_t groundKind = 0;
  std::int16_t headingLag = 1;
  std::int16_t needleX = 0, needleY = 0;
  ShortText secondsText, minutesText, lapText, timeText;
};

struct GameOptions;  // game/setup.h

// What every stage works on: the race state, the kit and the machine.
struct Game {
  Race& race;
  kit::Kit& kit;
  pc::Machine& pc;
  // The player's choices; nullptr: the defaults, the game as it always was.
  const GameOptions* options = nullptr;
};

}  // namespace qv::game
