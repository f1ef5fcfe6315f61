// qv_ghost_picture RUN_DIR OUT.bmp: draws one race frame on the first track
// with the ghost car a little ahead of the player's, as the race screen shows
// it with --ghost, from the data files in RUN_DIR, and writes it as an 8-bit
// BMP (for the README's picture).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

#include "assets/assets.h"
#include "game/ghost.h"
#include "game/layout.h"
#include "game/race.h"
#include "game/setup.h"
#include "game/stages.h"
#include "game/track.h"
#include "kit/kit.h"
#include "pc/silent_machine.h"
#include "picture/layer.h"

namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The car on waypoint i of the road, heading for the one `ahead` further on.
qv::game::GhostFrame onRoad(const std::vector<qv::assets::Waypoint>& road, std::size_t i,
                            std::size_t ahead) {
  const auto& a = road[i % road.size()];
  const auto& b = road[(i + ahead) % road.size()];
  const double turn = std::atan2(b.x - a.x, a.y - b.y) * 128 / std::numbers::pi;
  qv::game::GhostFrame f;
  f.cellX = static_cast<std::int16_t>(a.x - qv::rules::kCarCellOffsetX);
  f.cellY = static_cast<std::int16_t>(a.y - qv::rules::kCarCellOffsetY);
  f.heading = static_cast<float>(turn < 0 ? turn + 256 : turn);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qv;
  if (argc != 3) {
    std::fprintf(stderr, "usage: qv_ghost_picture RUN_DIR OUT.bmp\n");
    return 2;
  }
  const std::filesystem::path run = argv[1];
  kit::Kit kit;
  pc::SilentMachine screen;
  const auto race = std::make_unique<game::Race>();
  game::Race& r = *race;
  game::Game g{r, kit, screen};
  if (kit.start(2, 0, 0) != 0) return 1;
  std::int16_t w = 0, h = 0;
  if (kit.loadImage(game::kImageLayer, 0, 0, readFile(run / "dat" / "qvrl2002.dat"), r.palette, w,
                    h) != kit::kImageOk) {
    std::fprintf(stderr, "qv_ghost_picture: %s: no game sheet\n", run.c_str());
    return 1;
  }
  game::buildTilePictures(g);
  game::prepareTilePictures(r);
  if (!game::prepareRace(r, readFile(run / "dat" / "level1.lvl"), true).ok()) return 1;

  // Lap 2 at 00:17 against a best lap of 00:27; the player on the long
  // straight, the ghost of the best lap a car's length and a half ahead.
  const std::vector<assets::Waypoint> road = assets::trackWaypoints();
  const std::size_t at = 12;
  const game::GhostFrame player = onRoad(road, at, 3);
  r.carCellX = player.cellX;
  r.carCellY = player.cellY;
  r.carSubX = 16;
  r.carSubY = 16;
  r.carHeading = r.motionHeading = player.heading;
  r.carSpeed = 0.62f;
  r.baseTone = 172;
  r.lapNumber = 2;
  r.lapSeconds = 17;
  r.bestTimeText.set("00:27");
  game::GhostFrame ghostAt = onRoad(road, at + 1, 3);
  ghostAt.heading = player.heading;
  ghostAt.subX = 30;
  ghostAt.subY = 16;
  game::Ghost ghost = game::makeGhost({ghostAt});
  game::GameOptions options;
  options.ghost = &ghost;
  g.options = &options;
  kit.setPalette(r.palette);
  game::drawFrame(g);
  const std::vector<std::uint8_t> bmp =
      kit::encodeBmp(kit.layer(game::kScreenLayer), kLayerWidth, kLayerHeight, r.palette);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  return out ? 0 : 1;
}
