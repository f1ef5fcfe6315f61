// The level file is the one thing the editor and the game share: what the
// editor's writer saves, the game's reader and the editor's reader both read
// back as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "editor/level_file.h"
#include "game/race.h"
#include "game/track.h"
#include "tests/game/game_fixture.h"
#include "tests/game/map_compare.h"

namespace qv::game {
namespace {

// Two layers and three start texts go through formatLevel once, and the resulting text is parsed
// twice, by parseTrack into a Race and by parseLevel into a LevelData. Each result is compared
// with the values that went in, not with the other result, so a failure shows which reader
// differs.
TEST(LevelExchange, WhatTheEditorSavesBothReadersReadBack) {
  editor::MapLayer kind{};
  editor::MapLayer rotation{};
  for (int y = 1; y <= 64; ++y) {
    for (int x = 1; x <= 64; ++x) {
      // Both patterns weigh x and y differently, so a reader that swaps columns and rows is
      // caught: cell (1, 2) holds kind 14, cell (2, 1) kind 18. Kinds span 1 to 30, rotations 1 to
      // 4.
      kind[x][y] = static_cast<std::uint8_t>(1 + (x * 7 + y * 3) % 30);
      rotation[x][y] = static_cast<std::uint8_t>(1 + (x + 2 * y) % 4);
    }
  }
  editor::StartFields fields{"35", "4", "192"};
  const std::string text = editor::formatLevel(kind, rotation, fields);

  const auto race = std::make_unique<Race>();
  const TrackResult result = parseTrack(testing::bytesOf(text), *race);
  ASSERT_TRUE(result.ok()) << trackFaultText(result);
  editor::LevelData back;
  ASSERT_EQ(editor::parseLevel(text, back), "");

  const auto savedKind = [&](int x, int y) { return int{kind[x][y]}; };
  const auto savedRotation = [&](int x, int y) { return int{rotation[x][y]}; };
  EXPECT_EQ(testing::firstDifferentCell([&](int x, int y) { return int{race->tileKind(x, y)}; },
                                        savedKind),
            "")
      << "the game's kinds";
  // The editor numbers rotations 1 to 4 while the race holds 0, 64, 128 or 192, so rotation 3 must
  // arrive as 128.
  EXPECT_EQ(testing::firstDifferentCell([&](int x, int y) { return int{race->tileRotation(x, y)}; },
                                        [&](int x, int y) { return (rotation[x][y] - 1) * 64; }),
            "")
      << "the game's rotation codes";
  EXPECT_EQ(
      testing::firstDifferentCell([&](int x, int y) { return int{back.kind[x][y]}; }, savedKind),
      "")
      << "the editor's kinds";
  EXPECT_EQ(testing::firstDifferentCell([&](int x, int y) { return int{back.rotation[x][y]}; },
                                        savedRotation),
            "")
      << "the editor's rotations";
  EXPECT_EQ(race->carCellX, 35);
  EXPECT_EQ(race->carCellY, 4);
  EXPECT_EQ(race->carHeading, 192.0f);
  EXPECT_EQ(back.start, (std::array<std::int32_t, 3>{35, 4, 192}));
}

}  // namespace
}  // namespace qv::game
