// Race set-up: the data files, the options' defaults and the race state's
// set-up in its one order.
#include "game/setup.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "files/plain_file.h"
#include "game/stages.h"
#include "game/track.h"

namespace qv::game {
namespace {

const GameOptions kDefaultOptions;

}  // namespace

// Loads an image file onto layer 2 with its colours into the palette. A load
// that fails ends the program without a message, but with a failing status:
// the player sees the text screen return, a caller sees the failure.
void loadImageOrEnd(Game& g, std::string_view dosPath) {
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::int16_t result = kit::kImageCannotOpen;
  if (std::FILE* file = openDataFile(g, dosPath)) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    result = g.kit.loadImage(kImageLayer, 0, 0, file, g.race.palette, width, height);
  }
  if (result != kit::kImageOk) {
    g.kit.shutDown();
    g.pc.endProgram(1);
  }
}

std::FILE* openDataFile(const Game& g, std::string_view dosPath) {
  const GameOptions& options = g.options ? *g.options : kDefaultOptions;
  if (options.dataFolder.empty()) return g.pc.openFile(dosPath, "rb");
  return files::openPlainStream(pc::resolveDosPath(options.dataFolder, dosPath));
}

std::string checkDataFiles(const std::filesystem::path& folder) {
  kit::Kit scratch;
  if (scratch.start(1, 0, 0) != 0) return {};  // the game's own start will say why
  for (const std::string_view dosPath : {kLegalFile, kTitleFile, kSheetFile}) {
    std::string name(dosPath);
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    std::string reason;
    const std::filesystem::path path = pc::resolveDosPath(folder, dosPath);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) {
      reason = "not found";
    } else if (!std::filesystem::is_regular_file(path, ec)) {
      reason = "not a file";
    } else if (std::FILE* file = files::openPlainStream(path)) {
      const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
      kit::Palette palette{};
      std::int16_t width = 0;
      std::int16_t height = 0;
      const std::int16_t result = scratch.loadImage(1, 0, 0, file, palette, width, height);
      if (result == kit::kImageReadError) reason = "cannot be read to its end";
      if (result == kit::kImageUnknownFormat) reason = "not a picture the game can load";
      if (result == kit::kImageCannotOpen) reason = "cannot be opened";
    } else {
      reason = std::string("cannot be opened: ") + std::strerror(errno);
    }
    if (!reason.empty())
      return "qvrl2002: " + name + ": " + reason + " (in " + folder.string() + ")";
  }
  return {};
}

void setUpRace(Game& g) {
  Race& r = g.race;
  if (r.lastKey.is(pc::kEsc)) {
    g.kit.shutDown();
    g.pc.endProgram(0);
  }
  g.kit.clearLayer(kComposeLayer);
  g.kit.clearLayer(kImageLayer);
  g.kit.clearLayer(kScreenLayer);
  // The palette is not set yet: the screen stays black until the track is read.
  loadImageOrEnd(g, kSheetFile);
  buildTilePictures(g);
  prepareTilePictures(r);
  // Sound off at the start is the state "S" leaves behind. A level that
  // cannot be read ends the program in loadTrack.
  prepareRace(r, g.options == nullptr || g.options->soundAtStart, [&g] {
    loadTrack(g);
    return TrackResult{};
  });
  g.kit.setPalette(r.palette);
  // The first lap clock event falls due one interval from now.
  g.pc.disarmClock();
  g.pc.armClock();
}

void placeCarAtSetUp(Race& r) {
  r.carSubX = 16;
  r.carSubY = 16;
  r.carSpeed = 0;
}

void startRaceState(Race& r, bool soundOn) {
  r.soundSwitch = soundOn ? 1 : -1;
  r.motionHeading = r.carHeading;
  initHeadingHistory(r);
  r.handbrakeTimer = 0;
  r.damage = 0;
  r.animTimer = 0;
  r.animStep = 1;
  r.animFrame = 1;
  r.dirtStage = 1;
  fillCarFramePos(r);
  r.toneBeat = 0;
  r.checkpointState = 0;
  r.lapNumber = 1;
  r.lapSeconds = 0;
  r.lapMinutes = 0;
  r.bestTimeText.set("01:00");
  r.bestTimeSeconds = 60;
}

TrackResult prepareRace(Race& r, bool soundOn, const std::function<TrackResult()>& readTrack) {
  placeCarAtSetUp(r);
  const TrackResult result = readTrack();
  if (result.ok()) startRaceState(r, soundOn);
  return result;
}

TrackResult prepareRace(Race& r, std::span<const std::uint8_t> level, bool soundOn) {
  return prepareRace(r, soundOn, [&r, level] { return parseTrack(level, r); });
}

}  // namespace qv::game
