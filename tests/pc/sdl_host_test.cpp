// The SDL host on SDL's dummy video and audio drivers: start-up, the window's
// closing, the keyboard, the screenshot.
#include "pc/sdl_host.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/kit.h"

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
  void restart(const HostOptions& options) {
    host_.reset();
    host_ = std::make_unique<SdlHost>(options);
  }
  // The codes the port gives until it repeats its last one.
  std::vector<int> drainPort() {
    std::vector<int> codes;
    for (int i = 0; i < 64; ++i) {
      const int code = host_->readKeyboardPort();
      if (!codes.empty() && codes.back() == code) break;
      codes.push_back(code);
    }
    return codes;
  }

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

TEST_F(SdlHostTest, AHangUpEndsTheProgramAsAClosedWindowDoes) {
  ASSERT_EQ(std::raise(SIGHUP), 0);
  try {
    host_->takeKey();
    FAIL() << "no ProgramExit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

TEST_F(SdlHostTest, TheWindowIsNeverSmallerThanThePicture) {
  int w = 0;
  int h = 0;
  SDL_GetWindowMinimumSize(host_->window(), &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  SDL_SetWindowSize(host_->window(), 60, 40);
  SDL_GetWindowSize(host_->window(), &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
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

TEST(SdlHostKeys, HostKeysAreSdlsKeysByTheSameNames) {
  // Every key SDL names is the host key of that name, read back as SDL reads
  // the name, and the settings file spells it as SDL does.
  int named = 0;
  for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
    const auto s = static_cast<SDL_Scancode>(i);
    const std::string name = SDL_GetScancodeName(s);
    if (name.empty()) {
      EXPECT_EQ(hostKeyName(static_cast<HostKey>(i)), "") << i;
      continue;
    }
    ++named;
    EXPECT_EQ(hostKeyName(static_cast<HostKey>(i)), name) << i;
    EXPECT_EQ(SdlHost::scancodeOf(hostKeyNamed(name)), SDL_GetScancodeFromName(name.c_str()))
        << name;
  }
  EXPECT_GT(named, 200);
  EXPECT_EQ(hostKeyNamed("keypad 8"), HostKey::Keypad8);
  EXPECT_EQ(hostKeyNamed(""), HostKey::None);
  EXPECT_EQ(hostKeyNamed("NoSuchKey"), HostKey::None);
}

TEST(SdlHostLayout, IntegerAndStretchModes) {
  struct Case {
    ScaleMode mode;
    int w, h;
    SDL_Rect box;
    int scale;
  };
  const Case cases[] = {
      {ScaleMode::Integer, 960, 720, {0, 0, 960, 720}, 3},
      {ScaleMode::Integer, 1000, 800, {20, 40, 960, 720}, 3},
      {ScaleMode::Integer, 1920, 1080, {320, 60, 1280, 960}, 4},
      {ScaleMode::Integer, 300, 200, {-10, -20, 320, 240}, 1},
      {ScaleMode::Stretch, 1920, 1080, {0, 0, 1920, 1080}, 5},
      {ScaleMode::Stretch, 500, 900, {0, 0, 500, 900}, 1},
  };
  for (const Case& c : cases) {
    const SdlHost::Layout l = SdlHost::layoutFor(c.w, c.h, c.mode);
    EXPECT_EQ(l.box.x, c.box.x) << c.w << "x" << c.h;
    EXPECT_EQ(l.box.y, c.box.y) << c.w << "x" << c.h;
    EXPECT_EQ(l.box.w, c.box.w) << c.w << "x" << c.h;
    EXPECT_EQ(l.box.h, c.box.h) << c.w << "x" << c.h;
    EXPECT_EQ(l.scale, c.scale) << c.w << "x" << c.h;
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
  // Each read takes the next code in the order the keys sent them.
  for (const int code : {31, 159, 1, 28, 14}) EXPECT_EQ(host_->readKeyboardPort(), code);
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

// With runGame the program runs on a thread of its own: the window's thread
// takes the events (a key reaches the program's port, F12 saves the picture
// the window shows) and shows what the program hands over.
TEST_F(SdlHostTest, RunGameRunsTheProgramBesideTheWindow) {
  char tmpl[] = "/tmp/qv_sdl_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  host_->setWorkingFolder(dir);
  std::vector<std::uint8_t> pixels(320 * 200);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 241);
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i * 7) % 64);
  const std::thread::id window = std::this_thread::get_id();
  std::thread::id game;
  std::vector<int> codes;
  const int status = host_->runGame([&] {
    game = std::this_thread::get_id();
    host_->attachScreen({pixels.data(), palette.data()});
    host_->present();
    // The window's side shows a picture at most once a display frame.
    host_->sleepUntil(host_->now() + secondsToTime(0.05));
    pushKey(SDL_SCANCODE_F12, true);
    pushKey(SDL_SCANCODE_F12, false);
    pushKey(SDL_SCANCODE_A, true);
    const Time until = host_->now() + secondsToTime(2.0);
    while (host_->now() < until && (codes.empty() || codes.back() != 0x1E)) {
      const int code = host_->readKeyboardPort();
      if (code != 0 && (codes.empty() || codes.back() != code)) codes.push_back(code);
      host_->sleepUntil(host_->now() + secondsToTime(0.001));
    }
    while (host_->now() < until && !std::filesystem::exists(dir / "shot0001.bmp")) {
      host_->sleepUntil(host_->now() + secondsToTime(0.001));
    }
    host_->attachScreen({});
    return 7;
  });
  EXPECT_EQ(status, 7);
  EXPECT_NE(game, window);
  EXPECT_EQ(codes, std::vector<int>{0x1E});
  std::ifstream in(dir / "shot0001.bmp", std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(b.size(), 54u + 1024u + 64000u);
  EXPECT_EQ(b[54 + 4], (palette[5] << 2) | (palette[5] >> 4));  // palette entry 1's blue
  EXPECT_EQ(b[54 + 1024], pixels[199 * 320]);
  EXPECT_EQ(b[54 + 1024 + 199 * 320 + 5], pixels[5]);
  std::filesystem::remove_all(dir);
}

TEST_F(SdlHostTest, RunGameEndsWithTheWindowOrWithWhatTheProgramThrows) {
  // Closed while the program waits: its wait ends it with status 0.
  EXPECT_EQ(host_->runGame([&] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    for (;;) host_->sleepUntil(host_->now() + secondsToTime(0.001));
    return 1;
  }),
            0);
  restart({});
  // Ended by the program itself, with its status.
  EXPECT_EQ(host_->runGame([&]() -> int { host_->endProgram(3); }), 3);
  EXPECT_THROW(host_->runGame([]() -> int { throw std::runtime_error("broken"); }),
               std::runtime_error);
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

TEST_F(SdlHostTest, EveryCodeOfOneFrameReachesThePortInOrder) {
  // Down, then Left, then Down let go, all before the game reads the port.
  pushKey(SDL_SCANCODE_DOWN, true);
  pushKey(SDL_SCANCODE_LEFT, true);
  pushKey(SDL_SCANCODE_DOWN, false);
  EXPECT_EQ(drainPort(), (std::vector<int>{80, 75, 208}));
  // A press and its release within one frame; a held key's repeats add no code.
  pushKey(SDL_SCANCODE_SPACE, true);
  pushKey(SDL_SCANCODE_SPACE, true, true);
  pushKey(SDL_SCANCODE_SPACE, true, true);
  pushKey(SDL_SCANCODE_SPACE, false);
  EXPECT_EQ(drainPort(), (std::vector<int>{57, 185}));
  // The typed-key buffer is as before: one key per press and repeat.
  EXPECT_EQ(drainKeys(), std::string("\0\x50\0\x4b", 4));
  // Keys the game never reads the port for do not pile up without end: each
  // key's last code is still there, in order.
  for (int i = 0; i < 100; ++i) {
    pushKey(SDL_SCANCODE_A, true);
    pushKey(SDL_SCANCODE_A, false);
  }
  pushKey(SDL_SCANCODE_UP, true);
  const std::vector<int> codes = drainPort();
  EXPECT_LE(codes.size(), 32u);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[codes.size() - 2], 30 + 128);
  EXPECT_EQ(codes.back(), 72);
}

TEST_F(SdlHostTest, BoundKeysStandForTheirActionsKeys) {
  struct Case {
    Action action;
    HostKey key;
    SDL_Scancode scancode;
    const char* layoutText;  // what the layout types for the key; not passed on
    int make;
    std::string typed;
  };
  const Case cases[] = {
      {Action::SteerLeft, HostKey::A, SDL_SCANCODE_A, "a", 75, std::string("\0\x4b", 2)},
      {Action::SteerRight, HostKey::D, SDL_SCANCODE_D, "d", 77, std::string("\0\x4d", 2)},
      {Action::Accelerate, HostKey::W, SDL_SCANCODE_W, "w", 72, std::string("\0\x48", 2)},
      {Action::Brake, HostKey::LeftCtrl, SDL_SCANCODE_LCTRL, nullptr, 80, std::string("\0\x50", 2)},
      {Action::Handbrake, HostKey::Return, SDL_SCANCODE_RETURN, nullptr, 57, " "},
      {Action::Sound, HostKey::M, SDL_SCANCODE_M, "m", 31, "S"},
  };
  HostOptions options;
  for (const Case& c : cases) options.keys[static_cast<std::size_t>(c.action)] = c.key;
  restart(options);
  for (const Case& c : cases) {
    pushKey(c.scancode, true);
    if (c.layoutText != nullptr) pushText(c.layoutText);
    pushKey(c.scancode, false);
    EXPECT_EQ(drainPort(), (std::vector<int>{c.make, c.make + 128})) << c.make;
    EXPECT_EQ(drainKeys(), c.typed) << c.make;
  }
  // A key no action took is the game's as before, its text included; so are
  // the bound actions' usual keys, which keep their work beside the bound
  // ones (Up accelerates, a typed S switches the sound).
  pushKey(SDL_SCANCODE_UP, true);
  pushKey(SDL_SCANCODE_Q, true);
  pushText("q");
  pushKey(SDL_SCANCODE_S, true);
  pushText("S");
  EXPECT_EQ(drainPort(), (std::vector<int>{72, 16, 31}));
  EXPECT_EQ(drainKeys(), std::string("\0\x48qS", 4));
}

TEST_F(SdlHostTest, BoundScreenshotAndFullscreenKeys) {
  char tmpl[] = "/tmp/qv_sdl_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  HostOptions options;
  options.keys[static_cast<std::size_t>(Action::Screenshot)] = HostKey::F5;
  options.keys[static_cast<std::size_t>(Action::Fullscreen)] = HostKey::F11;
  restart(options);
  host_->setWorkingFolder(dir);
  std::vector<std::uint8_t> pixels(320 * 200, 7);
  std::array<std::uint8_t, 768> palette{};
  host_->attachScreen({pixels.data(), palette.data()});
  pushKey(SDL_SCANCODE_F5, true);
  pushKey(SDL_SCANCODE_F5, false);
  pushKey(SDL_SCANCODE_F11, true);
  pushKey(SDL_SCANCODE_F11, false);
  EXPECT_EQ(drainPort(), std::vector<int>{0});
  EXPECT_TRUE(host_->takeKey().empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "shot0001.bmp"));
  EXPECT_NE(SDL_GetWindowFlags(host_->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  std::filesystem::remove_all(dir);
}

TEST_F(SdlHostTest, PngScreenshotsGoToTheirFolderMadeWhenMissing) {
  char tmpl[] = "/tmp/qv_sdl_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  HostOptions options;
  options.shotFolder = dir / "shots" / "2002";
  options.shotFormat = ShotFormat::Png;
  restart(options);
  std::vector<std::uint8_t> pixels(320 * 200, 7);
  pixels[320 * 199 + 319] = 1;
  std::array<std::uint8_t, 768> palette{};
  palette[7 * 3] = 63;  // colour 7: red at full strength
  palette[1 * 3 + 2] = 32;
  host_->attachScreen({pixels.data(), palette.data()});
  pushKey(SDL_SCANCODE_F12, true);
  pushKey(SDL_SCANCODE_F12, false);
  pushKey(SDL_SCANCODE_F12, true);
  pushKey(SDL_SCANCODE_F12, false);
  EXPECT_EQ(drainPort(), std::vector<int>{0});
  EXPECT_TRUE(std::filesystem::exists(options.shotFolder / "shot0002.png"));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, (options.shotFolder / "shot0001.png").c_str()),
            0);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  ASSERT_EQ(image.width, 320u);
  ASSERT_EQ(image.height, 200u);
  // The palette's 6-bit components widened as the BMP's are.
  EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{255, 0, 0}));
  const std::size_t last = rgb.size() - 3;
  EXPECT_EQ((std::vector<int>{rgb[last], rgb[last + 1], rgb[last + 2]}),
            (std::vector<int>{0, 0, kit::widenComponent(32)}));
  // Nothing in the working folder.
  EXPECT_FALSE(std::filesystem::exists("shot0001.png"));
  std::filesystem::remove_all(dir);
}

