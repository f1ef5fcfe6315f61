// The game on the host players use, with SDL's dummy video and audio drivers:
// it starts, shows the legal screen in its window, and closing the window ends
// it at once with exit status 0.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/flow.h"
#include "kit/kit.h"
#include "pc/sdl_host.h"
#include "tests/child_process.h"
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

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The host's name of its n-th screenshot.
std::string shotName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "shot%04d.bmp", n);
  return name;
}

// Takes a screenshot with F12 and returns its bytes once the file is whole.
std::string screenshot(const std::filesystem::path& folder, int& count) {
  pushKey(SDL_SCANCODE_F12, true);
  pushKey(SDL_SCANCODE_F12, false);
  const std::string name = shotName(++count);
  const std::uintmax_t whole = 54 + 1024 + 320 * 200;  // an 8-bit BMP of the screen
  std::error_code error;
  for (int wait = 0; wait < 1000; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (std::filesystem::file_size(folder / name, error) == whole) return readFile(folder / name);
  }
  return {};
}

// The whole program as a player runs it, ending as the program does (with
// its exit handlers, so a sanitizer build's leak check has its say): through
// the legal and the title screen into a race with the accelerator held, which
// Esc ends. The status must be 0, and the race must have moved on screen.
TEST(SdlProgram, AScriptedRaceEndsWithStatusZero) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  testing::GameFolder folder;
  const qv::testing::ChildResult result = qv::testing::runProgramInChild(
      [&] {
        kit::Kit kit;
        pc::SdlHost host;
        host.setWorkingFolder(folder.path());
        // The player: waits for the picture to change from the legal screen
        // (the title), presses the accelerator and keeps it down through the
        // dissolve into the race, watches the race, presses Esc.
        std::thread player([&] {
          int shots = 0;
          std::this_thread::sleep_for(std::chrono::seconds(1));
          const std::string legal = screenshot(folder.path(), shots);
          while (!legal.empty() && screenshot(folder.path(), shots) == legal) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
          }
          pushKey(SDL_SCANCODE_UP, true);
          std::this_thread::sleep_for(std::chrono::seconds(6));
          screenshot(folder.path(), shots);
          std::this_thread::sleep_for(std::chrono::seconds(1));
          screenshot(folder.path(), shots);
          pushKey(SDL_SCANCODE_ESCAPE, true);
        });
        const int status = runGame(kit, host);
        player.join();
        return status;
      },
      std::chrono::minutes(4));
  ASSERT_TRUE(result.inTime) << "the program did not end";
  EXPECT_EQ(result.status, 0);

  // The shots: the legal screen, then the title, then two of the race.
  std::vector<std::string> shots;
  for (int n = 1;; ++n) {
    if (!std::filesystem::exists(folder.path() / shotName(n))) break;
    shots.push_back(readFile(folder.path() / shotName(n)));
  }
  ASSERT_GE(shots.size(), 4u);
  const std::string& titleShot = shots[shots.size() - 3];
  const std::string& first = shots[shots.size() - 2];
  const std::string& second = shots.back();
  EXPECT_NE(shots[0], titleShot);
  EXPECT_NE(first, titleShot);
  EXPECT_NE(first, second) << "the race did not move";
}

}  // namespace
}  // namespace qv::game
