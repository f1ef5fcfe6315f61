// The SDL host on SDL's dummy video and audio drivers: start-up, the window's
// closing, the keyboard, the screenshot.
#include "pc/sdl_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace qv::pc {
namespace {

class SdlHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void SetUp() override { host_ = std::make_unique<SdlHost>(); }
  void TearDown() override { host_.reset(); }

  static void pushKey(SDL_Scancode s, bool down, bool repeat = false, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = s;
    e.key.keysym.sym = SDL_GetKeyFromScancode(s);
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void pushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  std::string drainKeys() {
    std::string typed;
    for (KeyText k = host_->takeKey(); !k.empty(); k = host_->takeKey()) typed += k.view();
    return typed;
  }

  std::unique_ptr<SdlHost> host_;
};

TEST_F(SdlHostTest, OpensItsWindowAndClosingEndsTheProgram) {
  ASSERT_NE(host_->window(), nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(host_->window()), "Quarvel 2002");
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(host_->window(), &w, &h);
  EXPECT_EQ(w * 3, h * 4);
  EXPECT_TRUE(host_->takeKey().empty());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  try {
    host_->waitRetrace();
    FAIL() << "no ProgramExit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

TEST_F(SdlHostTest, ClosingEndsEveryPumpingCall) {
  const std::function<void(SdlHost&)> calls[] = {
      [](SdlHost& h) { h.takeKey(); },       [](SdlHost& h) { h.readKeyboardPort(); },
      [](SdlHost& h) { h.note(440, 0.15); }, [](SdlHost& h) { h.present(); },
      [](SdlHost& h) { h.paceFrame(); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    const auto& call = calls[i];
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_THROW(call(*host_), ProgramExit) << "call " << i;
  }
}

TEST(SdlHostKeys, SetOneCodesOfTheGamesKeys) {
  struct Case {
    SDL_Scancode scancode;
    std::uint8_t code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_UP, 72},     {SDL_SCANCODE_LEFT, 75},   {SDL_SCANCODE_RIGHT, 77},
      {SDL_SCANCODE_DOWN, 80},   {SDL_SCANCODE_SPACE, 57},  {SDL_SCANCODE_ESCAPE, 1},
      {SDL_SCANCODE_S, 31},      {SDL_SCANCODE_A, 30},      {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_Z, 44},      {SDL_SCANCODE_M, 50},      {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LSHIFT, 42},
      {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_F1, 59},     {SDL_SCANCODE_F10, 68},
      {SDL_SCANCODE_F11, 87},    {SDL_SCANCODE_KP_8, 72},   {SDL_SCANCODE_MUTE, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SdlHost::setOneCode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
  }
  // Every letter has its own code.
  std::array<bool, 128> seen{};
  for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_Z; ++s) {
    const std::uint8_t code = SdlHost::setOneCode(static_cast<SDL_Scancode>(s));
    ASSERT_GT(code, 0);
    ASSERT_LT(code, 128);
    EXPECT_FALSE(seen[code]) << s;
    seen[code] = true;
  }
}

TEST(SdlHostLayout, LargestFourToThreeBoxAndWholeFactor) {
  struct Case {
    int w, h;
    SDL_Rect box;
    int scale;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}, 3},       {1920, 1080, {240, 0, 1440, 1080}, 4},
      {640, 1000, {0, 260, 640, 480}, 2},    {320, 240, {0, 0, 320, 240}, 1},
      {100, 100, {0, 12, 100, 75}, 1},       {1280, 720, {160, 0, 960, 720}, 3},
      {2560, 1600, {213, 0, 2133, 1600}, 6},
  };
  for (const Case& c : cases) {
    const SdlHost::Layout l = SdlHost::layoutFor(c.w, c.h);
    EXPECT_EQ(l.box.x, c.box.x) << c.w << "x" << c.h;
    EXPECT_EQ(l.box.y, c.box.y) << c.w << "x" << c.h;
    EXPECT_EQ(l.box.w, c.box.w) << c.w << "x" << c.h;
    EXPECT_EQ(l.box.h, c.box.h) << c.w << "x" << c.h;
    EXPECT_EQ(l.scale, c.scale) << c.w << "x" << c.h;
  }
}

TEST_F(SdlHostTest, KeysReachThePortAndTheBuffer) {
  pushKey(SDL_SCANCODE_UP, true);
  EXPECT_EQ(host_->readKeyboardPort(), 72);
  pushKey(SDL_SCANCODE_UP, true, true);  // held: repeats
  pushKey(SDL_SCANCODE_UP, false);
  EXPECT_EQ(host_->readKeyboardPort(), 200);
  EXPECT_EQ(drainKeys(), std::string("\0\x48\0\x48", 4));
  // Characters come from text input: "S" and "s" differ.
  pushKey(SDL_SCANCODE_S, true, false, KMOD_LSHIFT);
  pushText("S");
  pushKey(SDL_SCANCODE_S, false);
  pushText("s");
  pushKey(SDL_SCANCODE_ESCAPE, true);
  pushKey(SDL_SCANCODE_RETURN, true);
  pushKey(SDL_SCANCODE_BACKSPACE, true);
  pushText("\xc3\xa4");      // a umlaut: code page 437 byte 132
  pushText("\xe2\x82\xac");  // not in code page 437: not typed
  EXPECT_EQ(host_->readKeyboardPort(), 14);
  EXPECT_EQ(drainKeys(), std::string("Ss\x1b\r\b\x84"));
  // Alt+Enter switches fullscreen and is not the game's.
  pushKey(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);
  EXPECT_EQ(host_->readKeyboardPort(), 14);
  EXPECT_TRUE(host_->takeKey().empty());
  // Ctrl with a letter types its control character.
  pushKey(SDL_SCANCODE_C, true, false, KMOD_LCTRL);
  EXPECT_EQ(drainKeys(), "\x03");
}

TEST_F(SdlHostTest, BufferHoldsFifteenKeys) {
  for (int i = 0; i < 20; ++i) pushKey(SDL_SCANCODE_F1, true, i > 0);
  EXPECT_EQ(drainKeys().size(), 30u);  // 15 keys of two characters
}

TEST_F(SdlHostTest, ScreenshotIsAnEightBitBmpAndTheGameDoesNotSeeF12) {
  char tmpl[] = "/tmp/qv_sdl_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  host_->setWorkingFolder(dir);
  std::vector<std::uint8_t> pixels(320 * 200);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 251);
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i % 64);
  host_->attachScreen({pixels.data(), palette.data()});
  std::ofstream(dir / "shot0001.bmp") << "taken";  // the next free number is used
  pushKey(SDL_SCANCODE_F12, true);
  pushKey(SDL_SCANCODE_F12, false);
  EXPECT_EQ(host_->readKeyboardPort(), 0);
  EXPECT_TRUE(host_->takeKey().empty());
  const std::filesystem::path shot = dir / "shot0002.bmp";
  ASSERT_TRUE(std::filesystem::exists(shot));
  std::ifstream in(shot, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  const auto u16 = [&](std::size_t o) { return b[o] | b[o + 1] << 8; };
  const auto u32 = [&](std::size_t o) { return u16(o) | u16(o + 2) << 16; };
  ASSERT_EQ(b.size(), 54u + 1024u + 64000u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(u32(2), static_cast<int>(b.size()));
  EXPECT_EQ(u32(10), 54 + 1024);
  EXPECT_EQ(u32(18), 320);
  EXPECT_EQ(u32(22), 200);
  EXPECT_EQ(u16(28), 8);
  EXPECT_EQ(u32(30), 0);
  // Palette entry 1 is (3, 4, 5), stored B, G, R widened to 8 bits.
  EXPECT_EQ(b[54 + 4], (5 << 2) | (5 >> 4));
  EXPECT_EQ(b[54 + 5], (4 << 2));
  EXPECT_EQ(b[54 + 6], (3 << 2));
  // Rows bottom-up: the file's first row is the screen's last.
  EXPECT_EQ(b[54 + 1024], pixels[199 * 320]);
  EXPECT_EQ(b[54 + 1024 + 199 * 320 + 5], pixels[5]);
  EXPECT_EQ(host_->saveScreenshot(), dir / "shot0003.bmp");
  std::filesystem::remove_all(dir);
}

TEST_F(SdlHostTest, RetraceAndRaceFramesKeepTheirPace) {
  // A legal-screen pass waits for a frame of its own: 14 passes span at
  // least 13 frame periods.
  const Time start = host_->now();
  for (int i = 0; i < 14; ++i) {
    host_->takeKey();
    host_->waitRetrace();
    host_->waitRetrace();
  }
  const double legal = timeToSeconds(host_->now() - start);
  EXPECT_GT(legal, 13.0 / 70);
  // Sound off: each race frame lasts at least 4 note-timer steps.
  host_->paceFrame();
  const Time raceStart = host_->now();
  for (int i = 0; i < 30; ++i) host_->paceFrame();
  EXPECT_GE(host_->now() - raceStart, 29 * kRaceFrameTime);
}

}  // namespace
}  // namespace qv::pc