TEST_F(SdlHostTest, StartsInFullscreenWhenAsked) {
  EXPECT_EQ(SDL_GetWindowFlags(host_->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  HostOptions options;
  options.fullscreen = true;
  restart(options);
  EXPECT_NE(SDL_GetWindowFlags(host_->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

// A gamepad on SDL's virtual joystick: every button and axis the game uses,
// through SDL's events to the set-1 codes and the typed keys, and its
// plugging in and out while the host runs.
class SdlPadTest : public SdlHostTest {
 protected:
  void SetUp() override {
    // The dummy driver's window never has the focus, without which SDL holds
    // a pad's events back.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    SdlHostTest::SetUp();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "test pad";
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index_);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    SDL_PumpEvents();
    host_->takeKey();
    ASSERT_EQ(host_->padCount(), 1);
  }
  void TearDown() override {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    SdlHostTest::TearDown();
  }
  // The pad's new state goes into SDL's event queue, for the host to read.
  void button(int b, bool on) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, b, on ? 1 : 0), 0);
    SDL_PumpEvents();
  }
  void axis(int a, Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, a, value), 0);
    SDL_PumpEvents();
  }
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(SdlPadTest, EveryButtonAndAxisGivesItsKey) {
  struct Case {
    int button;  // or -1 for the axis
    int axis;
    Sint16 value;
    int make;
    std::string typed;
  };
  const std::string left("\0\x4b", 2), right("\0\x4d", 2), up("\0\x48", 2), down("\0\x50", 2);
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0, 75, left},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, 77, right},
      {SDL_CONTROLLER_BUTTON_A, -1, 0, 72, up},
      {SDL_CONTROLLER_BUTTON_B, -1, 0, 80, down},
      {SDL_CONTROLLER_BUTTON_X, -1, 0, 57, " "},
      {SDL_CONTROLLER_BUTTON_Y, -1, 0, 31, "S"},
      {SDL_CONTROLLER_BUTTON_START, -1, 0, 28, "\r"},
      {SDL_CONTROLLER_BUTTON_BACK, -1, 0, 1, "\x1b"},
      {-1, SDL_CONTROLLER_AXIS_LEFTX, -32768, 75, left},
      {-1, SDL_CONTROLLER_AXIS_LEFTX, 32767, 77, right},
      {-1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, 72, up},
      {-1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, 80, down},
  };
  // The virtual pad's raw axes run from -32768 to 32767; a trigger at rest
  // is at -32768.
  const auto rest = [](int axis) {
    return static_cast<Sint16>(
        axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? -32768
                                                                                            : 0);
  };
  for (const int a : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) {
    axis(a, rest(a));
  }
  EXPECT_EQ(drainPort(), std::vector<int>{0});
  for (const Case& c : cases) {
    const auto set = [&](bool on) {
      if (c.button >= 0) {
        button(c.button, on);
      } else {
        axis(c.axis, on ? c.value : rest(c.axis));
      }
    };
    set(true);
    EXPECT_EQ(drainPort(), std::vector<int>{c.make}) << c.make;
    EXPECT_EQ(drainKeys(), c.typed) << c.make;
    set(false);
    EXPECT_EQ(drainPort(), std::vector<int>{c.make + 128}) << c.make;
    EXPECT_TRUE(host_->takeKey().empty()) << c.make;
  }
  // A stick resting a little off centre steers nowhere.
  axis(SDL_CONTROLLER_AXIS_LEFTX, 9000);
  EXPECT_EQ(drainPort(), std::vector<int>{80 + 128});
}

