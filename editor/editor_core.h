// The track editor's state and every command on it, without any window
// library. The core speaks the editor's own terms (place a tile, fill the
// selection, shift it, choose a mode or a rotation, new, open, save); the
// window hands over its mouse, key and menu events as these commands and shows
// the two pictures, the label texts, the start fields and the caption.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/keys.h"
#include "editor/level_file.h"
#include "editor/track_check.h"
#include "rules/tile_sheet.h"
#include "rules/version.h"

namespace qv::editor {

// A 32-bit colour picture in the window system's encoding: 0x00BBGGRR, red in
// the lowest byte. Pixel (x, y) is pixels[y * width + x].
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  Bitmap() = default;
  Bitmap(int w, int h, std::uint32_t colour = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, colour) {}
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  void set(int x, int y, std::uint32_t colour) {
    if (x >= 0 && y >= 0 && x < width && y < height) {
      pixels[static_cast<std::size_t>(y) * width + x] = colour;
    }
  }
};

enum class MouseButton { Left, Right, Middle };

// What a click on the map does: move the map cursor, or set the selection's
// top-left (corner 1) or bottom-right (corner 2) corner.
enum class EditMode { Cursor, Corner1, Corner2 };

// What a shift does with the row or column in front of the selection: lose it
// (destroy ground) or carry it across to the side the selection leaves (move
// ground).
enum class ShiftMode { DestroyGround, MoveGround };

enum class Direction { Up, Down, Left, Right };

// The map cell under a pixel of the map picture, kept to the map's edge.
Cell mapCellAt(int x, int y);

// What a tile kind's ground is to the car, by the game's own ground rules: a
// wall stops it; rough ground slows it most and dirties it fastest; loose
// ground slows and dirties it a little; water slows it and washes the dirt
// off; road does nothing.
enum class Ground { Road, Loose, Rough, Water, Wall };
Ground groundOf(int kind);
// The palette's legend of a kind: "Kachel 4: Wasser – bremst, wäscht den
// Schmutz ab".
std::string tileLegend(int kind);

// A copied piece of the map: the kinds and rotations of a rectangle of cells,
// column by column (index (x - 1) * height + y - 1).
struct Clip {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> kinds;
  std::vector<std::uint8_t> rotations;
  bool empty() const { return width == 0 || height == 0; }
};

// The cells a paint stroke passes from one cell to the next, in order: a line
// without gaps, one cell a step, the first cell left out and the last taken.
std::vector<Cell> cellsBetween(Cell from, Cell to);

// The window's texts the core keeps, in the order of the form's labels.
enum class Label {
  CursorX,
  CursorY,
  CurrentX,
  CurrentY,
  ShiftUp,
  ShiftDown,
  ShiftLeft,
  ShiftRight,
  Draw,
  PlayerX,
  PlayerY,
  PlayerR,
  Rotation1,
  Rotation2,
  Rotation3,
  Rotation4,
  CursorMode,
  Corner1,
  Corner2,
  DestroyGround,
  MoveGround,
};
inline constexpr int kLabelCount = static_cast<int>(Label::MoveGround) + 1;

// The two pictures a cell can be drawn into.
enum class Target { Map, Palette };

// A map cell is drawn as its tile in the tile sheet, 5 x 5 pixels; the
// palette picture is the sheet itself.
inline constexpr int kTilePixels = rules::kSheetTilePixels;
inline constexpr int kMapPixels = kMapCells * kTilePixels;  // 320
inline constexpr int kPaletteColumns = rules::kSheetColumns;
inline constexpr int kPaletteRows = rules::kSheetRows;

inline constexpr std::uint32_t kMarkColour = 255;  // pure red
// A cell whose kind or rotation no tile exists for (only a read file brings
// one) is drawn as a checker of these two colours.
inline constexpr std::uint32_t kUnknownTileColour = 0x00FF00FF;  // magenta
inline constexpr std::uint32_t kUnknownTileDark = 0x00000000;

