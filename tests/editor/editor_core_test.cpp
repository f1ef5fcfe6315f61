/*
 * Drives EditorCore through its public commands (clicks, keys, modes, shifts, file commands) and
 * compares its layers, labels and two pictures with values worked out here. The fixture starts a
 * core on a synthetic 30 x 100 sheet whose colours name their own tile pixel, so a wrong tile,
 * rotation or offset shows as a wrong colour. expectedMap and expectedPalette redraw the pictures
 * from the core's public state, and most cases end by comparing against them. EditorCoreTestAccess
 * writes the layers, labels and selection directly where a case needs a state that no command has
 * drawn or announced yet. EditorFileTest adds a temporary directory to the same fixture, and the
 * last test mixes random commands and checks the invariants after each step.
 */
#include "editor/editor_core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>

namespace qv::editor {

// Puts the state where a case needs it without going through a command.
class EditorCoreTestAccess {
 public:
  // Hands out the layer itself, so a test can write cells without any command running. The map
  // picture knows nothing of such a write: call drawMap() before comparing it with expectedMap().
  static MapLayer& kinds(EditorCore& core) { return core.kindLayer_; }
  static MapLayer& rotations(EditorCore& core) { return core.rotationLayer_; }
  // A reference to the stored text, so that a test can blank a label and later see whether a
  // command wrote it again.
  static std::string& label(EditorCore& core, Label which) { return core.labelText(which); }
  // Sets the four coordinates with no check of their order and without rewriting the corner
  // labels. The caller has to pass x1 <= x2 and y1 <= y2 inside 1..64.
  static void setSelection(EditorCore& core, int x1, int y1, int x2, int y2) {
    core.selection1X_ = x1, core.selection1Y_ = y1, core.selection2X_ = x2, core.selection2Y_ = y2;
  }
};

namespace {

using Access = EditorCoreTestAccess;

namespace fs = std::filesystem;

// Every pixel of the synthetic sheet tells which tile pixel it is, and none
// is pure red.
std::uint32_t sheetColour(int rotation, int kind, int px, int py) {
  // The fields don't overlap: py takes bits 4-6, px bits 8-10, kind bits 12-16 and rotation bits
  // 20-22. Rotation 2, kind 9, pixel (2, 2) gives 0x209220. The lowest four bits stay 0.
  return static_cast<std::uint32_t>(rotation << 20 | kind << 12 | px << 8 | py << 4);
}

// Draws the tiles into the top-left 30 x 100 pixels whatever the size asked for, so width and
// height must be at least that. A larger sheet keeps the filler 0x00123456 outside them; its last
// digit is 6, so it equals no tile colour and shows up if the editor copies from beyond the
// corner.
Bitmap makeSheet(int width = 30, int height = 100) {
  Bitmap sheet(width, height, 0x00123456);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 30; ++x) {
      // The row within the band gives the tile row, worth six kinds each. Pixel (12, 7) is tile
      // row 1 and column 2 counted from 0, so 1 * 6 + 2 + 1 = kind 9; y = 32 gives the same kind
      // in the band of rotation 2.
      const int kind = (y % 25) / 5 * 6 + x / 5 + 1;
      sheet.set(x, y, sheetColour(y / 25 + 1, kind, x % 5 + 1, y % 5 + 1));
    }
  }
  return sheet;
}

// The map as it must look when drawn from the layers, worked out from the
// sheet's layout rather than from the editor's tile table.
Bitmap expectedMap(const EditorCore& core) {
  // Layers are indexed [column][row] from 1 while pixels count from 0, hence x / 5 + 1. Pixel 319
  // belongs to cell 64 and is px 5 there.
  Bitmap map(320, 320);
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int kind = core.kinds()[x / 5 + 1][y / 5 + 1];
      const int rotation = core.rotations()[x / 5 + 1][y / 5 + 1];
      const int px = x % 5 + 1, py = y % 5 + 1;
      // Cells whose kind or rotation has no tile are expected as a checker: px + py even gives the
      // light colour, odd the dark one. The tile's first pixel (1, 1) is therefore light.
      const bool known = kind >= 1 && kind <= 30 && rotation >= 1 && rotation <= 4;
      map.set(x, y,
              known ? sheetColour(rotation, kind, px, py)
                    : ((px + py) % 2 ? kUnknownTileDark : kUnknownTileColour));
    }
  }
  // The mark goes in last, over whatever tile is there. It is the second pixel of the cursor's
  // cell in both directions: cell 1 has it at pixel 1, cell 64 at 5 * 63 + 1 = 316.
  map.set(5 * (core.mapCursor().x - 1) + 1, 5 * (core.mapCursor().y - 1) + 1, kMarkColour);
  return map;
}

// The palette picture must always show the current rotation's band on top
// with the mark on the palette cursor, and the sheet's pixels below.
Bitmap expectedPalette(const EditorCore& core) {
  // The untouched sheet is kept beside the copy because the top band gets overwritten: for
  // rotation 3, rows 0..24 come from sheet rows 50..74. Rows 25..99 stay as they are in the sheet.
  const Bitmap sheet = makeSheet();
  Bitmap palette = sheet;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 30; ++x) palette.set(x, y, sheet.at(x, y + 25 * (core.rotation() - 1)));
  }
  palette.set(5 * (core.paletteCursor().x - 1) + 1, 5 * (core.paletteCursor().y - 1) + 1,
              kMarkColour);
  return palette;
}

// Since no sheet colour is pure red, the count is the number of cursor marks in the picture: 0
// before start-up, 1 afterwards. A 2 would mean that an old mark was not painted over.
int redPixels(const Bitmap& picture) {
  return static_cast<int>(std::count(picture.pixels.begin(), picture.pixels.end(), kMarkColour));
}

// Gives each test its own started core. A fatal failure in SetUp keeps the test body from running,
// so the bodies may rely on the sheet being there. What clickMapCell does depends on the mode: it
// moves the cursor in Cursor mode and sets a corner in the two corner modes.
class EditorCoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(core.start(makeSheet()), ""); }
  // Aims at a pixel inside the cell, away from its borders: cell (64, 64) is clicked at (317,
  // 318).
  void clickMapCell(int x, int y) { core.clickMap(5 * (x - 1) + 2, 5 * (y - 1) + 3); }
  // Selects by clicks, so the editor's own corner rule applies. Corner 2 goes first and must lie
  // strictly right of and below the present corner 1, or the click is refused; from the start-up
  // corner (1, 1) that means x2 and y2 of at least 2. The accepted second click leaves the core in
  // Cursor mode. A failed ASSERT here ends this helper, not the test that called it.
  void setSelection(int x1, int y1, int x2, int y2) {
    core.setMode(EditMode::Corner2);
    clickMapCell(x2, y2);
    core.setMode(EditMode::Corner1);
    clickMapCell(x1, y1);
    ASSERT_EQ(core.selection1().x, x1);
    ASSERT_EQ(core.selection1().y, y1);
    ASSERT_EQ(core.selection2().x, x2);
    ASSERT_EQ(core.selection2().y, y2);
  }
  EditorCore core;
};