TEST_F(SdlPadTest, UnpluggingReleasesWhatThePadHeld) {
  button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(drainPort(), std::vector<int>{72});
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0);
  SDL_PumpEvents();
  EXPECT_EQ(drainPort(), std::vector<int>{200});
  EXPECT_EQ(host_->padCount(), 0);
}

TEST_F(SdlHostTest, ScreenshotThatCannotBeWrittenIsOneLineAndTheGameGoesOn) {
  std::vector<std::uint8_t> pixels(320 * 200, 7);
  std::array<std::uint8_t, 768> palette{};
  host_->attachScreen({pixels.data(), palette.data()});
  host_->setWorkingFolder("/nonexistent/qv_folder");
  ::testing::internal::CaptureStderr();
  pushKey(SDL_SCANCODE_F12, true);
  pushKey(SDL_SCANCODE_F12, false);
  EXPECT_EQ(host_->readKeyboardPort(), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("/nonexistent/qv_folder/shot0001.bmp"), std::string::npos) << err;
  EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
  pushKey(SDL_SCANCODE_UP, true);
  EXPECT_EQ(host_->readKeyboardPort(), 72);
}

// Environment variables set for one test and put back after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The volume scales the square wave the device gets: played through SDL's
// disk audio driver, which writes the samples to a file.
TEST(SdlHostSound, VolumeScalesTheWave) {
  char tmpl[] = "/tmp/qv_sound_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path file = std::filesystem::path(tmpl) / "sound.raw";
  const ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  const ScopedEnv audio("SDL_AUDIODRIVER", "disk");
  const ScopedEnv out("SDL_DISKAUDIOFILE", file.c_str());
  for (const auto& [volume, peak] : {std::pair{100, 3000}, {50, 1500}, {0, 0}}) {
    {
      HostOptions options;
      options.volume = volume;
      SdlHost host(options);
      ASSERT_TRUE(host.hasAudio());
      host.note(440, 2.0);
      host.sleepUntil(host.now() + secondsToTime(0.25));
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 4800u) << volume;
    int most = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                               static_cast<unsigned char>(bytes[i + 1]) << 8);
      most = std::max(most, std::abs(static_cast<int>(v)));
    }
    EXPECT_EQ(most, peak) << volume;
  }
  std::filesystem::remove_all(tmpl);
}