inline constexpr const char* kVersion = rules::kEditorVersion;
inline constexpr auto kCaptionPrefix = rules::joinTexts(rules::kEditorTitle, " - ");
inline constexpr const char* kDefaultFileName = "noname.lvl";
inline constexpr const char* kSheetFileName = "select.bmp";
// Start-up failures, shown by the window with a full stop after them.
inline constexpr const char* kCannotOpenSheet = "Cannot open file select.bmp";
inline constexpr const char* kSheetNotValid = "Bitmap image is not valid";

// Tile colours [rotation 1..4][kind 1..30][px 1..5][py 1..5]; index 0 unused.
using TileTable =
    std::array<std::array<std::array<std::array<std::uint32_t, kTilePixels + 1>, kTilePixels + 1>,
                          rules::kTileKinds + 1>,
               rules::kRotations + 1>;

// What an undo step gives back: the map, the start fields and the selection
// (the shifts move it).
struct LevelState {
  MapLayer kind{};
  MapLayer rotation{};
  StartFields fields;
  Cell selection1;
  Cell selection2;
  bool operator==(const LevelState&) const = default;
};

class EditorCore {
 public:
  // The window as it opens, before start-up: layout texts, blank pictures,
  // caption ending in "noname.lvl". Commands do nothing until start-up ran.
  EditorCore();

  // Start-up with the loaded tile sheet. A sheet smaller than 30 x 100 is
  // refused with kSheetNotValid and nothing else of start-up runs; of a
  // larger one the top-left 30 x 100 pixels are used. Returns "" on success.
  // When select.bmp cannot be opened the window shows kCannotOpenSheet and
  // does not call this.
  std::string start(const Bitmap& sheet);
  bool started() const { return started_; }

  // Mouse positions are pixels of the picture, 5 to a cell.
  // A press on the map: in cursor mode the map cursor moves to the cell, in a
  // corner mode that corner is set if the cell lies strictly beyond the other.
  void clickMap(int x, int y);
  // The mouse over the map: the "Current X / Y" labels, not clamped.
  void hoverMap(int x, int y);
  // A press on the palette: the left button picks the tile and places it,
  // the right one picks it and fills the selection, the middle one nothing.
  void clickPalette(MouseButton button, int x, int y);
  // The keyboard: arrows move the map cursor, or with Shift held the
  // palette cursor; Enter places the tile; the digits 1 .. 4 choose the
  // rotation. Only Shift's own press and release count for the Shift state.
  void keyDown(int keyCode);
  void keyUp(int keyCode);

  // The commands.
  void moveCursor(Direction direction);         // the arrow keys
  void choosePaletteCell(int column, int row);  // 1..6, 1..5
  void placeTile();      // the palette cursor's kind in the current rotation at the map cursor
  void fillSelection();  // the same on every cell of the selection
  void setRotation(int rotation);  // 1..4; also turns the cell under the map cursor
  void setMode(EditMode mode);
  void setShiftMode(ShiftMode mode);
  // Moves the selection one cell with the contents of both layers inside it,
  // if the row or column in front lies inside the map. Nothing is repainted.
  void shiftSelection(Direction direction);
  void drawMap();  // "Zeichne": the full repaint
  // Places the palette cursor's tile in the current rotation on one map cell
  // (painting with the mouse); the cursors stay where they are.
  void paintCell(Cell cell);

  // The additions for track builders; none of them is a 2002 command.
  // Sets both corners of the selection at once, from any two cells (a drag):
  // the smaller column and row become corner 1. The mode stays as it is.
  void selectCells(Cell from, Cell to);
  // The selection's kinds and rotations.
  Clip copySelection() const;
  // Places a copied piece with its top-left cell on the map cursor; what
  // would lie beyond the map's edge is left out. The cursors stay.
  void stamp(const Clip& clip);
  // The eyedropper: the palette cursor and the rotation become the map
  // cell's kind and rotation, and nothing on the map changes. A cell whose
  // kind or rotation no tile exists for gives what it can.
  void pickCell(Cell cell);