TEST(EditorCoreStart, BeforeStartUpAndWithABadSheet) {
  EditorCore core;
  EXPECT_EQ(core.caption(), "Quarvel 2002 - Editor 0.6a - noname.lvl");
  // Each size is one pixel short in one direction, which pins 30 x 100 as the smallest sheet
  // accepted. A refused sheet leaves the core not started.
  EXPECT_EQ(core.start(Bitmap(30, 99)), "Bitmap image is not valid");
  EXPECT_EQ(core.start(Bitmap(29, 100)), "Bitmap image is not valid");
  EXPECT_FALSE(core.started());
  // Nothing draws or moves without a tile sheet.
  core.keyDown(key::kRight);
  // With a sheet this click would put the palette cursor on column 3, row 3, and the key before it
  // would move the map cursor to column 2. Both cursors must still be at 1 below.
  core.clickPalette(MouseButton::Left, 12, 12);
  core.newLevel();
  EXPECT_EQ(core.mapCursor().x, 1);
  EXPECT_EQ(core.paletteCursor().x, 1);
  EXPECT_EQ(redPixels(core.mapPicture()), 0);
  EXPECT_EQ(redPixels(core.palettePicture()), 0);
}

TEST(EditorCoreStart, LargerSheetUsesItsTopLeftCorner) {
  EditorCore core;
  // Ten columns and thirty rows of filler surround the tiles. The pictures must come out as with
  // the exact sheet, so neither the size nor the filler may leak into them.
  ASSERT_EQ(core.start(makeSheet(40, 130)), "");
  EXPECT_EQ(core.palettePicture().width, 30);
  EXPECT_EQ(core.palettePicture().height, 100);
  EXPECT_EQ(core.palettePicture().pixels, expectedPalette(core).pixels);
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
}

TEST_F(EditorCoreTest, StartUpState) {
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.mapPicture().at(1, 1), kMarkColour);
  EXPECT_EQ(core.palettePicture().pixels, expectedPalette(core).pixels);
  EXPECT_EQ(core.palettePicture().at(1, 1), kMarkColour);
  // The mark hides a pixel, and markColour() is the colour beneath it: palette pixel (1, 1) is px
  // 2, py 2 of kind 1 in rotation 1.
  EXPECT_EQ(core.markColour(), sheetColour(1, 1, 2, 2));
  EXPECT_EQ(core.paletteHeight(), 25);
  EXPECT_EQ(core.startFields(), (StartFields{"1", "1", "0"}));
  EXPECT_EQ(core.caption(), "Quarvel 2002 - Editor 0.6a - noname.lvl");
  EXPECT_EQ(core.mode(), EditMode::Cursor);
  EXPECT_EQ(core.shiftMode(), ShiftMode::DestroyGround);
  EXPECT_EQ(core.rotation(), 1);
  // A leading "> " shows the active choice of a group: rotation, click mode, shift mode. The
  // corners start at opposite ends of the map, so the whole map is selected until a corner is set.
  const std::vector<std::pair<Label, std::string>> labels = {
      {Label::CursorX, "Cursor X: 1"},
      {Label::CursorY, "Cursor Y: 1"},
      {Label::CurrentX, "Current X: -"},
      {Label::Rotation1, "> 0°"},
      {Label::Rotation2, "90°"},
      {Label::CursorMode, "> Cursor-Modus"},
      {Label::Corner1, "Auswahl1: 1 - 1"},
      {Label::Corner2, "Auswahl2: 64 - 64"},
      {Label::DestroyGround, "> Untergrund vernichten"},
      {Label::MoveGround, "Untergrund verschieben"}};
  for (const auto& [n, text] : labels) EXPECT_EQ(core.label(n), text) << static_cast<int>(n);
}

TEST_F(EditorCoreTest, NewLevelKeepsRotationsAndResetsTheRest) {
  clickMapCell(3, 4);
  // The order matters: the cursor has to be on (3, 4) before setRotation, which turns the cursor's
  // cell, and before the left palette click, which places a tile there.
  core.setRotation(3);                          // rotation 3 turns (3, 4)
  core.clickPalette(MouseButton::Left, 12, 7);  // kind 9 at (3, 4)
  core.setShiftMode(ShiftMode::MoveGround);
  core.setMode(EditMode::Corner2);
  core.keyDown(key::kShift);
  // "abc" is no number, yet newLevel must hand all three fields back as typed. Only saving or
  // opening is expected to change them.
  core.setStartFields({"12", "abc", "7"});
  core.newLevel();
  EXPECT_EQ(core.kinds()[3][4], 1);
  EXPECT_EQ(core.rotations()[3][4], 3);
  EXPECT_EQ(core.rotations()[4][4], 1);
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.rotation(), 1);
  EXPECT_EQ(core.palettePicture().pixels, expectedPalette(core).pixels);  // rotation 1 band again
  EXPECT_EQ(core.paletteCursor().x, 1);
  EXPECT_EQ(core.mapCursor().x, 1);
  EXPECT_EQ(core.mapCursor().y, 1);
  EXPECT_EQ(core.mode(), EditMode::Cursor);
  EXPECT_EQ(core.shiftMode(), ShiftMode::DestroyGround);
  EXPECT_FALSE(core.shiftHeld());
  EXPECT_EQ(core.startFields(), (StartFields{"12", "abc", "7"}));
  EXPECT_EQ(core.caption(), "Quarvel 2002 - Editor 0.6a - noname.lvl");
  // The corner labels are expected with a blank before the colon here, unlike the ones at start-up
  // and after setMode, so the comparison is sensitive to which path wrote them.
  const std::vector<std::pair<Label, std::string>> labels = {
      {Label::CursorX, "Cursor X: 1"},
      {Label::CursorY, "Cursor Y: 1"},
      {Label::Rotation1, "> 0°"},
      {Label::Rotation3, "180°"},
      {Label::CursorMode, "> Cursor-Modus"},
      {Label::Corner1, "Auswahl1 : 1 - 1"},
      {Label::Corner2, "Auswahl2 : 64 - 64"},
      {Label::DestroyGround, "> Untergrund vernichten"},
      {Label::MoveGround, "Untergrund verschieben"}};
  for (const auto& [n, text] : labels) EXPECT_EQ(core.label(n), text) << static_cast<int>(n);
}

