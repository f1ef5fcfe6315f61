// The test driver: its key choices on a small loop, and the whole program on
// the virtual host driven by it over the generated first track.
#include "tests/support/autopilot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "game/flow.h"
#include "game/race.h"
#include "kit/kit.h"
#include "pc/virtual_host.h"
#include "rules/checkpoints.h"
#include "tests/game/screen_text.h"

namespace qv::game {
namespace {

using pc::breakCode;
using pc::Key;
using pc::makeCode;

// A rectangular loop, driven clockwise: east along row 10 from column 10 to
// 40, south to row 30, west, and north again.
std::vector<PathCell> rectangleLoop() {
  std::vector<PathCell> path;
  for (int x = 10; x < 40; ++x) path.push_back({x, 10});
  for (int y = 10; y < 30; ++y) path.push_back({40, y});
  for (int x = 40; x > 10; --x) path.push_back({x, 30});
  for (int y = 30; y > 10; --y) path.push_back({10, y});
  return path;
}

// The car's centre on the centre of map cell (x, y), at a heading and speed.
void placeCar(Race& r, int x, int y, float heading, float speed) {
  r.carCellX = static_cast<std::int16_t>(x - 5);
  r.carCellY = static_cast<std::int16_t>(y - 3);
  r.carSubX = 16;
  r.carSubY = 12;
  r.carHeading = r.motionHeading = heading;
  for (float& h : r.headingHistory) h = heading;
  r.carSpeed = speed;
}

// What the game's key flags become when it reads the code.
void applyCode(Race& r, std::uint8_t code) {
  const auto key = static_cast<Key>(code & 0x7F);
  const std::int16_t down = code == makeCode(key) ? 1 : 0;
  const int flag = key == Key::Left ? 1 : key == Key::Right ? 2 : key == Key::Up ? 3 : 4;
  r.keyFlags[flag] = down;
}

struct Decision {
  const char* name;
  int x, y;
  float heading, speed;
  std::array<std::int16_t, 5> flags;  // the keys the game has seen
  std::uint8_t code;                  // expected next code
};

TEST(AutopilotTest, SendsTheMostUrgentChange) {
  const auto path = rectangleLoop();
  const Decision cases[] = {
      {"standing start", 15, 10, 64, 0, {0, 0, 0, 0, 0}, makeCode(Key::Up)},
      {"cruising straight", 15, 10, 64, 0.5f, {0, 0, 0, 1, 0}, 0},
      {"pointing left of the road", 15, 10, 40, 0.3f, {0, 0, 0, 1, 0}, makeCode(Key::Right)},
      {"pointing right of the road", 15, 10, 88, 0.3f, {0, 0, 0, 1, 0}, makeCode(Key::Left)},
      {"wrong way held first", 15, 10, 40, 0.3f, {0, 1, 0, 1, 0}, breakCode(Key::Left)},
      {"steer held, on line", 15, 10, 64, 0.3f, {0, 0, 1, 1, 0}, breakCode(Key::Right)},
      {"brake released on a straight", 15, 10, 64, 0.3f, {0, 0, 0, 0, 1}, breakCode(Key::Down)},
  };
  for (const Decision& c : cases) {
    auto race = std::make_unique<Race>();
    placeCar(*race, c.x, c.y, c.heading, c.speed);
    race->keyFlags = c.flags;
    Autopilot pilot(path);
    EXPECT_EQ(pilot.nextCode(*race), c.code) << c.name;
  }
}

TEST(AutopilotTest, BrakesBeforeASharpTurnAfterSteering) {
  // Fast, a few cells before the corner at (40, 10), throttle held: the keys
  // change one per frame, steering first, and end braking without throttle.
  auto race = std::make_unique<Race>();
  placeCar(*race, 34, 10, 64, 0.9f);
  race->keyFlags = {0, 0, 0, 1, 0};
  Autopilot pilot(rectangleLoop());
  std::vector<std::uint8_t> codes;
  for (std::uint8_t code = pilot.nextCode(*race); code != 0 && codes.size() < 8;
       code = pilot.nextCode(*race)) {
    codes.push_back(code);
    applyCode(*race, code);
  }
  ASSERT_FALSE(codes.empty());
  EXPECT_LT(codes.size(), 8u) << "the wanted keys never settle";
  EXPECT_EQ(race->keyFlags[3], 0) << "throttle still held";
  EXPECT_EQ(race->keyFlags[4], 1) << "not braking";
  EXPECT_LE(race->keyFlags[1] + race->keyFlags[2], 1) << "both steering keys held";
  // Pedal codes come only after every steering code.
  bool pedalSeen = false;
  for (const std::uint8_t code : codes) {
    const auto key = static_cast<Key>(code & 0x7F);
    const bool steering = key == Key::Left || key == Key::Right;
    EXPECT_FALSE(steering && pedalSeen) << "steering code " << int{code} << " after a pedal";
    pedalSeen = pedalSeen || !steering;
  }
}

TEST(AutopilotTest, ProgressFollowsTheCarRoundTheLoop) {
  auto race = std::make_unique<Race>();
  Autopilot pilot(rectangleLoop());
  placeCar(*race, 10, 10, 64, 0);
  pilot.nextCode(*race);
  EXPECT_EQ(pilot.progress(), 0);
  placeCar(*race, 12, 10, 64, 0);
  pilot.nextCode(*race);
  EXPECT_EQ(pilot.progress(), 2);
  // A point behind does not take it back.
  placeCar(*race, 11, 10, 64, 0);
  pilot.nextCode(*race);
  EXPECT_EQ(pilot.progress(), 2);
}

// Whether the screen image shows `text` at (x, y) in the HUD colour 243.
::testing::AssertionResult screenShows(const std::vector<std::uint8_t>& image,
                                       std::string_view text, int x, int y) {
  return testing::showsHudText(image.data(), text, x, y);
}

// The whole program on the virtual host with the generated data files and one
// shipped track as the level given to it: the legal screen, a key on the title
// screen, the dissolve and the race, which the autopilot drives for three
// laps before Esc ends the program.
class ShippedTrackDrive : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ShippedTrackDrive, ThreeEvenLapsWithoutAWreckFromTheLapLine) {
  const assets::ShippedTrack& shipped = assets::shippedTracks()[GetParam()];
  const char* runDir = std::getenv("QV_RUN_DIR");
  ASSERT_NE(runDir, nullptr) << "QV_RUN_DIR is not set";
  // As a player races it: qvrl2002 dat/tracks/<file>, here by its full path.
  const std::filesystem::path level =
      std::filesystem::path(runDir) / "dat" / "tracks" / shipped.file;
  ASSERT_TRUE(std::filesystem::exists(level)) << "the build installed no " << level;
  GameOptions options;
  options.level = level;

