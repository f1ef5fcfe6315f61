// The game's data files, drawn by code: the 256-colour palette, the game
// sheet (tiles, car pictures, dashboard), the legal and title screens, the
// first track and the editor's tile sheet. Everything is a pure function of
// fixed seeds, so the files come out byte for byte the same on every run.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/level_file.h"
#include "game/layout.h"
#include "picture/layer.h"
#include "rules/map.h"
#include "rules/tile_sheet.h"

namespace qv::assets {

// 256 entries of red, green, blue, each 0..63 (the layout of the game's palette).
using Palette = std::array<std::uint8_t, kPaletteBytes>;

// An 8-bit picture: colour indices row by row, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Colours the game relies on (game/layout.h).
inline constexpr std::uint8_t kTransparent = 0;  // car and dashboard see-through
using game::kHudText;
using game::kNeedle;
using game::kNeedleShadow;
using game::kTitleText;

// The one palette of all three screens and the game sheet.
const Palette& gamePalette();

// The game sheet, 320 x 200: tile k (1..30) at tileOrigin(k), the car
// pictures at carFrameOrigin(stage, frame), the dashboard at (242, 0)..(319, 49).
Image gameSheet();
struct Point {
  int x = 0;
  int y = 0;
};
Point tileOrigin(int kind);                  // kind 1..30
Point carFrameOrigin(int stage, int frame);  // stage 1..5, frame 1..4
inline constexpr int kTileSize = rules::kCellPixels;
using game::kCarSize;
inline constexpr Point kDashboardOrigin{game::kDashboardLeft, game::kDashboardTop};
inline constexpr int kDashboardWidth = game::kDashboardRight - game::kDashboardLeft + 1;   // 78
inline constexpr int kDashboardHeight = game::kDashboardBottom - game::kDashboardTop + 1;  // 50

// Tile picture k of the sheet turned clockwise by (rotation - 1) quarter
// turns, rotation 1..4, as 32 x 32 colour indices row by row.
std::array<std::uint8_t, 1024> turnedTile(const Image& sheet, int kind, int rotation);

Image legalScreen();  // 320 x 200
Image titleScreen();  // 320 x 200, with dark bands where the game prints

// A track: kinds 1..30 and rotations 1..4 (the editor's numbers) of every
// cell, [X][Y] with X, Y 1..64, and the start values: the view's top-left
// cell (the car stands on column + rules::kCarCellOffsetX, row +
// rules::kCarCellOffsetY) and the heading.
struct Track {
  editor::MapLayer kind{};
  editor::MapLayer rotation{};
  int startColumn = 0;
  int startRow = 0;
  int startHeading = 0;
};

// A car cell (column, row).
struct Waypoint {
  int x = 0;
  int y = 0;
};

// A track the game ships in dat/tracks/: its file name, the map, and the
// road's centre line as car cells in driving order, one cell
// apart (sideways or diagonally), from the start cell toward the first
// checkpoint; after the last comes the first again.
struct ShippedTrack {
  std::string file;  // "forest.lvl"
  Track track;
  std::vector<Waypoint> waypoints;
};
// The first is the first track, which is also dat/level1.lvl.
const std::vector<ShippedTrack>& shippedTracks();

// The first track and its centre line.
Track rallyTrack();
std::vector<Waypoint> trackWaypoints();

// Ground classes as the game applies them.
bool isWallKind(int kind);
bool isRoadKind(int kind);  // plain track or loose ground, the wash included

// The editor's tile sheet, 30 x 100: four bands of 25 rows (rotations 1..4),
// each tile a 5 x 5 area average of its turned 32 x 32 picture, as
// red, green, blue bytes (0..255) row by row.
std::vector<std::uint8_t> selectSheetRgb(const Image& sheet, const Palette& palette);
inline constexpr int kSelectWidth = rules::kSheetWidth;
inline constexpr int kSelectHeight = rules::kSheetHeight;

// The map of a track as the editor's map view shows it: every cell the 5 x 5
// tile of `sheet` (selectSheetRgb) for its kind and rotation, 320 x 320
// red, green, blue bytes row by row.
std::vector<std::uint8_t> mapPictureRgb(const Track& track, const std::vector<std::uint8_t>& sheet);
inline constexpr int kMapPictureSize = rules::kMapCells * rules::kSheetTilePixels;  // 320

// A 24-bit BMP of red, green, blue bytes: bottom-up, rows padded to 4 bytes.
std::vector<std::uint8_t> encodeBmp24(const std::vector<std::uint8_t>& rgb, int width, int height);

// Writes dat/legal.dat, dat/title.dat, dat/qvrl2002.dat, dat/level1.lvl,
// every shipped track into dat/tracks/ and select.bmp under `runDir`.
// Returns "" on success, else what failed.
std::string writeAll(const std::filesystem::path& runDir);

// Writes the map picture of every shipped track as a 24-bit BMP into `dir`,
// named after its file (forest.bmp, ...). Returns "" on success.
std::string writeMapPictures(const std::filesystem::path& dir);

}  // namespace qv::assets