TEST_F(EditorCoreTest, CursorsStayInsideTheirRangesAndLabelsAreRewritten) {
  struct Case {
    bool shift;
    int startPixelX, startPixelY;  // a click that places the cursor first
    int keyCode;
    int x, y;
  };
  // A click pixel gives its cell as pixel / 5 + 1: (100, 100) is cell (21, 21), and Down makes it
  // (21, 22). On the palette (29, 24) is the last cell (6, 5), and (10, 10) is (3, 3), which Left
  // turns into (2, 3). The other rows press against an edge and must stay put.
  const Case cases[] = {
      {false, 0, 0, key::kUp, 1, 1},          {false, 0, 0, key::kLeft, 1, 1},
      {false, 319, 319, key::kRight, 64, 64}, {false, 319, 319, key::kDown, 64, 64},
      {false, 100, 100, key::kDown, 21, 22},  {true, 0, 0, key::kUp, 1, 1},
      {true, 0, 0, key::kLeft, 1, 1},         {true, 29, 24, key::kRight, 6, 5},
      {true, 29, 24, key::kDown, 6, 5},       {true, 10, 10, key::kLeft, 2, 3},
  };
  for (const Case& c : cases) {
    EditorCore& e = core;
    if (c.shift) {
      e.clickPalette(MouseButton::Left, c.startPixelX, c.startPixelY);
      e.keyDown(key::kShift);
    } else {
      e.clickMap(c.startPixelX, c.startPixelY);
    }
    // Blanking both labels first proves that the key rewrites them even when the cursor can't
    // move, and even when Shift sends the step to the palette cursor. They give the map cursor in
    // both cases.
    Access::label(e, Label::CursorX) = Access::label(e, Label::CursorY) = "";
    e.keyDown(c.keyCode);
    // The core is shared by all rows of the table, so Shift must be let go here or the next row's
    // arrow key would move the palette cursor instead.
    e.keyUp(key::kShift);
    EXPECT_EQ(c.shift ? e.paletteCursor().x : e.mapCursor().x, c.x) << c.keyCode;
    EXPECT_EQ(c.shift ? e.paletteCursor().y : e.mapCursor().y, c.y) << c.keyCode;
    EXPECT_EQ(e.label(Label::CursorX), "Cursor X: " + std::to_string(e.mapCursor().x));
    EXPECT_EQ(e.label(Label::CursorY), "Cursor Y: " + std::to_string(e.mapCursor().y));
    EXPECT_EQ(e.palettePicture().pixels, expectedPalette(e).pixels);
  }
}

TEST_F(EditorCoreTest, ClicksOutsideThePicturesStayInRange) {
  // Coordinates off a picture are pulled to the nearest cell, each axis by itself: x = -3 gives
  // column 1 while y = 200 gives row 5. The map does the same with its 64 cells.
  core.clickPalette(MouseButton::Left, -3, 200);
  EXPECT_EQ(core.paletteCursor().x, 1);
  EXPECT_EQ(core.paletteCursor().y, 5);
  core.clickPalette(MouseButton::Right, 100, -100);
  EXPECT_EQ(core.paletteCursor().x, 6);
  EXPECT_EQ(core.paletteCursor().y, 1);
  core.clickMap(-20, 400);
  EXPECT_EQ(core.mapCursor().x, 1);
  EXPECT_EQ(core.mapCursor().y, 64);
  EXPECT_EQ(core.palettePicture().pixels, expectedPalette(core).pixels);
}

TEST_F(EditorCoreTest, PositionDisplayIsNotClamped) {
  // The display is pixel / 5 + 1 with C++ division, which cuts toward zero. So -4 still gives 1,
  // -5 to -9 give 0, -10 gives -1, and 320, just past the picture, gives 65.
  const std::pair<int, std::string> cases[] = {{0, "1"},    {4, "1"},   {5, "2"},  {-1, "1"},
                                               {-4, "1"},   {-5, "0"},  {-9, "0"}, {-10, "-1"},
                                               {319, "64"}, {320, "65"}};
  for (const auto& [pixel, text] : cases) {
    core.hoverMap(pixel, 7);
    EXPECT_EQ(core.label(Label::CurrentX), "Current X: " + text);
    EXPECT_EQ(core.label(Label::CurrentY), "Current Y: 2");
  }
}

TEST_F(EditorCoreTest, CornerModesAcceptOnlyStrictCorners) {
  core.setMode(EditMode::Corner1);
  EXPECT_EQ(core.label(Label::CursorMode), "Cursor-Modus");
  EXPECT_EQ(core.label(Label::Corner1), "> Auswahl1: 1 - 1");
  // A refused click keeps the corner mode on, so the next click is another try. An accepted one
  // returns to Cursor mode.
  clickMapCell(64, 64);  // not above-left of corner 2
  EXPECT_EQ(core.mode(), EditMode::Corner1);
  EXPECT_EQ(core.selection1().x, 1);
  EXPECT_EQ(core.selection1().y, 1);
  clickMapCell(10, 20);
  EXPECT_EQ(core.mode(), EditMode::Cursor);
  EXPECT_EQ(core.selection1().x, 10);
  EXPECT_EQ(core.selection1().y, 20);
  EXPECT_EQ(core.mapCursor().x, 1);  // a corner click does not move the cursor
  EXPECT_EQ(core.label(Label::CursorMode), "> Cursor-Modus");
  EXPECT_EQ(core.label(Label::Corner1), "Auswahl1: 10 - 20");

  core.setMode(EditMode::Corner2);
  EXPECT_EQ(core.label(Label::Corner2), "> Auswahl2: 64 - 64");
  clickMapCell(30, 20);  // same row as corner 1
  EXPECT_EQ(core.mode(), EditMode::Corner2);
  // The nearest cell that is accepted: one column right of and one row below corner 1 at (10, 20).
  // Sharing a row or column is not enough.
  clickMapCell(11, 21);
  EXPECT_EQ(core.mode(), EditMode::Cursor);
  EXPECT_EQ(core.label(Label::Corner2), "Auswahl2: 11 - 21");
  EXPECT_EQ(core.mapCursor().x, 1);
  clickMapCell(5, 6);
  EXPECT_EQ(core.mapCursor().x, 5);
  EXPECT_EQ(core.mapCursor().y, 6);
  EXPECT_EQ(core.label(Label::CursorX), "Cursor X: 5");
}