TEST(SdlHostFailures, NoDisplayIsSaidPlainlyUnlessADriverWasChosen) {
  const ScopedEnv video("SDL_VIDEODRIVER", nullptr);
  const ScopedEnv display("DISPLAY", nullptr);
  const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  const ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  try {
    SdlHost host;
    FAIL() << "the host started without a display on " << SDL_GetCurrentVideoDriver();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no display"), std::string::npos) << e.what();
  }
  // Asked for by name, the windowless driver runs.
  const ScopedEnv dummy("SDL_VIDEODRIVER", "dummy");
  EXPECT_NO_THROW(SdlHost{});
}

TEST(SdlHostFailures, NoAudioDeviceIsOneWarningAndTheGameRunsSilent) {
  const ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  const ScopedEnv audio("SDL_AUDIODRIVER", "no_such_driver");
  ::testing::internal::CaptureStderr();
  SdlHost host;
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(host.hasAudio());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.rfind("qvrl2002: no sound: ", 0), 0u) << err;
  // Notes keep their pace without a device.
  const Time start = host.now();
  for (int i = 0; i < 10; ++i) host.note(440, 0.15);
  // The first three are in at once, then one each 4 steps: 3 + 7 x 4 steps,
  // less the part of a step already gone at the start.
  EXPECT_GE(host.now() - start, 30 * kNoteStepTime);
}

}  // namespace
}  // namespace qv::pc
