// The track: the 64 x 64 map read from dat\level1.lvl with the car's start
// values, and the picture tables race set-up builds from the game sheet on
// layer 2 (tile pictures, car picture places, heading history).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "game/race.h"

namespace qv::game {

inline constexpr std::string_view kLevelFile = "dat\\level1.lvl";
// 4096 kinds, 4096 rotations, start column, start row, start heading.
inline constexpr int kLevelNumbers = 2 * rules::kMapCells * rules::kMapCells + 3;  // 8195

enum class TrackFault : std::uint8_t {
  None,
  FileNotFound,  // "Datei nicht gefunden"
  EndOfInput,    // fewer than 8195 numbers: "Eingabe nach Dateiende"
  Overflow,      // a number outside the 16-bit range: "Überlauf"
  NotANumber,    // a text that is no number: "Ungültige Zahl"
  BadTileKind,   // a tile kind outside 1..30: "Ungültige Kachel"
};

struct TrackResult {
  TrackFault fault = TrackFault::None;
  int number = 0;         // 1-based position of the failing number in the file
  std::int16_t kind = 0;  // BadTileKind: the kind read, at cell (x, y)
  std::int16_t x = 0, y = 0;

  bool ok() const { return fault == TrackFault::None; }
};

// The German text of a failure ("" for none), e.g. "Datei nicht gefunden" or
// "Ungültige Kachel 31 bei Spalte 5, Zeile 7" (UTF-8).
std::string trackFaultText(const TrackResult& result);

// Reads the level file's numbers from `bytes` into the track map and the start
// values carCellX, carCellY and carHeading of `race`. A number: blanks are
// skipped, then the characters up to the next blank, comma, carriage return or
// the end form its text; after it, blanks and then one comma or one line end
// (carriage return, optional line feed) are passed over. The text is an
// optional sign and decimal digits with an optional fraction, rounded half to
// even. Numbers after the 8195th are not read. Every tile kind must be 1..30;
// a start column or row outside 1..54 or 1..57 is brought to the nearest end,
// the view offset into the cell to that edge (32 or 0), as the motion step
// does at a map edge. On a failure the map may be partly written.
TrackResult parseTrack(std::span<const std::uint8_t> bytes, Race& race);
TrackResult parseTrack(std::FILE* file, Race& race);

// Reads the level file at `path` as the race set-up does, into a scratch race;
// what the set-up would report ("qvrl2002: PATH: Ungültige Zahl"), or "".
std::string checkLevelFile(const std::filesystem::path& path);

// Race set-up: fills tileSheetPos and grabs the 30 tile pictures from layer 2.
void buildTilePictures(Game& g);
// Opens the level file the race reads: the player's own (GameOptions::level),
// else dat\level1.lvl in the data folder; nullptr when there is no such file.
std::FILE* openLevelFile(const Game& g);
// Race set-up: reads dat\level1.lvl. A failure is reported as
// "qvrl2002: dat\level1.lvl: <text>", the kit is shut down and the program
// ends with status 1.
void loadTrack(Game& g);
// Race set-up: the places of the 20 car pictures in the game sheet.
void fillCarFramePos(Race& r);
// Race set-up: all 62 elements of headingHistory = carHeading.
void initHeadingHistory(Race& r);

}  // namespace qv::game