// The cells get mixed kinds and rotations because on a uniform map a shift that wrongly ran would
// leave no trace. The start-up selection touches all four edges, so no direction has room in
// either shift mode.
TEST_F(EditorCoreTest, ShiftsDoNothingAtTheMapEdge) {
  std::mt19937 random(3);
  for (int x = 1; x <= 64; ++x) {
    for (int y = 1; y <= 64; ++y) {
      Access::kinds(core)[x][y] = static_cast<std::uint8_t>(random() % 30 + 1);
      Access::rotations(core)[x][y] = static_cast<std::uint8_t>(random() % 4 + 1);
    }
  }
  const MapLayer kinds = core.kinds(), rotations = core.rotations();
  for (int mode = 1; mode <= 2; ++mode) {
    mode == 1 ? core.setShiftMode(ShiftMode::DestroyGround)
              : core.setShiftMode(ShiftMode::MoveGround);
    core.shiftSelection(Direction::Up);
    core.shiftSelection(Direction::Down);
    core.shiftSelection(Direction::Left);
    core.shiftSelection(Direction::Right);
    EXPECT_EQ(core.kinds(), kinds);
    EXPECT_EQ(core.rotations(), rotations);
  }
  // This selection touches just the bottom and right edges, so Down and Right are the two
  // directions to try. MoveGround is still set from the loop above.
  setSelection(10, 10, 64, 64);
  core.shiftSelection(Direction::Down);   // "Runter"
  core.shiftSelection(Direction::Right);  // "Rechts"
  EXPECT_EQ(core.kinds(), kinds);
  EXPECT_EQ(core.selection1().x, 10);
  EXPECT_EQ(core.selection2().y, 64);
}

// Four cells A, B, C, D in a line, two lines side by side, the selection over
// B and C: each shift in each mode.
TEST_F(EditorCoreTest, ShiftsMoveTheSelectionWithItsContents) {
  struct Case {
    Direction command;
    bool vertical;
    int mode;
    std::string line;  // kinds along the line afterwards
    int low, high;     // the selection's extent along the line afterwards
  };
  // The line starts as ABCD with B and C selected. Shifting them toward A in mode 1
  // (DestroyGround) overwrites A and leaves the last C where it was: BCCD. Mode 2 (MoveGround)
  // puts A in the cell that came free: BCAD. The other way round, D is lost in ABBC and carried
  // over in ADBC.
  const Case cases[] = {
      {Direction::Up, true, 1, "BCCD", 1, 2},     {Direction::Up, true, 2, "BCAD", 1, 2},
      {Direction::Down, true, 1, "ABBC", 3, 4},   {Direction::Down, true, 2, "ADBC", 3, 4},
      {Direction::Left, false, 1, "BCCD", 1, 2},  {Direction::Left, false, 2, "BCAD", 1, 2},
      {Direction::Right, false, 1, "ABBC", 3, 4}, {Direction::Right, false, 2, "ADBC", 3, 4},
  };
  for (const Case& c : cases) {
    EditorCore e;
    ASSERT_EQ(e.start(makeSheet()), "");
    // Kinds A..D are 11..14, their rotations 1..4; the line across them is
    // 1 and 2, the third line holds kind 20 and must not change.
    auto cell = [&](auto& layer, int across, int along) -> auto& {
      // Lets one body serve both axes: along is the row for vertical shifts and the column for
      // horizontal ones. It returns a reference, so the same lambda writes the cells and reads
      // them back.
      return c.vertical ? layer[across][along] : layer[along][across];
    };
    for (int along = 1; along <= 4; ++along) {
      for (int across = 1; across <= 3; ++across) {
        cell(Access::kinds(e), across, along) =
            static_cast<std::uint8_t>(across == 3 ? 20 : 10 + along);
        cell(Access::rotations(e), across, along) =
            static_cast<std::uint8_t>(across == 3 ? 1 : along);
      }
    }
    // Taken after the direct writes, which paint nothing, so it still shows the start-up map. The
    // check after the shift can therefore tell whether the shift painted.
    const Bitmap pictureBefore = e.mapPicture();
    if (c.vertical) {
      Access::setSelection(e, 1, 2, 2, 3);
    } else {
      Access::setSelection(e, 2, 1, 3, 2);
    }
    c.mode == 1 ? e.setShiftMode(ShiftMode::DestroyGround) : e.setShiftMode(ShiftMode::MoveGround);
    const std::string label18 = e.label(Label::Corner1), label19 = e.label(Label::Corner2);
    e.shiftSelection(c.command);
    for (int across = 1; across <= 3; ++across) {
      std::string line, rotations;
      for (int along = 1; along <= 4; ++along) {
        // Turns kinds 11..14 back into A..D, and kind 20 of the third line into J. Rotations 1..4
        // also become A..D, so one expected string checks that both layers moved alike.
        line += static_cast<char>('A' + cell(e.kinds(), across, along) - 11);
        rotations += static_cast<char>('A' + cell(e.rotations(), across, along) - 1);
      }
      EXPECT_EQ(line, across == 3 ? "JJJJ" : c.line) << across;
      EXPECT_EQ(rotations, across == 3 ? "AAAA" : c.line) << across;
    }
    EXPECT_EQ(c.vertical ? e.selection1().y : e.selection1().x, c.low);
    EXPECT_EQ(c.vertical ? e.selection2().y : e.selection2().x, c.high);
    EXPECT_EQ(c.vertical ? e.selection1().x : e.selection1().y, 1);
    EXPECT_EQ(c.vertical ? e.selection2().x : e.selection2().y, 2);
    // Neither the picture nor the selection labels follow until asked.
    EXPECT_EQ(e.mapPicture().pixels, pictureBefore.pixels);
    EXPECT_EQ(e.label(Label::Corner1), label18);
    EXPECT_EQ(e.label(Label::Corner2), label19);
    e.drawMap();
    EXPECT_EQ(e.mapPicture().pixels, expectedMap(e).pixels);
    // Setting a mode rewrites the corner labels, which is how the moved selection reaches them.
    e.setMode(EditMode::Cursor);
    EXPECT_EQ(e.label(Label::Corner1), "Auswahl1: " + std::to_string(e.selection1().x) + " - " +
                                           std::to_string(e.selection1().y));
  }
}

