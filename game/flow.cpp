// The game program's flow through its screens into the race loop, and its
// endings: every ending throws pc::ProgramExit, which runGame catches.
#include "game/flow.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "files/plain_file.h"
#include "game/stages.h"
#include "game/track.h"
#include "picture/picture.h"

namespace qv::game {
void startUp(Game& g) {
  if (g.kit.start(2, 0, 0) != 0) {
    const std::string text = g.kit.errorText();
    g.kit.shutDown();
    g.pc.printLine(text);
    g.pc.endProgram(1);
  }
  // The host shows layer 0 with the shown palette whenever the kit changes it.
  g.kit.setScreenHook([&pc = g.pc] { pc.present(); });
  g.pc.attachScreen({g.kit.layer(kScreenLayer), g.kit.shownPalette().data()});
  g.kit.graphicsMode();
}

void showLegalScreen(Game& g) {
  g.race.dirtLevel = 0;
  loadImageOrEnd(g, kLegalFile);
  g.kit.setPalette(g.race.palette);
  g.kit.copyLayer(kImageLayer, kScreenLayer);
  // One pass per display frame: the second wait falls into the retrace the
  // first one found and returns at once. Keys are taken and dropped.
  std::int16_t count = 0;
  do {
    g.pc.takeKey();
    g.pc.waitRetrace();
    ++count;
    g.pc.waitRetrace();
  } while (count < kLegalPasses);
}

void showTitleScreen(Game& g) {
  Race& r = g.race;
  loadImageOrEnd(g, kTitleFile);
  g.kit.print(kImageLayer, kVersionText, 175, 191, kTitleText);
  g.kit.setPalette(r.palette);
  const std::string pressKey = kit::toCp437(kPressKeyText);
  // The text is missing on counts 1..200 and shown on counts 201..401; then
  // the count starts over. The loop holds itself to one pass per display
  // frame with a retrace wait after showing each pass, so the text blinks at
  // 401 frames (about 5.7 seconds) however fast the machine draws.
  std::int16_t count = 0;
  do {
    r.lastKey = g.pc.takeKey();
    g.kit.copyLayer(kImageLayer, kComposeLayer);
    ++count;
    if (count > 200) g.kit.print(kComposeLayer, pressKey, 100, 140, kTitleText);
    if (count > 400) count = 0;
    g.kit.copyLayer(kComposeLayer, kScreenLayer);
    g.pc.waitRetrace();
  } while (r.lastKey.empty());
}

void waveDissolve(Game& g) {
  Race& r = g.race;
  const std::uint8_t* image = g.kit.layer(kImageLayer);
  std::uint8_t* screen = g.kit.layer(kScreenLayer);
  const std::span<std::uint8_t> row = r.tilePictureBytes(1);
  std::int16_t fade = 0;
  for (std::int16_t d = 1; d <= 256; ++d) {
    ++fade;
    // Rows 1..199 slide sideways on a sine wave; row 0 is never drawn.
    for (std::int16_t y = 1; y <= 199; ++y) {
      const long double wave =
          static_cast<long double>(d) *
          std::sin(static_cast<long double>(y) / 10 + static_cast<long double>(d) / 10) / 4;
      const auto offset = static_cast<std::int16_t>(std::floor(wave));
      picture::grab(image, 0, y, 319, y, row);
      picture::put(screen, offset, y, row);
    }
    if (fade > 3) {
      g.kit.paletteStep(0, 0, 0);
      fade = 0;
    }
    g.pc.waitRetrace();
  }
}

void raceFrame(Game& g) {
  // The clock events that fell due are delivered at the head of the frame,
  // between two frames, never inside a stage.
  for (int n = g.pc.takeClockEvents(); n > 0; --n) lapClockHandler(g.race);
  controlStage(g);
  checkpointStep(g);
  groundAndWallStep(g);
  soundStage(g);
  motionStep(g.race);
  drawFrame(g);
  g.pc.paceFrame();
}

void raceLoop(Game& g) {
  for (;;) raceFrame(g);
}

void showReportScreen(kit::Kit& kit, pc::Machine& pc, Race& race, const GameOptions& options,
                      std::span<const std::string> lines) {
  Game g{race, kit, pc, &options};
  constexpr int kColumns = kLayerWidth / 8;
  try {
    startUp(g);
    kit::Palette palette{};
    std::fill(palette.end() - 3, palette.end(), std::uint8_t{63});  // kTitleText: white
    kit.setPalette(palette);
    kit.clearLayer(kScreenLayer);
    int y = 8;
    for (const std::string& line : lines) {
      const std::string text = kit::toCp437(line);
      for (std::size_t at = 0; at < text.size() && y < kLayerHeight - 24; at += kColumns, y += 10) {
        kit.print(kScreenLayer, text.substr(at, kColumns), 0, y, kTitleText);
      }
      y += 6;
    }
    kit.print(kScreenLayer, kit::toCp437(kPressKeyText), 100, kLayerHeight - 16, kTitleText);
    for (int frame = 0; frame < kReportScreenFrames && pc.takeKey().empty(); ++frame) {
      pc.waitRetrace();
    }
  } catch (const pc::ProgramExit&) {
    // The window closed.
  }
  kit.shutDown();
  pc.attachScreen({});
  kit.setScreenHook({});
}

int runGame(kit::Kit& kit, pc::Machine& pc, const GameOptions& options) {
  // The tables and the race state, every element 0 or its set-up value.
  const auto race = std::make_unique<Race>();
  return runGame(kit, pc, *race, options);
}

int runGame(kit::Kit& kit, pc::Machine& pc, Race& race, const GameOptions& options) {
  Game g{race, kit, pc, &options};
  int status = 0;
  try {
    startUp(g);
    if (options.skipIntro) {
      // What the legal screen would have set; the title leaves no key behind.
      race.dirtLevel = 0;
    } else {
      showLegalScreen(g);
      showTitleScreen(g);
      waveDissolve(g);
    }
    setUpRace(g);
    raceLoop(g);
  } catch (const pc::ProgramExit& exit) {
    status = exit.status;
  }
  kit.shutDown();
  pc.disarmClock();
  pc.attachScreen({});
  kit.setScreenHook({});
  return status;
}

}  // namespace qv::game
