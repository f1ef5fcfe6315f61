// The track: reading dat\level1.lvl into the map and the start values, and the
// picture tables built from the game sheet at race set-up.
#include "game/track.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "files/plain_file.h"
#include "game/setup.h"
#include "game/stages.h"
#include "picture/picture.h"
#include "rules/map.h"

namespace qv::game {
namespace {

constexpr int kEnd = -1;

// Bytes from memory.
class SpanSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  int peek() const { return at_ < bytes_.size() ? bytes_[at_] : kEnd; }
  void next() { ++at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Bytes from an open file, one byte of look-ahead.
class FileSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  int peek() {
    if (!have_) {
      ahead_ = std::getc(file_);
      if (ahead_ == EOF) ahead_ = kEnd;
      have_ = true;
    }
    return ahead_;
  }
  void next() {
    peek();
    have_ = false;
  }

 private:
  std::FILE* file_;
  int ahead_ = kEnd;
  bool have_ = false;
};

bool isDigit(int c) {
  return c >= '0' && c <= '9';
}

// Reads one number by the game's rule into `out`. The text is scanned as it
// goes, so a text of any length needs no storage.
template <class Source>
TrackFault readNumber(Source& in, std::int16_t& out) {
  while (in.peek() == ' ') in.next();
  if (in.peek() == kEnd) return TrackFault::EndOfInput;

  // Whole part beyond this is out of range however it continues.
  constexpr std::int32_t kBig = 1000000;
  bool negative = false;
  bool signAllowed = true;
  bool inFraction = false;
  bool malformed = false;
  int digits = 0;
  std::int32_t whole = 0;
  int firstFraction = -1;  // first digit after the point, -1 when none
  bool restNonZero = false;
  for (int c = in.peek(); c != kEnd && c != ' ' && c != ',' && c != '\r'; c = in.peek()) {
    in.next();
    if (signAllowed && (c == '+' || c == '-')) {
      negative = c == '-';
    } else if (isDigit(c) && !inFraction) {
      whole = whole * 10 + (c - '0');
      if (whole > kBig) whole = kBig;
      ++digits;
    } else if (c == '.' && !inFraction) {
      inFraction = true;
    } else if (isDigit(c)) {
      if (firstFraction < 0) {
        firstFraction = c - '0';
      } else if (c != '0') {
        restNonZero = true;
      }
      ++digits;
    } else {
      malformed = true;
    }
    signAllowed = false;
  }
  while (in.peek() == ' ') in.next();
  if (in.peek() == ',') {
    in.next();
  } else if (in.peek() == '\r') {
    in.next();
    if (in.peek() == '\n') in.next();
  }

  if (malformed || digits == 0) return TrackFault::NotANumber;
  // A real stored into an integer rounds half to even.
  std::int32_t magnitude = whole;
  if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || whole % 2 != 0))) ++magnitude;
  const std::int32_t value = negative ? -magnitude : magnitude;
  if (value < INT16_MIN || value > INT16_MAX) return TrackFault::Overflow;
  out = static_cast<std::int16_t>(value);
  return TrackFault::None;
}

template <class Source>
TrackResult parseFrom(Source& in, Race& race) {
  TrackResult result;
  std::int16_t value = 0;
  const auto read = [&]() {
    ++result.number;
    result.fault = readNumber(in, value);
    return result.ok();
  };
  for (std::int16_t y = 1; y <= rules::kMapCells; ++y) {
    for (std::int16_t x = 1; x <= rules::kMapCells; ++x) {
      if (!read()) return result;
      // The kind picks a column of tilePictures and a ground effect.
      if (value < 1 || value > rules::kTileKinds) {
        result.fault = TrackFault::BadTileKind;
        result.kind = value;
        result.x = x;
        result.y = y;
        return result;
      }
      race.tileKind(x, y) = value;
    }
  }
  for (int y = 1; y <= rules::kMapCells; ++y) {
    for (int x = 1; x <= rules::kMapCells; ++x) {
      if (!read()) return result;
      race.tileRotation(x, y) = value;
    }
  }
  if (!read()) return result;
  race.carCellX = value;
  if (!read()) return result;
  race.carCellY = value;
  if (!read()) return result;
  race.carHeading = static_cast<float>(value);

  // The view origin must keep the 11 x 8 view and the car's neighbour cells
  // inside the map from the first frame on; bring it to the edge as a motion
  // step does when the car drives against it.
  keepViewOnMap(race);
  return result;
}

}  // namespace