TEST_F(EditorCoreTest, PaletteClicksPlaceAndFill) {
  clickMapCell(2, 2);
  core.setRotation(2);                          // rotation 2
  core.clickPalette(MouseButton::Left, 12, 7);  // column 3, row 2: kind 9
  EXPECT_EQ(core.kinds()[2][2], 9);
  EXPECT_EQ(core.rotations()[2][2], 2);
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);

  setSelection(3, 4, 5, 6);
  // A corner mode is switched on to show that a palette click still works in it and doesn't end
  // it.
  core.setMode(EditMode::Corner2);
  const MapLayer before = core.kinds();
  // The middle button must do nothing: the chosen kind stays 9 instead of becoming 30, the kind
  // under this pixel.
  core.clickPalette(MouseButton::Middle, 29, 24);
  EXPECT_EQ(core.paletteKind(), 9);
  core.clickPalette(MouseButton::Right, 29, 24);  // kind 30
  EXPECT_EQ(core.mode(), EditMode::Corner2);
  EXPECT_EQ(core.mapCursor().x, 2);
  for (int x = 1; x <= 64; ++x) {
    for (int y = 1; y <= 64; ++y) {
      const bool inside = x >= 3 && x <= 5 && y >= 4 && y <= 6;
      ASSERT_EQ(core.kinds()[x][y], inside ? 30 : before[x][y]) << x << "," << y;
      // Rotation 2 is expected in the filled block and at (2, 2), which setRotation turned earlier
      // as the cursor's cell. The fill thus writes rotations as well as kinds, and nothing outside
      // the selection.
      ASSERT_EQ(core.rotations()[x][y], inside || (x == 2 && y == 2) ? 2 : 1) << x << "," << y;
    }
  }
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.palettePicture().pixels, expectedPalette(core).pixels);
}

TEST_F(EditorCoreTest, DigitKeysChooseTheRotationAndTurnTheTile) {
  clickMapCell(7, 8);
  core.keyDown(key::kDigit1);
  core.keyUp(key::kDigit1);
  EXPECT_EQ(core.rotation(), 1);
  EXPECT_EQ(core.rotations()[7][8], 1);
  core.keyDown(key::kDigit1 + 1);
  core.keyUp(key::kDigit1 + 1);
  EXPECT_EQ(core.rotation(), 2);
  EXPECT_EQ(core.rotations()[7][8], 2);
  EXPECT_EQ(core.label(Label::Rotation1), "0°");
  EXPECT_EQ(core.label(Label::Rotation2), "> 90°");
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.palettePicture().pixels, expectedPalette(core).pixels);
  // The new band now lies under the palette mark, so the remembered colour has to be that of
  // rotation 2. A stale one would be painted back when the mark moves on.
  EXPECT_EQ(core.markColour(), sheetColour(2, 1, 2, 2));
}

TEST_F(EditorCoreTest, EnterPlacesThePaletteKindWithOrWithoutShift) {
  core.setRotation(4);
  core.keyDown(key::kShift);
  core.keyDown(key::kRight);  // palette cursor to kind 2
  core.keyDown(key::kEnter);  // Shift still held
  EXPECT_EQ(core.kinds()[1][1], 2);
  EXPECT_EQ(core.rotations()[1][1], 4);
  core.keyUp(key::kShift);
  core.keyDown(key::kRight);  // map cursor to (2, 1)
  core.keyDown(key::kEnter);
  EXPECT_EQ(core.kinds()[2][1], 2);
  // This is the cell that proves Enter writes the rotation: (1, 1) had already been turned by
  // setRotation(4), while (2, 1) was still at rotation 1.
  EXPECT_EQ(core.rotations()[2][1], 4);
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
}

TEST_F(EditorCoreTest, ShiftStateIsKeptUntilShiftIsReleasedHere) {
  // Whether arrows steer the palette or the map depends on the Shift press and release the core
  // has been told of. A missed release would leave later arrows on the palette cursor.
  core.keyDown(key::kShift);
  core.keyUp(key::kRight);  // another key's release changes nothing
  core.keyDown(key::kRight);
  core.keyDown(key::kDown);
  EXPECT_TRUE(core.shiftHeld());
  EXPECT_EQ(core.paletteCursor().x, 2);
  EXPECT_EQ(core.paletteCursor().y, 2);
  EXPECT_EQ(core.mapCursor().x, 1);
  core.keyUp(key::kShift);
  core.keyDown(key::kRight);
  EXPECT_FALSE(core.shiftHeld());
  EXPECT_EQ(core.mapCursor().x, 2);
  EXPECT_EQ(core.paletteCursor().x, 2);
}

TEST_F(EditorCoreTest, MarksOfTheLastCells) {
  clickMapCell(64, 64);
  core.clickPalette(MouseButton::Left, 27, 22);
  EXPECT_EQ(core.paletteCursor().x, 6);
  EXPECT_EQ(core.paletteCursor().y, 5);
  EXPECT_EQ(core.mapPicture().at(316, 316), kMarkColour);
  EXPECT_EQ(core.palettePicture().at(26, 21), kMarkColour);
  EXPECT_EQ(redPixels(core.mapPicture()), 1);
  EXPECT_EQ(redPixels(core.palettePicture()), 1);
}

TEST_F(EditorCoreTest, PaintingPlacesTheTileAndLeavesTheCursors) {
  core.setRotation(3);
  core.choosePaletteCell(4, 2);  // kind 10
  clickMapCell(2, 2);
  // Coordinates 0 and 65 lie just outside the map's 1..64 and must be ignored. Painting needs no
  // click, so the cursor stays at (2, 2) with the single mark.
  const std::pair<Cell, bool> cases[] = {
      {{5, 6}, true}, {{64, 64}, true}, {{0, 5}, false}, {{5, 65}, false}, {{1, 1}, true}};
  for (const auto& [cell, inside] : cases) {
    const MapLayer before = core.kinds();
    core.paintCell(cell);
    if (inside) {
      EXPECT_EQ(core.kinds()[cell.x][cell.y], 10) << cell.x << "," << cell.y;
      EXPECT_EQ(core.rotations()[cell.x][cell.y], 3);
    } else {
      EXPECT_EQ(core.kinds(), before) << cell.x << "," << cell.y;
    }
    EXPECT_EQ(core.mapCursor(), (Cell{2, 2}));
    EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
    EXPECT_EQ(redPixels(core.mapPicture()), 1);
  }
}

