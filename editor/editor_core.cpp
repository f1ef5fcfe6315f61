// The editor's core: its state and every command on it in the editor's own
// terms (cursors, placing and filling tiles, rotations, the selection and its
// shifts, the start fields, new, open and save), and the single-pixel
// painting of its two pictures, the map view and the palette, from the tile
// table taken out of the sheet at start-up.
#include "editor/editor_core.h"

#include <algorithm>
#include <cstdlib>

#include "rules/ground.h"

namespace qv::editor {

namespace {

using rules::kSheetHeight;
using rules::kSheetWidth;
constexpr int kBandHeight = rules::kSheetBandHeight;
constexpr std::array<const char*, 5> kRotationNames = {"", "0°", "90°", "180°", "270°"};

// A pixel position inside a control to the cell under it: divided by the
// tile size, truncated toward zero, plus 1.
int cellOf(int pixel) {
  return pixel / kTilePixels + 1;
}

int clampCell(int value, int last) {
  return std::clamp(value, 1, last);
}

void fill(MapLayer& layer, std::uint8_t value) {
  for (int x = 1; x <= kMapCells; ++x) {
    for (int y = 1; y <= kMapCells; ++y) layer[x][y] = value;
  }
}

Label rotationLabel(int rotation) {
  return static_cast<Label>(static_cast<int>(Label::Rotation1) + rotation - 1);
}

}  // namespace

Cell mapCellAt(int x, int y) {
  return {clampCell(cellOf(x), kMapCells), clampCell(cellOf(y), kMapCells)};
}

Ground groundOf(int kind) {
  const auto k = static_cast<std::int16_t>(kind);
  if (rules::isWallKind(k)) return Ground::Wall;
  const rules::GroundClass ground = rules::groundClass(k);
  if (ground == rules::kRough) return Ground::Rough;
  if (ground == rules::kWater) return Ground::Water;
  if (ground == rules::kLoose) return Ground::Loose;
  return Ground::Road;
}

std::string tileLegend(int kind) {
  static constexpr const char* kGroundTexts[] = {
      "Straße",
      "loser Boden – bremst wenig, verschmutzt langsam",
      "rauer Boden – bremst stark, verschmutzt schnell",
      "Wasser – bremst, wäscht den Schmutz ab",
      "Wand – hält das Auto auf",
  };
  return "Kachel " + std::to_string(kind) + ": " + kGroundTexts[static_cast<int>(groundOf(kind))];
}

std::vector<Cell> cellsBetween(Cell from, Cell to) {
  std::vector<Cell> cells;
  const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  int error = dx - dy;
  Cell at = from;
  while (!(at == to)) {
    const int twice = 2 * error;
    if (twice > -dy) error -= dy, at.x += sx;
    if (twice < dx) error += dx, at.y += sy;
    cells.push_back(at);
  }
  return cells;
}

EditorCore::EditorCore()
    : mapPicture_(kMapPixels, kMapPixels), palettePicture_(kSheetWidth, kSheetHeight) {
  // The map holds a fresh level from the start, so that even a window whose
  // tile sheet failed to load saves a level the game can read.
  fill(kindLayer_, 1);
  fill(rotationLayer_, 1);
  labelText_ = {"Cursor X: 1",
                "Cursor Y: 1",
                "Current X: -",
                "Current Y: -",
                "Hoch",
                "Runter",
                "Links",
                "Rechts",
                "Zeichne",
                "Player X:",
                "Player Y:",
                "Player R:",
                "> 0°",
                "90°",
                "180°",
                "270°",
                "> Cursor-Modus",
                "Auswahl1: 1 - 1",
                "Auswahl2: 64 - 64",
                "> Untergrund vernichten",
                "Untergrund verschieben"};
  setCaption();
}

std::string EditorCore::start(const Bitmap& sheet) {
  if (sheet.width < kSheetWidth || sheet.height < kSheetHeight ||
      sheet.pixels.size() != static_cast<std::size_t>(sheet.width) * sheet.height) {
    return kSheetNotValid;
  }
  // The palette picture is the sheet itself; of a larger one only the
  // top-left 30 x 100 pixels are taken.
  for (int y = 0; y < kSheetHeight; ++y) {
    for (int x = 0; x < kSheetWidth; ++x) palettePicture_.set(x, y, sheet.at(x, y));
  }
  shiftMode_ = ShiftMode::DestroyGround;
  editMode_ = EditMode::Cursor;
  selection1X_ = selection1Y_ = 1;
  selection2X_ = selection2Y_ = kMapCells;
  currentRotation_ = 1;
  for (int r = 1; r <= rules::kRotations; ++r) {
    for (int w = 1; w <= kPaletteRows; ++w) {
      for (int c = 1; c <= kPaletteColumns; ++c) {
        for (int px = 1; px <= kTilePixels; ++px) {
          for (int py = 1; py <= kTilePixels; ++py) {
            tileTable_[r][(w - 1) * kPaletteColumns + c][px][py] =
                palettePicture_.at(kTilePixels * (c - 1) + px - 1,
                                   kBandHeight * (r - 1) + kTilePixels * (w - 1) + py - 1);
          }
        }
      }
    }
  }
  paletteHeight_ = kBandHeight;
  fill(kindLayer_, 1);
  fill(rotationLayer_, 1);
  mapCursorX_ = mapCursorY_ = 1;
  paletteCursorX_ = paletteCursorY_ = 1;
  started_ = true;
  placePaletteMark();
  shiftKeyDown_ = false;
  currentFileName_ = kDefaultFileName;
  drawMap();
  return "";
}

void EditorCore::drawCell(Target target, int x, int y, int kind, int rotation) {
  Bitmap& picture = target == Target::Map ? mapPicture_ : palettePicture_;
  const bool known = rules::isTileKind(kind) && rules::isRotation(rotation);
  for (int px = 1; px <= kTilePixels; ++px) {
    for (int py = 1; py <= kTilePixels; ++py) {
      // No tile exists for such a cell: a checker shows it plainly.
      const std::uint32_t colour = known           ? tileTable_[rotation][kind][px][py]
                                   : (px + py) % 2 ? kUnknownTileDark
                                                   : kUnknownTileColour;
      picture.set(kTilePixels * (x - 1) + px - 1, kTilePixels * (y - 1) + py - 1, colour);
    }
  }
}

void EditorCore::drawMapCell(int x, int y) {
  drawCell(Target::Map, x, y, kindLayer_[x][y], rotationLayer_[x][y]);
}

void EditorCore::drawMap() {
  if (!started_) return;
  for (int x = 1; x <= kMapCells; ++x) {
    for (int y = 1; y <= kMapCells; ++y) drawMapCell(x, y);
  }
  placeMapMark();
  setCaption();
}

void EditorCore::redrawPalette(int rotation) {
  if (!started_) return;
  for (int c = 1; c <= kPaletteColumns; ++c) {
    for (int w = 1; w <= kPaletteRows; ++w)
      drawCell(Target::Palette, c, w, (w - 1) * kPaletteColumns + c, rotation);
  }
}

void EditorCore::placeMapMark() {
  mapPicture_.set(kTilePixels * (mapCursorX_ - 1) + 1, kTilePixels * (mapCursorY_ - 1) + 1,
                  kMarkColour);
}

void EditorCore::removeMapMark() {
  drawMapCell(mapCursorX_, mapCursorY_);
}

void EditorCore::placePaletteMark() {
  const int x = kTilePixels * (paletteCursorX_ - 1) + 1;
  const int y = kTilePixels * (paletteCursorY_ - 1) + 1;
  markColour_ = palettePicture_.at(x, y);
  palettePicture_.set(x, y, kMarkColour);
}

void EditorCore::removePaletteMark() {
  palettePicture_.set(kTilePixels * (paletteCursorX_ - 1) + 1,
                      kTilePixels * (paletteCursorY_ - 1) + 1, markColour_);
}

void EditorCore::setFileName(std::string name) {
  currentFileName_ = std::move(name);
  setCaption();
}

void EditorCore::setCaption() {
  caption_ = std::string(kCaptionPrefix.data()) + currentFileName_;
}

void EditorCore::setCursorLabels() {
  labelText(Label::CursorX) = "Cursor X: " + std::to_string(mapCursorX_);
  labelText(Label::CursorY) = "Cursor Y: " + std::to_string(mapCursorY_);
}

void EditorCore::setRotationLabels() {
  for (int r = 1; r <= 4; ++r) {
    labelText(rotationLabel(r)) =
        std::string(r == currentRotation_ ? "> " : "") + kRotationNames[r];
  }
}

void EditorCore::setModeLabels(const char* separator) {
  labelText(Label::CursorMode) = editMode_ == EditMode::Cursor ? "> Cursor-Modus" : "Cursor-Modus";
  labelText(Label::Corner1) = std::string(editMode_ == EditMode::Corner1 ? "> " : "") + "Auswahl1" +
                              separator + std::to_string(selection1X_) + " - " +
                              std::to_string(selection1Y_);
  labelText(Label::Corner2) = std::string(editMode_ == EditMode::Corner2 ? "> " : "") + "Auswahl2" +
                              separator + std::to_string(selection2X_) + " - " +
                              std::to_string(selection2Y_);
}

void EditorCore::setShiftModeLabels() {
  const bool destroy = shiftMode_ == ShiftMode::DestroyGround;
  labelText(Label::DestroyGround) = destroy ? "> Untergrund vernichten" : "Untergrund vernichten";
  labelText(Label::MoveGround) = destroy ? "Untergrund verschieben" : "> Untergrund verschieben";
}

void EditorCore::clickMap(int x, int y) {
  if (!started_) return;
  // The control only reports presses inside the view; a position outside it
  // is kept to the map's edge all the same.
  const auto [cellX, cellY] = mapCellAt(x, y);
  // The tests run in this order, each on the mode as it is then, so a click
  // that sets a corner does not also move the map cursor.
  if (editMode_ == EditMode::Cursor) {
    removeMapMark();
    mapCursorX_ = cellX;
    mapCursorY_ = cellY;
    setCursorLabels();
    placeMapMark();
  }
  if (editMode_ == EditMode::Corner1 && cellX < selection2X_ && cellY < selection2Y_) {
    selection1X_ = cellX;
    selection1Y_ = cellY;
    editMode_ = EditMode::Cursor;
    setModeLabels();
  }
  if (editMode_ == EditMode::Corner2 && cellX > selection1X_ && cellY > selection1Y_) {
    selection2X_ = cellX;
    selection2Y_ = cellY;
    editMode_ = EditMode::Cursor;
    setModeLabels();
  }
}

void EditorCore::hoverMap(int x, int y) {
  // Not clamped: a drag beyond the view shows 0, negative or > 64.
  labelText(Label::CurrentX) = "Current X: " + std::to_string(cellOf(x));
  labelText(Label::CurrentY) = "Current Y: " + std::to_string(cellOf(y));
}

void EditorCore::clickPalette(MouseButton button, int x, int y) {
  if (!started_ || button == MouseButton::Middle) return;
  // A position outside the 6 x 5 palette cells is kept to its edge, so the
  // cursor always names one of the 30 kinds.
  choosePaletteCell(cellOf(x), cellOf(y));
  button == MouseButton::Left ? placeTile() : fillSelection();
}

void EditorCore::choosePaletteCell(int column, int row) {
  if (!started_) return;
  removePaletteMark();
  paletteCursorX_ = clampCell(column, kPaletteColumns);
  paletteCursorY_ = clampCell(row, kPaletteRows);
  placePaletteMark();
}

void EditorCore::placeTile() {
  if (!started_) return;
  paintCell(mapCursor());
}

void EditorCore::paintCell(Cell cell) {
  if (!started_ || cell.x < 1 || cell.y < 1 || cell.x > kMapCells || cell.y > kMapCells) return;
  kindLayer_[cell.x][cell.y] = static_cast<std::uint8_t>(paletteKind());
  rotationLayer_[cell.x][cell.y] = static_cast<std::uint8_t>(currentRotation_);
  drawMapCell(cell.x, cell.y);
  placeMapMark();
}

void EditorCore::selectCells(Cell from, Cell to) {
  if (!started_) return;
  selection1X_ = clampCell(std::min(from.x, to.x), kMapCells);
  selection1Y_ = clampCell(std::min(from.y, to.y), kMapCells);
  selection2X_ = clampCell(std::max(from.x, to.x), kMapCells);
  selection2Y_ = clampCell(std::max(from.y, to.y), kMapCells);
  setModeLabels();
}

Clip EditorCore::copySelection() const {
  Clip clip;
  if (!started_) return clip;
  clip.width = selection2X_ - selection1X_ + 1;
  clip.height = selection2Y_ - selection1Y_ + 1;
  for (int cx = selection1X_; cx <= selection2X_; ++cx) {
    for (int cy = selection1Y_; cy <= selection2Y_; ++cy) {
      clip.kinds.push_back(kindLayer_[cx][cy]);
      clip.rotations.push_back(rotationLayer_[cx][cy]);
    }
  }
  return clip;
}

void EditorCore::stamp(const Clip& clip) {
  if (!started_ || clip.kinds.size() != static_cast<std::size_t>(clip.width) * clip.height ||
      clip.rotations.size() != clip.kinds.size()) {
    return;
  }
  const int lastX = std::min(kMapCells, mapCursorX_ + clip.width - 1);
  const int lastY = std::min(kMapCells, mapCursorY_ + clip.height - 1);
  for (int cx = mapCursorX_; cx <= lastX; ++cx) {
    for (int cy = mapCursorY_; cy <= lastY; ++cy) {
      const std::size_t at =
          static_cast<std::size_t>(cx - mapCursorX_) * clip.height + (cy - mapCursorY_);
      kindLayer_[cx][cy] = clip.kinds[at];
      rotationLayer_[cx][cy] = clip.rotations[at];
      drawMapCell(cx, cy);
    }
  }
  placeMapMark();
}

void EditorCore::pickCell(Cell cell) {
  if (!started_ || cell.x < 1 || cell.y < 1 || cell.x > kMapCells || cell.y > kMapCells) return;
  const int kind = kindLayer_[cell.x][cell.y];
  if (kind >= 1 && kind <= kPaletteColumns * kPaletteRows) {
    choosePaletteCell((kind - 1) % kPaletteColumns + 1, (kind - 1) / kPaletteColumns + 1);
  }
  chooseRotation(rotationLayer_[cell.x][cell.y]);
}

void EditorCore::chooseRotation(int rotation) {
  if (rotation < 1 || rotation > 4 || rotation == currentRotation_) return;
  removePaletteMark();
  currentRotation_ = rotation;
  setRotationLabels();
  redrawPalette(rotation);
  placePaletteMark();
}

void EditorCore::fillSelection() {
  if (!started_) return;
  // Works in every mode and leaves the map cursor where it is.
  for (int cx = selection1X_; cx <= selection2X_; ++cx) {
    for (int cy = selection1Y_; cy <= selection2Y_; ++cy) {
      kindLayer_[cx][cy] = static_cast<std::uint8_t>(paletteKind());
      rotationLayer_[cx][cy] = static_cast<std::uint8_t>(currentRotation_);
      drawMapCell(cx, cy);
    }
  }
  placeMapMark();
}

void EditorCore::moveCursor(Direction direction) {
  constexpr int kArrows[] = {key::kUp, key::kDown, key::kLeft, key::kRight};
  keyDown(kArrows[static_cast<int>(direction)]);
}

void EditorCore::keyDown(int keyCode) {
  if (!started_) return;
  removeMapMark();
  removePaletteMark();
  if (keyCode == key::kShift) shiftKeyDown_ = true;
  int& column = shiftKeyDown_ ? paletteCursorX_ : mapCursorX_;
  int& row = shiftKeyDown_ ? paletteCursorY_ : mapCursorY_;
  switch (keyCode) {
    case key::kUp:
      --row;
      break;
    case key::kLeft:
      --column;
      break;
    case key::kRight:
      ++column;
      break;
    case key::kDown:
      ++row;
      break;
    default:
      break;
  }
  // The move is kept inside the ranges before anything else looks at it.
  mapCursorX_ = clampCell(mapCursorX_, kMapCells);
  mapCursorY_ = clampCell(mapCursorY_, kMapCells);
  paletteCursorX_ = clampCell(paletteCursorX_, kPaletteColumns);
  paletteCursorY_ = clampCell(paletteCursorY_, kPaletteRows);
  if (keyCode == key::kEnter) {
    kindLayer_[mapCursorX_][mapCursorY_] = static_cast<std::uint8_t>(paletteKind());
    rotationLayer_[mapCursorX_][mapCursorY_] = static_cast<std::uint8_t>(currentRotation_);
  }
  if (keyCode >= key::kDigit1 && keyCode <= key::kDigit4) {
    currentRotation_ = keyCode - key::kDigit1 + 1;
    setRotationLabels();
    rotationLayer_[mapCursorX_][mapCursorY_] = static_cast<std::uint8_t>(currentRotation_);
    redrawPalette(currentRotation_);
  }
  setCursorLabels();
  drawMapCell(mapCursorX_, mapCursorY_);
  placePaletteMark();
  placeMapMark();
}

void EditorCore::keyUp(int keyCode) {
  if (keyCode == key::kShift) shiftKeyDown_ = false;
}

void EditorCore::setRotation(int rotation) {
  if (!started_ || rotation < 1 || rotation > 4) return;
  removePaletteMark();
  currentRotation_ = rotation;
  setRotationLabels();
  rotationLayer_[mapCursorX_][mapCursorY_] = static_cast<std::uint8_t>(currentRotation_);
  redrawPalette(rotation);
  drawMapCell(mapCursorX_, mapCursorY_);
  placePaletteMark();
  placeMapMark();
}

void EditorCore::setMode(EditMode mode) {
  editMode_ = mode;
  setModeLabels();
}

void EditorCore::setShiftMode(ShiftMode mode) {
  shiftMode_ = mode;
  setShiftModeLabels();
}

// Cells are copied starting at the edge that leads the move, so none is read
// after it was overwritten. In move-ground mode the row or column in front is
// carried across to the one the selection leaves; in destroy-ground mode it
// is lost and the last one stands twice.
void EditorCore::shiftSelection(Direction direction) {
  // Along Y for up and down (the selection's columns take part), along X for
  // left and right (its rows take part); a step of -1 or +1.
  const bool vertical = direction == Direction::Up || direction == Direction::Down;
  const int step = direction == Direction::Up || direction == Direction::Left ? -1 : +1;
  int& low = vertical ? selection1Y_ : selection1X_;
  int& high = vertical ? selection2Y_ : selection2X_;
  const int acrossLow = vertical ? selection1X_ : selection1Y_;
  const int acrossHigh = vertical ? selection2X_ : selection2Y_;
  if (step < 0 ? low <= 1 : high >= kMapCells) return;
  const int front = step < 0 ? low - 1 : high + 1;
  const int leaving = step < 0 ? high : low;
  const bool carry = shiftMode_ == ShiftMode::MoveGround;
  for (MapLayer* layer : {&kindLayer_, &rotationLayer_}) {
    auto cell = [&](int across, int along) -> std::uint8_t& {
      return vertical ? (*layer)[across][along] : (*layer)[along][across];
    };
    if (carry) {
      for (int a = acrossLow; a <= acrossHigh; ++a) scratchRow_[a] = cell(a, front);
    }
    const int first = step < 0 ? low : high;
    const int last = step < 0 ? high : low;
    for (int along = first;; along -= step) {
      for (int a = acrossLow; a <= acrossHigh; ++a) cell(a, along + step) = cell(a, along);
      if (along == last) break;
    }
    if (carry) {
      for (int a = acrossLow; a <= acrossHigh; ++a) cell(a, leaving) = scratchRow_[a];
    }
  }
  low += step;
  high += step;
}

void EditorCore::newLevel() {
  if (!started_) return;
  fill(kindLayer_, 1);  // rotations stay as they were
  mapCursorX_ = mapCursorY_ = 1;
  paletteCursorX_ = paletteCursorY_ = 1;
  currentRotation_ = 1;
  shiftMode_ = ShiftMode::DestroyGround;
  redrawPalette(1);
  placePaletteMark();
  editMode_ = EditMode::Cursor;
  selection1X_ = selection1Y_ = 1;
  selection2X_ = selection2Y_ = kMapCells;
  setRotationLabels();
  setModeLabels(" : ");  // this command's selection labels carry a blank before the colon
  setShiftModeLabels();
  setCursorLabels();
  currentFileName_ = kDefaultFileName;
  setCaption();
  shiftKeyDown_ = false;
  drawMap();
}

void EditorCore::setLevel(const LevelData& level) {
  kindLayer_ = level.kind;
  rotationLayer_ = level.rotation;
  for (std::size_t i = 0; i < startFields_.size(); ++i)
    startFields_[i] = std::to_string(level.start[i]);
}

std::string EditorCore::openLevel(const std::optional<std::filesystem::path>& chosen) {
  if (chosen) {
    // Read into a scratch copy and take it over only when the whole read
    // succeeded: a failed open leaves the map, the start fields and the file
    // name as they were.
    LevelData level;
    if (std::string error = readLevelFile(*chosen, level); !error.empty()) return error;
    setLevel(level);
    currentFileName_ = chosen->string();
  }
  setCaption();
  drawMap();
  return "";
}

std::string EditorCore::saveLevel(const std::optional<std::filesystem::path>& chosen) {
  if (chosen) {
    // The start-field rule shows in the fields once the layers are written,
    // even when a later step fails; the file name and caption change only
    // once the level is saved.
    if (std::string error = writeLevelFile(*chosen, kindLayer_, rotationLayer_, startFields_);
        !error.empty()) {
      return error;
    }
    currentFileName_ = chosen->string();
  }
  setCaption();
  return "";
}

LevelState EditorCore::levelState() const {
  return {kindLayer_, rotationLayer_, startFields_, selection1(), selection2()};
}

void EditorCore::restoreLevelState(const LevelState& state) {
  kindLayer_ = state.kind;
  rotationLayer_ = state.rotation;
  startFields_ = state.fields;
  selection1X_ = state.selection1.x, selection1Y_ = state.selection1.y;
  selection2X_ = state.selection2.x, selection2Y_ = state.selection2.y;
  drawMap();
}

}  // namespace qv::editor