std::string trackFaultText(const TrackResult& result) {
  const std::string at = " (Wert Nr. " + std::to_string(result.number) + ")";
  switch (result.fault) {
    case TrackFault::None:
      return "";
    case TrackFault::FileNotFound:
      return "Datei nicht gefunden";
    case TrackFault::EndOfInput:
      return "Eingabe nach Dateiende";
    case TrackFault::Overflow:
      return "Überlauf" + at;
    case TrackFault::NotANumber:
      return "Ungültige Zahl" + at;
    case TrackFault::BadTileKind:
      return rules::badTileKindText(result.kind, result.x, result.y);
  }
  return "";
}

TrackResult parseTrack(std::span<const std::uint8_t> bytes, Race& race) {
  SpanSource in(bytes);
  return parseFrom(in, race);
}

TrackResult parseTrack(std::FILE* file, Race& race) {
  FileSource in(file);
  return parseFrom(in, race);
}

void buildTilePictures(Game& g) {
  Race& r = g.race;
  for (int c = 1; c <= 6; ++c) {
    for (int row = 1; row <= 5; ++row) {
      const int k = 6 * (row - 1) + c;
      r.tileSheetPos[k][1] = static_cast<std::int16_t>(rules::kCellPixels * c + 7);
      r.tileSheetPos[k][2] =
          static_cast<std::int16_t>(rules::kCellPixels * row - rules::kCellPixels);
    }
  }
  const std::uint8_t* sheet = g.kit.layer(kImageLayer);
  for (int k = 1; k <= rules::kTileKinds; ++k) {
    const std::int16_t x = r.tileSheetPos[k][1];
    const std::int16_t y = r.tileSheetPos[k][2];
    picture::grab(sheet, x, y, static_cast<std::int16_t>(x + rules::kCellPixels - 1),
                  static_cast<std::int16_t>(y + rules::kCellPixels - 1), r.tilePictureBytes(k));
  }
}

std::FILE* openLevelFile(const Game& g) {
  if (g.options == nullptr || g.options->level.empty()) return openDataFile(g, kLevelFile);
  return files::openPlainStream(g.options->level);
}

std::string checkLevelFile(const std::filesystem::path& path) {
  TrackResult result;
  if (std::FILE* file = files::openPlainStream(path)) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    const auto scratch = std::make_unique<Race>();
    result = parseTrack(file, *scratch);
  } else {
    result.fault = TrackFault::FileNotFound;
  }
  return result.ok() ? std::string() : "qvrl2002: " + path.string() + ": " + trackFaultText(result);
}

void loadTrack(Game& g) {
  // The player's own level file is a path on this computer, reported as given;
  // the usual one is dat\level1.lvl in the data folder.
  const bool own = g.options != nullptr && !g.options->level.empty();
  TrackResult result;
  if (g.options != nullptr && !g.options->levelContents.empty()) {
    // Read before the race already (a replay's level).
    result = parseTrack(g.options->levelContents, g.race);
  } else {
    if (std::FILE* file = openLevelFile(g)) {
      const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
      result = parseTrack(file, g.race);
    } else {
      result.fault = TrackFault::FileNotFound;
    }
  }
  if (result.ok()) return;
  std::string report = "qvrl2002: ";
  report += own ? g.options->level.string() : std::string(kLevelFile);
  report += ": ";
  report += trackFaultText(result);
  if (!own && g.options != nullptr && !g.options->dataFolder.empty() &&
      result.fault == TrackFault::FileNotFound) {
    report += " (in " + g.options->dataFolder.string() + ")";
  }
  g.pc.reportError(report);
  // The window closes before the program ends.
  g.kit.shutDown();
  g.pc.endProgram(1);
}

void fillCarFramePos(Race& r) {
  // Stages 1..4: a 2 x 2 block per stage, 42 rows apart, pitch 17 across and
  // 21 down. Stage 5 puts frames 3 and 4 beside frames 1 and 2, 8 rows higher.
  for (int s = 1; s <= 4; ++s) {
    for (int f = 1; f <= 4; ++f) {
      r.carFramePos[s][f][1] = static_cast<std::int16_t>(17 * ((f - 1) % 2));
      r.carFramePos[s][f][2] = static_cast<std::int16_t>(42 * (s - 1) + 21 * ((f - 1) / 2));
    }
  }
  constexpr std::int16_t kStage5[5][2] = {{0, 0}, {0, 168}, {17, 168}, {34, 160}, {51, 160}};
  for (int f = 1; f <= 4; ++f) {
    r.carFramePos[5][f][1] = kStage5[f][0];
    r.carFramePos[5][f][2] = kStage5[f][1];
  }
}

void initHeadingHistory(Race& r) {
  for (int i = 1; i <= 62; ++i) r.headingHistory[i] = r.carHeading;
}

}  // namespace qv::game