TEST(EditorCoreStroke, AStrokePassesEveryCellBetweenWithoutGaps) {
  struct Case {
    Cell from, to;
    std::vector<Cell> cells;
  };
  // The start cell is left out and the end cell included, so there are as many cells as the longer
  // axis has steps, and none for a standstill. The other axis follows in proportion: from (1, 1)
  // to (3, 5) x would be 1.5, 2, 2.5 and 3, and halves stay with the lower cell: 1, 2, 2, 3.
  const Case cases[] = {
      {{5, 5}, {5, 5}, {}},
      {{5, 5}, {6, 5}, {{6, 5}}},
      {{5, 5}, {8, 5}, {{6, 5}, {7, 5}, {8, 5}}},
      {{5, 8}, {5, 5}, {{5, 7}, {5, 6}, {5, 5}}},
      {{1, 1}, {3, 3}, {{2, 2}, {3, 3}}},
      {{4, 1}, {1, 2}, {{3, 1}, {2, 2}, {1, 2}}},
      {{1, 1}, {3, 5}, {{1, 2}, {2, 3}, {2, 4}, {3, 5}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cellsBetween(c.from, c.to), c.cells)
        << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
  }
}

TEST_F(EditorCoreTest, ALevelStateGivenBackIsTheMapTheFieldsAndTheSelection) {
  const LevelState fresh = core.levelState();
  // Together these steps change each part of the state: the right click fills the selection with
  // kind 9, the shift to the right moves corner 2 from (20, 30) to (21, 30), and the fields are
  // replaced. Restoring then has to bring back all of it and repaint without a drawMap() call.
  setSelection(3, 4, 20, 30);
  core.setShiftMode(ShiftMode::MoveGround);
  core.clickPalette(MouseButton::Right, 12, 7);
  core.shiftSelection(Direction::Right);
  core.setStartFields({"7", "8", "9"});
  const LevelState changed = core.levelState();
  ASSERT_NE(changed, fresh);
  core.restoreLevelState(fresh);
  EXPECT_EQ(core.levelState(), fresh);
  EXPECT_EQ(core.selection1(), (Cell{1, 1}));
  EXPECT_EQ(core.startFields(), (StartFields{"1", "1", "0"}));
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);  // repainted
  core.restoreLevelState(changed);
  EXPECT_EQ(core.levelState(), changed);
  EXPECT_EQ(core.selection2(), (Cell{21, 30}));
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
}

TEST_F(EditorCoreTest, ADragSetsBothCornersFromAnyTwoCells) {
  struct Case {
    Cell from, to, corner1, corner2;
  };
  // A drag takes the smaller and larger coordinate of each axis, limited to 1..64, so its
  // direction doesn't matter. Unlike corner clicks it may select a single cell, with both corners
  // equal, and it works without changing the mode.
  const Case cases[] = {
      {{3, 4}, {10, 12}, {3, 4}, {10, 12}},   // top-left to bottom-right
      {{10, 12}, {3, 4}, {3, 4}, {10, 12}},   // the other way round
      {{10, 4}, {3, 12}, {3, 4}, {10, 12}},   // across the other diagonal
      {{7, 7}, {7, 7}, {7, 7}, {7, 7}},       // one cell
      {{0, -3}, {70, 64}, {1, 1}, {64, 64}},  // beyond the map: kept to its edge
  };
  core.setMode(EditMode::Corner1);
  for (const Case& c : cases) {
    core.selectCells(c.from, c.to);
    EXPECT_EQ(core.selection1(), c.corner1) << c.from.x << "," << c.from.y;
    EXPECT_EQ(core.selection2(), c.corner2) << c.from.x << "," << c.from.y;
    EXPECT_EQ(core.mode(), EditMode::Corner1);
    EXPECT_EQ(core.label(Label::Corner2),
              "Auswahl2: " + std::to_string(c.corner2.x) + " - " + std::to_string(c.corner2.y));
  }
}

TEST_F(EditorCoreTest, AStampedCopyCarriesKindsAndRotationsUpToTheMapEdge) {
  MapLayer& kinds = Access::kinds(core);
  MapLayer& rotations = Access::rotations(core);
  for (int x = 3; x <= 5; ++x) {
    for (int y = 4; y <= 5; ++y) {
      // The six cells get different kinds, 13 for (3, 4) up to 20 for (5, 5), all with a tile.
      // Rotations run through 4, 1, 2, 3 as x + y goes from 7 to 10, so a swapped or shifted copy
      // can't pass.
      kinds[x][y] = static_cast<std::uint8_t>(x * 3 + y);
      rotations[x][y] = static_cast<std::uint8_t>((x + y) % 4 + 1);
    }
  }
  core.drawMap();
  core.selectCells({3, 4}, {5, 5});
  const Clip clip = core.copySelection();
  ASSERT_EQ(clip.width, 3);
  ASSERT_EQ(clip.height, 2);
  // The cursor's cell takes the piece's top-left; a piece beyond the edge is cut.
  const Cell targets[] = {{20, 30}, {63, 64}, {1, 1}};
  for (const Cell& target : targets) {
    const MapLayer before = kinds, beforeRotations = rotations;
    clickMapCell(target.x, target.y);
    core.stamp(clip);
    for (int x = 1; x <= 64; ++x) {
      for (int y = 1; y <= 64; ++y) {
        // Cell (dx, dy) of the piece came from (3 + dx, 4 + dy), so the kind is (3 + dx) * 3 + 4 +
        // dy and the rotation (7 + dx + dy) % 4 + 1. Outside the piece the copies taken before the
        // stamp apply, earlier stamps included.
        const int dx = x - target.x, dy = y - target.y;
        const bool inside = dx >= 0 && dx < 3 && dy >= 0 && dy < 2;
        ASSERT_EQ(kinds[x][y], inside ? (3 + dx) * 3 + 4 + dy : before[x][y]) << x << "," << y;
        ASSERT_EQ(rotations[x][y], inside ? (7 + dx + dy) % 4 + 1 : beforeRotations[x][y]);
      }
    }
    EXPECT_EQ(core.mapCursor(), target);
    EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
  }
  // Nothing copied, nothing stamped.
  const MapLayer before = kinds;
  core.stamp(Clip{});
  EXPECT_EQ(kinds, before);
}

