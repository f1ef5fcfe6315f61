#include "editor/editor_core.h"

#include <algorithm>

namespace qv::editor {

namespace {

constexpr int kCells = 64;
constexpr int kTile = 5;
constexpr int kSheetWidth = 30;
constexpr int kSheetHeight = 100;
constexpr int kBandHeight = 25;
constexpr std::array<const char*, 5> kRotationNames = {"", "0°", "90°", "180°", "270°"};

// A pixel position inside a control to the cell under it: divided by the
// tile size, truncated toward zero, plus 1.
int cellOf(int pixel) {
  return pixel / kTile + 1;
}

std::uint8_t clampCell(int value, int last) {
  return static_cast<std::uint8_t>(std::clamp(value, 1, last));
}

void fill(MapLayer& layer, std::uint8_t value) {
  for (int x = 1; x <= kCells; ++x) {
    for (int y = 1; y <= kCells; ++y) layer[x][y] = value;
  }
}

}  // namespace

EditorCore::EditorCore() : Image1(320, 320), Image2(kSheetWidth, kSheetHeight) {
  // The map holds a fresh level from the start, so that even a window whose
  // tile sheet failed to load saves a level the game can read.
  fill(kindLayer, 1);
  fill(rotationLayer, 1);
  labelText = {"",
               "Cursor X: 1",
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

std::string EditorCore::FormCreate(const Bitmap& sheet) {
  if (sheet.width < kSheetWidth || sheet.height < kSheetHeight ||
      sheet.pixels.size() != static_cast<std::size_t>(sheet.width) * sheet.height) {
    return kSheetNotValid;
  }
  // The palette picture is the sheet itself; of a larger one only the
  // top-left 30 x 100 pixels are taken.
  for (int y = 0; y < kSheetHeight; ++y) {
    for (int x = 0; x < kSheetWidth; ++x) Image2.set(x, y, sheet.at(x, y));
  }
  shiftMode = 1;
  editMode = 1;
  selection1X = selection1Y = 1;
  selection2X = selection2Y = kCells;
  currentRotation = 1;
  for (int r = 1; r <= 4; ++r) {
    for (int w = 1; w <= 5; ++w) {
      for (int c = 1; c <= 6; ++c) {
        for (int px = 1; px <= kTile; ++px) {
          for (int py = 1; py <= kTile; ++py) {
            tileTable[r][(w - 1) * 6 + c][px][py] = Image2.at(
                kTile * (c - 1) + px - 1, kBandHeight * (r - 1) + kTile * (w - 1) + py - 1);
          }
        }
      }
    }
  }
  image2Height = kBandHeight;
  fill(kindLayer, 1);
  fill(rotationLayer, 1);
  mapCursorX = mapCursorY = 1;
  paletteCursorX = paletteCursorY = 1;
  started_ = true;
  placePaletteMark();
  shiftKeyDown = false;
  currentFileName = kDefaultFileName;
  RedrawMap();
  return "";
}

void EditorCore::DrawCell(Target target, int x, int y, int kind, int rotation) {
  Bitmap& picture = target == Target::Map ? Image1 : Image2;
  const bool known = kind >= 1 && kind <= 30 && rotation >= 1 && rotation <= 4;
  for (int px = 1; px <= kTile; ++px) {
    for (int py = 1; py <= kTile; ++py) {
      // No tile exists for such a cell: a checker shows it plainly.
      const std::uint32_t colour = known           ? tileTable[rotation][kind][px][py]
                                   : (px + py) % 2 ? kUnknownTileDark
                                                   : kUnknownTileColour;
      picture.set(kTile * (x - 1) + px - 1, kTile * (y - 1) + py - 1, colour);
    }
  }
}

void EditorCore::RedrawMap() {
  if (!started_) return;
  for (int x = 1; x <= kCells; ++x) {
    for (int y = 1; y <= kCells; ++y)
      DrawCell(Target::Map, x, y, kindLayer[x][y], rotationLayer[x][y]);
  }
  placeMapMark();
  setCaption();
}

void EditorCore::RedrawPalette(int rotation) {
  if (!started_) return;
  for (int c = 1; c <= 6; ++c) {
    for (int w = 1; w <= 5; ++w) DrawCell(Target::Palette, c, w, (w - 1) * 6 + c, rotation);
  }
}

void EditorCore::placeMapMark() {
  Image1.set(kTile * (mapCursorX - 1) + 1, kTile * (mapCursorY - 1) + 1, kMarkColour);
}

void EditorCore::removeMapMark() {
  DrawCell(Target::Map, mapCursorX, mapCursorY, kindLayer[mapCursorX][mapCursorY],
           rotationLayer[mapCursorX][mapCursorY]);
}

void EditorCore::placePaletteMark() {
  const int x = kTile * (paletteCursorX - 1) + 1;
  const int y = kTile * (paletteCursorY - 1) + 1;
  markColour = Image2.at(x, y);
  Image2.set(x, y, kMarkColour);
}

void EditorCore::removePaletteMark() {
  Image2.set(kTile * (paletteCursorX - 1) + 1, kTile * (paletteCursorY - 1) + 1, markColour);
}

void EditorCore::setCaption() {
  caption = std::string(kCaptionPrefix) + currentFileName;
}

void EditorCore::setCursorLabels() {
  labelText[1] = "Cursor X: " + std::to_string(mapCursorX);
  labelText[2] = "Cursor Y: " + std::to_string(mapCursorY);
}

void EditorCore::setRotationLabels() {
  for (int r = 1; r <= 4; ++r) {
    labelText[12 + r] = std::string(r == currentRotation ? "> " : "") + kRotationNames[r];
  }
}

void EditorCore::setModeLabels(const char* separator) {
  labelText[17] = editMode == 1 ? "> Cursor-Modus" : "Cursor-Modus";
  labelText[18] = std::string(editMode == 2 ? "> " : "") + "Auswahl1" + separator +
                  std::to_string(selection1X) + " - " + std::to_string(selection1Y);
  labelText[19] = std::string(editMode == 3 ? "> " : "") + "Auswahl2" + separator +
                  std::to_string(selection2X) + " - " + std::to_string(selection2Y);
}

void EditorCore::Image1MouseDown(MouseButton /*button*/, int x, int y) {
  if (!started_) return;
  // The control only reports presses inside the view; a position outside it
  // is kept to the map's edge all the same.
  const std::uint8_t cellX = clampCell(cellOf(x), kCells);
  const std::uint8_t cellY = clampCell(cellOf(y), kCells);
  if (editMode == 1) {
    removeMapMark();
    mapCursorX = cellX;
    mapCursorY = cellY;
    setCursorLabels();
    placeMapMark();
  }
  if (editMode == 2 && cellX < selection2X && cellY < selection2Y) {
    selection1X = cellX;
    selection1Y = cellY;
    editMode = 1;
    setModeLabels();
  }
  if (editMode == 3 && cellX > selection1X && cellY > selection1Y) {
    selection2X = cellX;
    selection2Y = cellY;
    editMode = 1;
    setModeLabels();
  }
}

void EditorCore::Image1MouseMove(int x, int y) {
  // Not clamped: a drag beyond the view shows 0, negative or > 64.
  labelText[3] = "Current X: " + std::to_string(cellOf(x));
  labelText[4] = "Current Y: " + std::to_string(cellOf(y));
}

void EditorCore::Image2MouseDown(MouseButton button, int x, int y) {
  if (!started_ || button == MouseButton::Middle) return;
  removePaletteMark();
  // A position outside the 6 x 5 palette cells is kept to its edge, so the
  // cursor always names one of the 30 kinds.
  paletteCursorX = clampCell(cellOf(x), 6);
  paletteCursorY = clampCell(cellOf(y), 5);
  const auto kind = static_cast<std::uint8_t>(paletteKind());
  if (button == MouseButton::Left) {
    kindLayer[mapCursorX][mapCursorY] = kind;
    rotationLayer[mapCursorX][mapCursorY] = currentRotation;
    DrawCell(Target::Map, mapCursorX, mapCursorY, kind, currentRotation);
  } else {
    for (int cx = selection1X; cx <= selection2X; ++cx) {
      for (int cy = selection1Y; cy <= selection2Y; ++cy) {
        kindLayer[cx][cy] = kind;
        rotationLayer[cx][cy] = currentRotation;
        DrawCell(Target::Map, cx, cy, kind, currentRotation);
      }
    }
  }
  placeMapMark();
  placePaletteMark();
}

void EditorCore::FormKeyDown(int keyCode) {
  if (!started_) return;
  removeMapMark();
  removePaletteMark();
  if (keyCode == key::kShift) shiftKeyDown = true;
  int mapX = mapCursorX, mapY = mapCursorY;
  int paletteX = paletteCursorX, paletteY = paletteCursorY;
  int& column = shiftKeyDown ? paletteX : mapX;
  int& row = shiftKeyDown ? paletteY : mapY;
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
  if (keyCode == key::kEnter) {
    kindLayer[mapCursorX][mapCursorY] = static_cast<std::uint8_t>(paletteKind());
    rotationLayer[mapCursorX][mapCursorY] = currentRotation;
  }
  if (keyCode >= key::kDigit1 && keyCode <= key::kDigit4) {
    currentRotation = static_cast<std::uint8_t>(keyCode - key::kDigit1 + 1);
    setRotationLabels();
    rotationLayer[mapCursorX][mapCursorY] = currentRotation;
    RedrawPalette(currentRotation);
  }
  mapCursorX = clampCell(mapX, kCells);
  mapCursorY = clampCell(mapY, kCells);
  paletteCursorX = clampCell(paletteX, 6);
  paletteCursorY = clampCell(paletteY, 5);
  setCursorLabels();
  DrawCell(Target::Map, mapCursorX, mapCursorY, kindLayer[mapCursorX][mapCursorY],
           rotationLayer[mapCursorX][mapCursorY]);
  placePaletteMark();
  placeMapMark();
}

void EditorCore::FormKeyUp(int keyCode) {
  if (keyCode == key::kShift) shiftKeyDown = false;
}

void EditorCore::chooseRotation(int rotation) {
  if (!started_) return;
  removePaletteMark();
  currentRotation = static_cast<std::uint8_t>(rotation);
  setRotationLabels();
  rotationLayer[mapCursorX][mapCursorY] = currentRotation;
  RedrawPalette(rotation);
  DrawCell(Target::Map, mapCursorX, mapCursorY, kindLayer[mapCursorX][mapCursorY], currentRotation);
  placePaletteMark();
  placeMapMark();
}

void EditorCore::Label17Click() {
  editMode = 1;
  setModeLabels();
}

void EditorCore::Label18Click() {
  editMode = 2;
  setModeLabels();
}

void EditorCore::Label19Click() {
  editMode = 3;
  setModeLabels();
}

void EditorCore::Label20Click() {
  shiftMode = 1;
  labelText[20] = "> Untergrund vernichten";
  labelText[21] = "Untergrund verschieben";
}

void EditorCore::Label21Click() {
  shiftMode = 2;
  labelText[20] = "Untergrund vernichten";
  labelText[21] = "> Untergrund verschieben";
}

// Moves the selection one cell up, down, left or right with the contents of
// both layers inside it. `vertical` moves along Y (the selection's columns
// take part), otherwise along X (its rows take part); `step` is -1 or +1.
// Cells are copied starting at the edge that leads the move, so none is read
// after it was overwritten. In move-ground mode the row or column in front is
// carried across to the one the selection leaves; in destroy-ground mode it
// is lost and the last one stands twice. Nothing is repainted.
void EditorCore::shiftSelection(bool vertical, int step) {
  std::uint8_t& low = vertical ? selection1Y : selection1X;
  std::uint8_t& high = vertical ? selection2Y : selection2X;
  const int acrossLow = vertical ? selection1X : selection1Y;
  const int acrossHigh = vertical ? selection2X : selection2Y;
  if (step < 0 ? low <= 1 : high >= kCells) return;
  const int front = step < 0 ? low - 1 : high + 1;
  const int leaving = step < 0 ? high : low;
  for (MapLayer* layer : {&kindLayer, &rotationLayer}) {
    auto cell = [&](int across, int along) -> std::uint8_t& {
      return vertical ? (*layer)[across][along] : (*layer)[along][across];
    };
    if (shiftMode == 2) {
      for (int a = acrossLow; a <= acrossHigh; ++a) scratchRow[a] = cell(a, front);
    }
    const int first = step < 0 ? low : high;
    const int last = step < 0 ? high : low;
    for (int along = first;; along -= step) {
      for (int a = acrossLow; a <= acrossHigh; ++a) cell(a, along + step) = cell(a, along);
      if (along == last) break;
    }
    if (shiftMode == 2) {
      for (int a = acrossLow; a <= acrossHigh; ++a) cell(a, leaving) = scratchRow[a];
    }
  }
  low = static_cast<std::uint8_t>(low + step);
  high = static_cast<std::uint8_t>(high + step);
}

void EditorCore::Label5Click() {
  shiftSelection(true, -1);
}
void EditorCore::Label6Click() {
  shiftSelection(true, +1);
}
void EditorCore::Label7Click() {
  shiftSelection(false, -1);
}
void EditorCore::Label8Click() {
  shiftSelection(false, +1);
}
void EditorCore::Label9Click() {
  RedrawMap();
}

void EditorCore::N1Click() {
  if (!started_) return;
  fill(kindLayer, 1);  // rotations stay as they were
  mapCursorX = mapCursorY = 1;
  paletteCursorX = paletteCursorY = 1;
  currentRotation = 1;
  shiftMode = 1;
  RedrawPalette(1);
  placePaletteMark();
  editMode = 1;
  selection1X = selection1Y = 1;
  selection2X = selection2Y = kCells;
  setRotationLabels();
  setModeLabels(" : ");  // this command's selection labels carry a blank before the colon
  Label20Click();
  setCursorLabels();
  currentFileName = kDefaultFileName;
  setCaption();
  shiftKeyDown = false;
  RedrawMap();
}

void EditorCore::takeOverLevel(const LevelData& level) {
  kindLayer = level.kind;
  rotationLayer = level.rotation;
  for (std::size_t i = 0; i < editText.size(); ++i) editText[i] = std::to_string(level.start[i]);
}

std::string EditorCore::Levelffnen1Click(const std::optional<std::filesystem::path>& chosen) {
  if (chosen) {
    // Read into a scratch copy and take it over only when the whole read
    // succeeded: a failed open leaves the map, the start fields and the file
    // name as they were.
    LevelData level;
    if (std::string error = readLevelFile(*chosen, level); !error.empty()) return error;
    takeOverLevel(level);
    currentFileName = chosen->string();
  }
  setCaption();
  RedrawMap();
  return "";
}

std::string EditorCore::N2Click(const std::optional<std::filesystem::path>& chosen) {
  if (chosen) {
    // The start-field rule shows in the fields once the layers are written,
    // even when a later step fails; the file name and caption change only
    // once the level is saved.
    if (std::string error = writeLevelFile(*chosen, kindLayer, rotationLayer, editText);
        !error.empty()) {
      return error;
    }
    currentFileName = chosen->string();
  }
  setCaption();
  return "";
}

}  // namespace qv::editor