  // The file commands. The window shows the dialogs and passes the chosen
  // path, or nothing when the dialog was cancelled, and shows a returned
  // message in its error box. A failed open or save leaves the map, the file
  // name and the caption as they were; a failed open leaves the start fields
  // too, a save shows the start-field rule in them once it has written the
  // layers, even when a later step fails.
  void newLevel();
  std::string openLevel(const std::optional<std::filesystem::path>& chosen);
  std::string saveLevel(const std::optional<std::filesystem::path>& chosen);

  // Takes over a level that was read: both layers, and the start values as
  // decimal texts in the start fields. Does not repaint.
  void setLevel(const LevelData& level);

  // Undo and redo: the state to give back, and giving it back (repaints).
  LevelState levelState() const;
  void restoreLevelState(const LevelState& state);

  // What the window shows and reads.
  const MapLayer& kinds() const { return kindLayer_; }
  const MapLayer& rotations() const { return rotationLayer_; }
  Cell mapCursor() const { return {mapCursorX_, mapCursorY_}; }
  Cell paletteCursor() const { return {paletteCursorX_, paletteCursorY_}; }
  // The palette cursor's kind, (row - 1) * 6 + column.
  int paletteKind() const { return (paletteCursorY_ - 1) * kPaletteColumns + paletteCursorX_; }
  int rotation() const { return currentRotation_; }
  Cell selection1() const { return {selection1X_, selection1Y_}; }
  Cell selection2() const { return {selection2X_, selection2Y_}; }
  EditMode mode() const { return editMode_; }
  ShiftMode shiftMode() const { return shiftMode_; }
  bool shiftHeld() const { return shiftKeyDown_; }
  std::uint32_t markColour() const { return markColour_; }
  const std::string& label(Label which) const { return labelText_[static_cast<int>(which)]; }
  const StartFields& startFields() const { return startFields_; }
  void setStartField(std::size_t index, std::string text) { startFields_[index] = std::move(text); }
  void setStartFields(StartFields fields) { startFields_ = std::move(fields); }
  const std::string& fileName() const { return currentFileName_; }
  // Gives the level its file name back (undo, the last session): the caption
  // follows.
  void setFileName(std::string name);
  const std::string& caption() const { return caption_; }
  const Bitmap& mapPicture() const { return mapPicture_; }
  const Bitmap& palettePicture() const { return palettePicture_; }
  int paletteHeight() const { return paletteHeight_; }

 private:
  // The tests' way to put the state where a case needs it without a command.
  friend class EditorCoreTestAccess;

  void drawCell(Target target, int x, int y, int kind, int rotation);
  void drawMapCell(int x, int y);
  void redrawPalette(int rotation);
  void placeMapMark();
  void removeMapMark();
  void placePaletteMark();
  void removePaletteMark();
  void setCaption();
  void setRotationLabels();
  void setModeLabels(const char* separator = ": ");
  void setShiftModeLabels();
  void setCursorLabels();
  void chooseRotation(int rotation);
  std::string& labelText(Label which) { return labelText_[static_cast<int>(which)]; }

  MapLayer kindLayer_{};
  MapLayer rotationLayer_{};
  int mapCursorX_ = 1;
  int mapCursorY_ = 1;
  int paletteCursorX_ = 1;
  int paletteCursorY_ = 1;
  int currentRotation_ = 1;
  int selection1X_ = 1;
  int selection1Y_ = 1;
  int selection2X_ = kMapCells;
  int selection2Y_ = kMapCells;
  EditMode editMode_ = EditMode::Cursor;
  ShiftMode shiftMode_ = ShiftMode::DestroyGround;
  bool shiftKeyDown_ = false;
  std::array<std::uint8_t, kMapCells + 1> scratchRow_{};  // indexed 1..64
  std::uint32_t markColour_ = 0;
  TileTable tileTable_{};
  std::string currentFileName_ = kDefaultFileName;
  std::array<std::string, kLabelCount> labelText_;
  StartFields startFields_ = {"1", "1", "0"};
  std::string caption_;
  Bitmap mapPicture_;        // 320 x 320
  Bitmap palettePicture_;    // 30 x 100
  int paletteHeight_ = 100;  // the palette control's height: 25 after start-up
  bool started_ = false;
};

}  // namespace qv::editor