TEST_F(EditorCoreTest, TheEyedropperChoosesTheCellsTileAndChangesNoCell) {
  MapLayer& kinds = Access::kinds(core);
  MapLayer& rotations = Access::rotations(core);
  struct Case {
    int kind, rotation;
    Cell palette;
    int chosenRotation;
  };
  // The rows build on each other, as one core runs them all. {0, 2} keeps the palette cell (1, 1)
  // of the row before it but still takes rotation 2, and {200, 9} keeps both. Reordering the rows
  // changes what they must expect.
  const Case cases[] = {
      {9, 3, {3, 2}, 3},   {30, 4, {6, 5}, 4},
      {1, 1, {1, 1}, 1},   {0, 2, {1, 1}, 2},  // no tile of kind 0: the palette cursor stays
      {200, 9, {1, 1}, 2},                     // neither kind nor rotation exists
  };
  // Keeps the cursor off the picked cell. setRotation would turn the cursor's cell; picking must
  // choose the rotation without touching any cell, which the levelState comparison checks.
  clickMapCell(40, 40);
  for (const Case& c : cases) {
    kinds[10][11] = static_cast<std::uint8_t>(c.kind);
    rotations[10][11] = static_cast<std::uint8_t>(c.rotation);
    core.drawMap();
    const LevelState before = core.levelState();
    core.pickCell({10, 11});
    EXPECT_EQ(core.paletteCursor(), c.palette) << c.kind;
    EXPECT_EQ(core.rotation(), c.chosenRotation) << c.kind;
    EXPECT_EQ(core.levelState(), before) << c.kind;
    EXPECT_EQ(core.mapCursor(), (Cell{40, 40}));
    EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
    EXPECT_EQ(core.palettePicture().pixels, expectedPalette(core).pixels);
  }
}

TEST(EditorLegend, EachKindIsWhatTheGameMakesOfIt) {
  // The grounds don't follow the kind numbers in blocks: 24 is a wall while 28 is rough again and
  // 30 is road. That is why kinds from all over the range are listed.
  const std::pair<int, Ground> cases[] = {
      {1, Ground::Rough}, {2, Ground::Road},  {4, Ground::Water},  {5, Ground::Wall},
      {7, Ground::Loose}, {24, Ground::Wall}, {28, Ground::Rough}, {30, Ground::Road}};
  for (const auto& [kind, ground] : cases) EXPECT_EQ(groundOf(kind), ground) << kind;
  EXPECT_EQ(tileLegend(4), "Kachel 4: Wasser – bremst, wäscht den Schmutz ab");
  EXPECT_EQ(tileLegend(5), "Kachel 5: Wand – hält das Auto auf");
  EXPECT_EQ(tileLegend(2), "Kachel 2: Straße");
}

TEST_F(EditorCoreTest, MovingTheCursorIsTheArrowKey) {
  // The steps walk a small square back to (1, 1); the second Up then meets the edge and must leave
  // the cursor there.
  const std::pair<Direction, Cell> cases[] = {{Direction::Right, {2, 1}},
                                              {Direction::Down, {2, 2}},
                                              {Direction::Left, {1, 2}},
                                              {Direction::Up, {1, 1}},
                                              {Direction::Up, {1, 1}}};
  for (const auto& [direction, cell] : cases) {
    core.moveCursor(direction);
    EXPECT_EQ(core.mapCursor(), cell);
    EXPECT_EQ(core.label(Label::CursorX), "Cursor X: " + std::to_string(cell.x));
  }
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
}

class EditorFileTest : public EditorCoreTest {
 protected:
  void SetUp() override {
    // The base SetUp starts the core; without this call each file test would run on one that has
    // no tile sheet.
    EditorCoreTest::SetUp();
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char name[] = "/tmp/qv_editor_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(EditorFileTest, SaveAndOpen) {
  const fs::path path = dir_ / "track.lvl";
  clickMapCell(4, 5);
  core.clickPalette(MouseButton::Left, 7, 2);  // kind 2
  core.setStartFields({"12", "-3", "1234"});
  ASSERT_EQ(core.saveLevel(path), "");
  // The start values are put right as part of saving, and the fields show the result: 1234 is out
  // of range for the third one and becomes 0, while -3 in the second is kept.
  EXPECT_EQ(core.startFields(), (StartFields{"12", "-3", "0"}));
  EXPECT_EQ(core.fileName(), path.string());
  EXPECT_EQ(core.caption(), "Quarvel 2002 - Editor 0.6a - " + path.string());

  core.newLevel();
  // newLevel leaves the fields as they are, so they are emptied by hand; otherwise the values
  // below could be left over from before the file was opened.
  core.setStartFields({"", "", ""});
  ASSERT_EQ(core.openLevel(path), "");
  EXPECT_EQ(core.kinds()[4][5], 2);
  EXPECT_EQ(core.startFields(), (StartFields{"12", "-3", "0"}));
  EXPECT_EQ(core.caption(), "Quarvel 2002 - Editor 0.6a - " + path.string());
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);

  // Values without a tile are kept and drawn as the unknown-tile checker.
  std::string odd = "0\n44 ";
  // Fills up the 64 * 64 = 4096 kinds, two of which are already written. The second number lands
  // in [2][1], so the file runs along a row, column by column. The 4096 rotations follow in the
  // same order, then three start values.
  for (int i = 2; i < 4096; ++i) odd += "1 ";
  odd += "0 0 -64 320 ";
  for (int i = 4; i < 4096; ++i) odd += "0 ";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is opened for reading. The start values try other spellings: $ and 0x mark
  // hexadecimal, so $ff is 255, and leading zeros don't count.
  std::ofstream(dir_ / "odd.lvl") << odd << "$ff 0x007 007";
  ASSERT_EQ(core.openLevel(dir_ / "odd.lvl"), "");
  EXPECT_EQ(core.kinds()[1][1], 0);
  EXPECT_EQ(core.kinds()[2][1], 44);
  // The expected rotations are the file's numbers / 64 + 1: -64 gives 0 and 320 gives 6. Both lie
  // outside 1..4, so these cells are drawn as the checker too.
  EXPECT_EQ(core.rotations()[3][1], 0);
  EXPECT_EQ(core.rotations()[4][1], 6);
  EXPECT_EQ(core.startFields(), (StartFields{"255", "7", "7"}));
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.mapPicture().at(0, 0), kUnknownTileColour);
  EXPECT_EQ(core.mapPicture().at(1, 0), kUnknownTileDark);
}