  pc::VirtualHost host;
  host.setWorkingFolder(runDir);
  host.keepImages(1);
  // The title screen starts as the legal screen's last retrace passes; the
  // key typed then ends it.
  host.script().atRetrace(kLegalPasses).tap(pc::Key::Enter);

  std::vector<PathCell> path;
  for (const assets::Waypoint& w : shipped.waypoints) path.push_back({w.x, w.y});
  Autopilot pilot(path);

  kit::Kit kit;
  const auto race = std::make_unique<Race>();
  std::vector<int> lapSeconds;  // each completed lap's time
  int lastClock = 0;
  std::int16_t lastLap = 1;
  std::int16_t maxDamage = 0;
  bool escPressed = false;
  // Three laps of at most 50 seconds take under 3 minutes of race frames at
  // about 146 frames a second; a driver still going after 4 minutes has failed.
  constexpr std::int64_t kGiveUpFrame = 4 * 60 * 146;
  bool gaveUp = false;
  host.setFrameHook([&](std::int64_t frame) {
    const Race& r = *race;
    maxDamage = std::max(maxDamage, r.damage);
    if (r.lapNumber != lastLap) {
      lapSeconds.push_back(lastClock);
      lastLap = r.lapNumber;
    }
    lastClock = r.lapMinutes * 60 + r.lapSeconds;
    if (escPressed) return;
    if (r.lapNumber == 4 || frame > kGiveUpFrame) {
      gaveUp = r.lapNumber != 4;
      host.press(pc::Key::Esc);
      escPressed = true;
      return;
    }
    // As a player: the key goes onto the port and into the key buffer.
    pilot.drive(host, r);
  });

  const int status = runGame(kit, host, *race, options);

  EXPECT_EQ(status, 0);
  EXPECT_FALSE(gaveUp) << "still at lap " << race->lapNumber << " after " << kGiveUpFrame
                       << " frames";
  EXPECT_TRUE(escPressed) << "the race ended before lap 4, at lap " << race->lapNumber
                          << " with damage " << race->damage;
  EXPECT_GE(host.retraces(), kLegalPasses + 256) << "legal screen and dissolve not passed";
  EXPECT_EQ(race->lapNumber, 4);
  EXPECT_LE(maxDamage, 3000);
  ASSERT_EQ(lapSeconds.size(), 3u);
  ::testing::Test::RecordProperty("lap_seconds", std::to_string(lapSeconds[0]) + " " +
                                                     std::to_string(lapSeconds[1]) + " " +
                                                     std::to_string(lapSeconds[2]));
  for (const int t : lapSeconds) {
    EXPECT_GE(t, 25) << "a lap shorter than a stage";
    EXPECT_LE(t, 50) << "a lap longer than a stage";
  }
  // Lap 1 starts from rest just past the lap line: it is the whole loop too.
  EXPECT_NEAR(lapSeconds[0], lapSeconds[1], 3);
  EXPECT_NEAR(lapSeconds[0], lapSeconds[2], 3);
  EXPECT_LT(race->bestTimeSeconds, 60);
  const std::string best(race->bestTimeText.view());
  EXPECT_EQ(best.size(), 5u);
  EXPECT_LT(best, "01:00");
  // The last frame shown, before Esc: lap " 4" and the best time on the HUD.
  const std::vector<std::uint8_t>& shown = host.shownImage();
  ASSERT_GE(shown.size(), 320u * 200u);
  EXPECT_TRUE(screenShows(shown, " 4", 0, 52));
  EXPECT_TRUE(screenShows(shown, best, 0, 72));

  // The lap line, as the game read the map, lies in the sixth checkpoint area.
  int lineCells = 0;
  for (int y = 1; y <= 64; ++y)
    for (int x = 1; x <= 64; ++x)
      if (race->tileKind(x, y) == 29) {
        ++lineCells;
        EXPECT_TRUE(rules::kCheckpointAreas[5].contains(x, y)) << "lap line at " << x << "," << y;
      }
  EXPECT_GT(lineCells, 0) << "no lap line";
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedTrackDrive,
                         ::testing::Range<std::size_t>(0, assets::shippedTracks().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           std::string name = assets::shippedTracks()[param.param].file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace qv::game
