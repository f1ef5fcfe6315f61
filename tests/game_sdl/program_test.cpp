// The game on the host players use, with SDL's dummy video and audio drivers:
// it starts, shows the legal screen in its window, and closing the window ends
// it at once with exit status 0.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "game/flow.h"
#include "kit/kit.h"
#include "pc/sdl_host.h"
#include "tests/game/game_fixture.h"

namespace qv::game {
namespace {

void pushKey(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&e);
}

TEST(SdlProgram, ShowsTheLegalScreenAndEndsWithStatusZeroWhenTheWindowCloses) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  testing::GameFolder folder;
  const testing::Image legal = testing::makeImage(
      [](int x, int y) { return static_cast<std::uint8_t>(1 + (3 * x + 5 * y) % 250); });
  folder.write("legal.dat", testing::memoryDump(legal));

  kit::Kit kit;
  pc::SdlHost host;
  host.setWorkingFolder(folder.path());
  // Half a second into the 57-second legal screen: the screenshot key, then
  // the window's close button. SDL's event queue takes events from any thread.
  std::thread user([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pushKey(SDL_SCANCODE_F12, true);
    pushKey(SDL_SCANCODE_F12, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  const auto started = std::chrono::steady_clock::now();
  const int status = runGame(kit, host);
  const auto took = std::chrono::steady_clock::now() - started;
  user.join();

  EXPECT_EQ(status, 0);
  EXPECT_FALSE(kit.started());
  EXPECT_LT(took, std::chrono::seconds(20)) << "closing the window did not end the legal screen";

  // The screenshot holds what the window showed: the legal picture and its colours.
  std::ifstream shot(folder.path() / "shot0001.bmp", std::ios::binary);
  ASSERT_TRUE(shot) << "no screenshot was written";
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(shot), {}};
  kit::Kit reader;
  ASSERT_EQ(reader.start(1, 0, 0), 0);
  kit::Palette palette{};
  std::int16_t w = 0, h = 0;
  ASSERT_EQ(reader.loadImage(1, 0, 0, bytes, palette, w, h), kit::kImageOk);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  const std::uint8_t* shown = reader.layer(1);
  EXPECT_TRUE(std::equal(legal.pixels.begin(), legal.pixels.end(), shown));
  EXPECT_EQ(palette, legal.palette);
}

}  // namespace
}  // namespace qv::game