TEST_F(EditorFileTest, FailedOrCancelledFileCommandsChangeNothing) {
  const fs::path saved = dir_ / "saved.lvl";
  // One good save gives the core a file name, so the failures below have something they could
  // wrongly replace.
  ASSERT_EQ(core.saveLevel(saved), "");
  // The file begins with valid kinds and fails at its fourth entry, so a reader that wrote
  // straight into the layers would leave a half-loaded map behind.
  std::ofstream(dir_ / "bad.lvl") << "5 5 5 abc";
  clickMapCell(2, 2);
  core.clickPalette(MouseButton::Left, 7, 2);
  core.setStartFields({"3", "4", "5"});
  const MapLayer kinds = core.kinds();
  const Bitmap picture = core.mapPicture();
  const std::string caption = core.caption();
  const std::pair<fs::path, std::string> opens[] = {{dir_ / "bad.lvl", "Invalid numeric input"},
                                                    {dir_ / "none.lvl", "File not found"}};
  for (const auto& [path, message] : opens) {
    EXPECT_EQ(core.openLevel(path), message);
    EXPECT_EQ(core.kinds(), kinds);
    EXPECT_EQ(core.startFields(), (StartFields{"3", "4", "5"}));
    EXPECT_EQ(core.fileName(), saved.string());
    EXPECT_EQ(core.caption(), caption);
    EXPECT_EQ(core.mapPicture().pixels, picture.pixels);
  }
  core.setStartFields({"3", "4", "5555"});
  EXPECT_EQ(core.saveLevel(dir_ / "missing" / "x.lvl"), "File not found");
  // The file was never created, so the rule, a step of writing, never ran.
  EXPECT_EQ(core.startFields(), (StartFields{"3", "4", "5555"}));
  EXPECT_EQ(core.fileName(), saved.string());
  EXPECT_EQ(core.caption(), caption);

  // No path stands for a cancelled dialog. It gives the same empty message as success, so the
  // state has to be compared to see that nothing happened.
  EXPECT_EQ(core.openLevel(std::nullopt), "");
  EXPECT_EQ(core.saveLevel(std::nullopt), "");
  EXPECT_EQ(core.kinds(), kinds);
  EXPECT_EQ(core.caption(), caption);
  EXPECT_EQ(core.mapPicture().pixels, expectedMap(core).pixels);
}

// A long run of random commands: the selection and cursors stay in range, the
// palette always shows the current rotation with exactly one mark, the map
// shows exactly one red pixel at its mark, and "Zeichne" always shows the
// layers as they are.
TEST_F(EditorCoreTest, RandomCommandsKeepTheMarksAndPicturesRight) {
  // A fixed seed gives the same commands on each run, so the step number printed by a failure can
  // be reached again.
  std::mt19937 random(2002);
  const std::function<void(EditorCore&)> labels[] = {
      [](EditorCore& c) { c.shiftSelection(Direction::Up); },
      [](EditorCore& c) { c.shiftSelection(Direction::Down); },
      [](EditorCore& c) { c.shiftSelection(Direction::Left); },
      [](EditorCore& c) { c.shiftSelection(Direction::Right); },
      [](EditorCore& c) { c.drawMap(); },
      [](EditorCore& c) { c.setRotation(1); },
      [](EditorCore& c) { c.setRotation(2); },
      [](EditorCore& c) { c.setRotation(3); },
      [](EditorCore& c) { c.setRotation(4); },
      [](EditorCore& c) { c.setMode(EditMode::Cursor); },
      [](EditorCore& c) { c.setMode(EditMode::Corner1); },
      [](EditorCore& c) { c.setMode(EditMode::Corner2); },
      [](EditorCore& c) { c.setShiftMode(ShiftMode::DestroyGround); },
      [](EditorCore& c) { c.setShiftMode(ShiftMode::MoveGround); },
      [](EditorCore& c) { c.newLevel(); }};
  const int keys[] = {13, 16, 37, 38, 39, 40, 49, 50, 51, 52, 65, 48};
  const MouseButton buttons[] = {MouseButton::Left, MouseButton::Right, MouseButton::Middle};
  // Returns 0..n-1, so n must be above 0. The unsigned cast keeps the remainder from being
  // negative.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 4000; ++step) {
    switch (pick(7)) {
      case 0:
        labels[pick(std::size(labels))](core);
        break;
      case 1:
        core.keyDown(keys[pick(std::size(keys))]);
        break;
      case 2:
        core.keyUp(keys[pick(std::size(keys))]);
        break;
      case 3:
        // Gives -10..329 for a picture of 320 pixels, so some clicks fall off either side. The
        // palette and hover cases overshoot their ranges in the same way.
        core.clickMap(pick(340) - 10, pick(340) - 10);
        break;
      case 4:
        core.clickPalette(buttons[pick(3)], pick(40) - 5, pick(35) - 5);
        break;
      case 5:
        core.hoverMap(pick(400) - 40, pick(400) - 40);
        break;
      case 6: {
        // A read level may bring values no tile exists for.
        LevelData level;
        // Starts from the present layers and alters one random cell in each, with any byte from 0
        // to 255. Odd values pile up over the run, so marks and shifts also have to cope with
        // cells that have no tile.
        level.kind = core.kinds();
        level.rotation = core.rotations();
        level.kind[pick(64) + 1][pick(64) + 1] = static_cast<std::uint8_t>(pick(256));
        level.rotation[pick(64) + 1][pick(64) + 1] = static_cast<std::uint8_t>(pick(256));
        core.setLevel(level);
        core.drawMap();
        break;
      }
    }
    // Strict order holds since the selection changes here through corner clicks, shifts and
    // newLevel alone. Adding selectCells to the commands would break this check, because a drag
    // may select a single cell.
    ASSERT_LT(core.selection1().x, core.selection2().x) << step;
    ASSERT_LT(core.selection1().y, core.selection2().y) << step;
    ASSERT_GE(core.selection1().x, 1);
    ASSERT_LE(core.selection2().y, 64);
    ASSERT_TRUE(core.mapCursor().x >= 1 && core.mapCursor().x <= 64 && core.mapCursor().y >= 1 &&
                core.mapCursor().y <= 64);
    // The palette can be compared whole after each step. The map can't, because a shift changes
    // the layers without painting, so just its mark is checked here.
    ASSERT_EQ(core.palettePicture().pixels, expectedPalette(core).pixels) << step;
    ASSERT_EQ(redPixels(core.mapPicture()), 1) << step;
    ASSERT_EQ(
        core.mapPicture().at(5 * (core.mapCursor().x - 1) + 1, 5 * (core.mapCursor().y - 1) + 1),
        kMarkColour)
        << step;
    if (step % 50 == 0) {
      // Draws first, so that shifts since the last drawing are in the picture, then compares every
      // pixel with the layers. Doing this at one step in 50 leaves long stretches where commands
      // work on a picture that lags behind.
      core.drawMap();
      ASSERT_EQ(core.mapPicture().pixels, expectedMap(core).pixels) << step;
    }
  }
}

}  // namespace
}  // namespace qv::editor
