#include "editor/editor_core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace qv::editor {
namespace {

namespace fs = std::filesystem;

// Every pixel of the synthetic sheet tells which tile pixel it is, and none
// is pure red.
std::uint32_t sheetColour(int rotation, int kind, int px, int py) {
  return static_cast<std::uint32_t>(rotation << 20 | kind << 12 | px << 8 | py << 4);
}

Bitmap makeSheet(int width = 30, int height = 100) {
  Bitmap sheet(width, height, 0x00123456);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 30; ++x) {
      const int kind = (y % 25) / 5 * 6 + x / 5 + 1;
      sheet.set(x, y, sheetColour(y / 25 + 1, kind, x % 5 + 1, y % 5 + 1));
    }
  }
  return sheet;
}

// The map as it must look when drawn from the layers, worked out from the
// sheet's layout rather than from the editor's tile table.
Bitmap expectedMap(const EditorCore& core) {
  Bitmap map(320, 320);
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int kind = core.kindLayer[x / 5 + 1][y / 5 + 1];
      const int rotation = core.rotationLayer[x / 5 + 1][y / 5 + 1];
      const int px = x % 5 + 1, py = y % 5 + 1;
      const bool known = kind >= 1 && kind <= 30 && rotation >= 1 && rotation <= 4;
      map.set(x, y,
              known ? sheetColour(rotation, kind, px, py)
                    : ((px + py) % 2 ? kUnknownTileDark : kUnknownTileColour));
    }
  }
  map.set(5 * (core.mapCursorX - 1) + 1, 5 * (core.mapCursorY - 1) + 1, kMarkColour);
  return map;
}

// The palette picture must always show the current rotation's band on top
// with the mark on the palette cursor, and the sheet's pixels below.
Bitmap expectedPalette(const EditorCore& core) {
  const Bitmap sheet = makeSheet();
  Bitmap palette = sheet;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 30; ++x)
      palette.set(x, y, sheet.at(x, y + 25 * (core.currentRotation - 1)));
  }
  palette.set(5 * (core.paletteCursorX - 1) + 1, 5 * (core.paletteCursorY - 1) + 1, kMarkColour);
  return palette;
}

int redPixels(const Bitmap& picture) {
  return static_cast<int>(std::count(picture.pixels.begin(), picture.pixels.end(), kMarkColour));
}

class EditorCoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(core.FormCreate(makeSheet()), ""); }
  void clickMapCell(int x, int y) {
    core.Image1MouseDown(MouseButton::Left, 5 * (x - 1) + 2, 5 * (y - 1) + 3);
  }
  void setSelection(int x1, int y1, int x2, int y2) {
    core.Label19Click();
    clickMapCell(x2, y2);
    core.Label18Click();
    clickMapCell(x1, y1);
    ASSERT_EQ(core.selection1X, x1);
    ASSERT_EQ(core.selection1Y, y1);
    ASSERT_EQ(core.selection2X, x2);
    ASSERT_EQ(core.selection2Y, y2);
  }
  EditorCore core;
};

TEST(EditorCoreStart, BeforeStartUpAndWithABadSheet) {
  EditorCore core;
  EXPECT_EQ(core.caption, "Quarvel 2002 - Editor 0.6a - noname.lvl");
  EXPECT_EQ(core.FormCreate(Bitmap(30, 99)), "Bitmap image is not valid");
  EXPECT_EQ(core.FormCreate(Bitmap(29, 100)), "Bitmap image is not valid");
  EXPECT_FALSE(core.started());
  // Nothing draws or moves without a tile sheet.
  core.FormKeyDown(key::kRight);
  core.Image2MouseDown(MouseButton::Left, 12, 12);
  core.N1Click();
  EXPECT_EQ(core.mapCursorX, 1);
  EXPECT_EQ(core.paletteCursorX, 1);
  EXPECT_EQ(redPixels(core.Image1), 0);
  EXPECT_EQ(redPixels(core.Image2), 0);
}

TEST(EditorCoreStart, LargerSheetUsesItsTopLeftCorner) {
  EditorCore core;
  ASSERT_EQ(core.FormCreate(makeSheet(40, 130)), "");
  EXPECT_EQ(core.Image2.width, 30);
  EXPECT_EQ(core.Image2.height, 100);
  EXPECT_EQ(core.Image2.pixels, expectedPalette(core).pixels);
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);
}

TEST_F(EditorCoreTest, StartUpState) {
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.Image1.at(1, 1), kMarkColour);
  EXPECT_EQ(core.Image2.pixels, expectedPalette(core).pixels);
  EXPECT_EQ(core.Image2.at(1, 1), kMarkColour);
  EXPECT_EQ(core.markColour, sheetColour(1, 1, 2, 2));
  EXPECT_EQ(core.image2Height, 25);
  EXPECT_EQ(core.editText, (StartFields{"1", "1", "0"}));
  EXPECT_EQ(core.caption, "Quarvel 2002 - Editor 0.6a - noname.lvl");
  EXPECT_EQ(core.editMode, 1);
  EXPECT_EQ(core.shiftMode, 1);
  EXPECT_EQ(core.currentRotation, 1);
  const std::vector<std::pair<int, std::string>> labels = {{1, "Cursor X: 1"},
                                                           {2, "Cursor Y: 1"},
                                                           {3, "Current X: -"},
                                                           {13, "> 0°"},
                                                           {14, "90°"},
                                                           {17, "> Cursor-Modus"},
                                                           {18, "Auswahl1: 1 - 1"},
                                                           {19, "Auswahl2: 64 - 64"},
                                                           {20, "> Untergrund vernichten"},
                                                           {21, "Untergrund verschieben"}};
  for (const auto& [n, text] : labels) EXPECT_EQ(core.label(n), text) << "Label" << n;
}

TEST_F(EditorCoreTest, NewLevelKeepsRotationsAndResetsTheRest) {
  clickMapCell(3, 4);
  core.Label15Click();                             // rotation 3 turns (3, 4)
  core.Image2MouseDown(MouseButton::Left, 12, 7);  // kind 9 at (3, 4)
  core.Label21Click();
  core.Label19Click();
  core.FormKeyDown(key::kShift);
  core.editText = {"12", "abc", "7"};
  core.N1Click();
  EXPECT_EQ(core.kindLayer[3][4], 1);
  EXPECT_EQ(core.rotationLayer[3][4], 3);
  EXPECT_EQ(core.rotationLayer[4][4], 1);
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.currentRotation, 1);
  EXPECT_EQ(core.Image2.pixels, expectedPalette(core).pixels);  // rotation 1 band again
  EXPECT_EQ(core.paletteCursorX, 1);
  EXPECT_EQ(core.mapCursorX, 1);
  EXPECT_EQ(core.mapCursorY, 1);
  EXPECT_EQ(core.editMode, 1);
  EXPECT_EQ(core.shiftMode, 1);
  EXPECT_FALSE(core.shiftKeyDown);
  EXPECT_EQ(core.editText, (StartFields{"12", "abc", "7"}));
  EXPECT_EQ(core.caption, "Quarvel 2002 - Editor 0.6a - noname.lvl");
  const std::vector<std::pair<int, std::string>> labels = {{1, "Cursor X: 1"},
                                                           {2, "Cursor Y: 1"},
                                                           {13, "> 0°"},
                                                           {15, "180°"},
                                                           {17, "> Cursor-Modus"},
                                                           {18, "Auswahl1 : 1 - 1"},
                                                           {19, "Auswahl2 : 64 - 64"},
                                                           {20, "> Untergrund vernichten"},
                                                           {21, "Untergrund verschieben"}};
  for (const auto& [n, text] : labels) EXPECT_EQ(core.label(n), text) << "Label" << n;
}

TEST_F(EditorCoreTest, CursorsStayInsideTheirRangesAndLabelsAreRewritten) {
  struct Case {
    bool shift;
    int startPixelX, startPixelY;  // a click that places the cursor first
    int keyCode;
    int x, y;
  };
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
      e.Image2MouseDown(MouseButton::Left, c.startPixelX, c.startPixelY);
      e.FormKeyDown(key::kShift);
    } else {
      e.Image1MouseDown(MouseButton::Left, c.startPixelX, c.startPixelY);
    }
    e.labelText[1] = e.labelText[2] = "";
    e.FormKeyDown(c.keyCode);
    e.FormKeyUp(key::kShift);
    EXPECT_EQ(c.shift ? e.paletteCursorX : e.mapCursorX, c.x) << c.keyCode;
    EXPECT_EQ(c.shift ? e.paletteCursorY : e.mapCursorY, c.y) << c.keyCode;
    EXPECT_EQ(e.label(1), "Cursor X: " + std::to_string(e.mapCursorX));
    EXPECT_EQ(e.label(2), "Cursor Y: " + std::to_string(e.mapCursorY));
    EXPECT_EQ(e.Image2.pixels, expectedPalette(e).pixels);
  }
}

TEST_F(EditorCoreTest, ClicksOutsideThePicturesStayInRange) {
  core.Image2MouseDown(MouseButton::Left, -3, 200);
  EXPECT_EQ(core.paletteCursorX, 1);
  EXPECT_EQ(core.paletteCursorY, 5);
  core.Image2MouseDown(MouseButton::Right, 100, -100);
  EXPECT_EQ(core.paletteCursorX, 6);
  EXPECT_EQ(core.paletteCursorY, 1);
  core.Image1MouseDown(MouseButton::Left, -20, 400);
  EXPECT_EQ(core.mapCursorX, 1);
  EXPECT_EQ(core.mapCursorY, 64);
  EXPECT_EQ(core.Image2.pixels, expectedPalette(core).pixels);
}

TEST_F(EditorCoreTest, PositionDisplayIsNotClamped) {
  const std::pair<int, std::string> cases[] = {{0, "1"},    {4, "1"},   {5, "2"},  {-1, "1"},
                                               {-4, "1"},   {-5, "0"},  {-9, "0"}, {-10, "-1"},
                                               {319, "64"}, {320, "65"}};
  for (const auto& [pixel, text] : cases) {
    core.Image1MouseMove(pixel, 7);
    EXPECT_EQ(core.label(3), "Current X: " + text);
    EXPECT_EQ(core.label(4), "Current Y: 2");
  }
}

TEST_F(EditorCoreTest, CornerModesAcceptOnlyStrictCorners) {
  core.Label18Click();
  EXPECT_EQ(core.label(17), "Cursor-Modus");
  EXPECT_EQ(core.label(18), "> Auswahl1: 1 - 1");
  clickMapCell(64, 64);  // not above-left of corner 2
  EXPECT_EQ(core.editMode, 2);
  EXPECT_EQ(core.selection1X, 1);
  EXPECT_EQ(core.selection1Y, 1);
  clickMapCell(10, 20);
  EXPECT_EQ(core.editMode, 1);
  EXPECT_EQ(core.selection1X, 10);
  EXPECT_EQ(core.selection1Y, 20);
  EXPECT_EQ(core.mapCursorX, 1);  // a corner click does not move the cursor
  EXPECT_EQ(core.label(17), "> Cursor-Modus");
  EXPECT_EQ(core.label(18), "Auswahl1: 10 - 20");

  core.Label19Click();
  EXPECT_EQ(core.label(19), "> Auswahl2: 64 - 64");
  clickMapCell(30, 20);  // same row as corner 1
  EXPECT_EQ(core.editMode, 3);
  clickMapCell(11, 21);
  EXPECT_EQ(core.editMode, 1);
  EXPECT_EQ(core.label(19), "Auswahl2: 11 - 21");
  EXPECT_EQ(core.mapCursorX, 1);
  clickMapCell(5, 6);
  EXPECT_EQ(core.mapCursorX, 5);
  EXPECT_EQ(core.mapCursorY, 6);
  EXPECT_EQ(core.label(1), "Cursor X: 5");
}

TEST_F(EditorCoreTest, ShiftsDoNothingAtTheMapEdge) {
  std::mt19937 random(3);
  for (int x = 1; x <= 64; ++x) {
    for (int y = 1; y <= 64; ++y) {
      core.kindLayer[x][y] = static_cast<std::uint8_t>(random() % 30 + 1);
      core.rotationLayer[x][y] = static_cast<std::uint8_t>(random() % 4 + 1);
    }
  }
  const MapLayer kinds = core.kindLayer, rotations = core.rotationLayer;
  for (int mode = 1; mode <= 2; ++mode) {
    mode == 1 ? core.Label20Click() : core.Label21Click();
    core.Label5Click();
    core.Label6Click();
    core.Label7Click();
    core.Label8Click();
    EXPECT_EQ(core.kindLayer, kinds);
    EXPECT_EQ(core.rotationLayer, rotations);
  }
  setSelection(10, 10, 64, 64);
  core.Label6Click();  // "Runter"
  core.Label8Click();  // "Rechts"
  EXPECT_EQ(core.kindLayer, kinds);
  EXPECT_EQ(core.selection1X, 10);
  EXPECT_EQ(core.selection2Y, 64);
}

// Four cells A, B, C, D in a line, two lines side by side, the selection over
// B and C: each shift in each mode.
TEST_F(EditorCoreTest, ShiftsMoveTheSelectionWithItsContents) {
  struct Case {
    void (EditorCore::*command)();
    bool vertical;
    int mode;
    std::string line;  // kinds along the line afterwards
    int low, high;     // the selection's extent along the line afterwards
  };
  const Case cases[] = {
      {&EditorCore::Label5Click, true, 1, "BCCD", 1, 2},
      {&EditorCore::Label5Click, true, 2, "BCAD", 1, 2},
      {&EditorCore::Label6Click, true, 1, "ABBC", 3, 4},
      {&EditorCore::Label6Click, true, 2, "ADBC", 3, 4},
      {&EditorCore::Label7Click, false, 1, "BCCD", 1, 2},
      {&EditorCore::Label7Click, false, 2, "BCAD", 1, 2},
      {&EditorCore::Label8Click, false, 1, "ABBC", 3, 4},
      {&EditorCore::Label8Click, false, 2, "ADBC", 3, 4},
  };
  for (const Case& c : cases) {
    EditorCore e;
    ASSERT_EQ(e.FormCreate(makeSheet()), "");
    // Kinds A..D are 11..14, their rotations 1..4; the line across them is
    // 1 and 2, the third line holds kind 20 and must not change.
    auto cell = [&](MapLayer& layer, int across, int along) -> std::uint8_t& {
      return c.vertical ? layer[across][along] : layer[along][across];
    };
    for (int along = 1; along <= 4; ++along) {
      for (int across = 1; across <= 3; ++across) {
        cell(e.kindLayer, across, along) = static_cast<std::uint8_t>(across == 3 ? 20 : 10 + along);
        cell(e.rotationLayer, across, along) = static_cast<std::uint8_t>(across == 3 ? 1 : along);
      }
    }
    const Bitmap pictureBefore = e.Image1;
    if (c.vertical) {
      e.selection1X = 1, e.selection2X = 2, e.selection1Y = 2, e.selection2Y = 3;
    } else {
      e.selection1Y = 1, e.selection2Y = 2, e.selection1X = 2, e.selection2X = 3;
    }
    c.mode == 1 ? e.Label20Click() : e.Label21Click();
    const std::string label18 = e.label(18), label19 = e.label(19);
    (e.*c.command)();
    for (int across = 1; across <= 3; ++across) {
      std::string line, rotations;
      for (int along = 1; along <= 4; ++along) {
        line += static_cast<char>('A' + cell(e.kindLayer, across, along) - 11);
        rotations += static_cast<char>('A' + cell(e.rotationLayer, across, along) - 1);
      }
      EXPECT_EQ(line, across == 3 ? "JJJJ" : c.line) << across;
      EXPECT_EQ(rotations, across == 3 ? "AAAA" : c.line) << across;
    }
    EXPECT_EQ(c.vertical ? e.selection1Y : e.selection1X, c.low);
    EXPECT_EQ(c.vertical ? e.selection2Y : e.selection2X, c.high);
    EXPECT_EQ(c.vertical ? e.selection1X : e.selection1Y, 1);
    EXPECT_EQ(c.vertical ? e.selection2X : e.selection2Y, 2);
    // Neither the picture nor the selection labels follow until asked.
    EXPECT_EQ(e.Image1.pixels, pictureBefore.pixels);
    EXPECT_EQ(e.label(18), label18);
    EXPECT_EQ(e.label(19), label19);
    e.Label9Click();
    EXPECT_EQ(e.Image1.pixels, expectedMap(e).pixels);
    e.Label17Click();
    EXPECT_EQ(e.label(18),
              "Auswahl1: " + std::to_string(e.selection1X) + " - " + std::to_string(e.selection1Y));
  }
}

TEST_F(EditorCoreTest, PaletteClicksPlaceAndFill) {
  clickMapCell(2, 2);
  core.Label14Click();                             // rotation 2
  core.Image2MouseDown(MouseButton::Left, 12, 7);  // column 3, row 2: kind 9
  EXPECT_EQ(core.kindLayer[2][2], 9);
  EXPECT_EQ(core.rotationLayer[2][2], 2);
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);

  setSelection(3, 4, 5, 6);
  core.Label19Click();
  const MapLayer before = core.kindLayer;
  core.Image2MouseDown(MouseButton::Middle, 29, 24);
  EXPECT_EQ(core.paletteKind(), 9);
  core.Image2MouseDown(MouseButton::Right, 29, 24);  // kind 30
  EXPECT_EQ(core.editMode, 3);
  EXPECT_EQ(core.mapCursorX, 2);
  for (int x = 1; x <= 64; ++x) {
    for (int y = 1; y <= 64; ++y) {
      const bool inside = x >= 3 && x <= 5 && y >= 4 && y <= 6;
      ASSERT_EQ(core.kindLayer[x][y], inside ? 30 : before[x][y]) << x << "," << y;
      ASSERT_EQ(core.rotationLayer[x][y], inside || (x == 2 && y == 2) ? 2 : 1) << x << "," << y;
    }
  }
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.Image2.pixels, expectedPalette(core).pixels);
}

TEST_F(EditorCoreTest, DigitKeysChooseTheRotationAndTurnTheTile) {
  clickMapCell(7, 8);
  core.FormKeyDown(key::kDigit1);
  core.FormKeyUp(key::kDigit1);
  EXPECT_EQ(core.currentRotation, 1);
  EXPECT_EQ(core.rotationLayer[7][8], 1);
  core.FormKeyDown(key::kDigit1 + 1);
  core.FormKeyUp(key::kDigit1 + 1);
  EXPECT_EQ(core.currentRotation, 2);
  EXPECT_EQ(core.rotationLayer[7][8], 2);
  EXPECT_EQ(core.label(13), "0°");
  EXPECT_EQ(core.label(14), "> 90°");
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.Image2.pixels, expectedPalette(core).pixels);
  EXPECT_EQ(core.markColour, sheetColour(2, 1, 2, 2));
}

TEST_F(EditorCoreTest, EnterPlacesThePaletteKindWithOrWithoutShift) {
  core.Label16Click();
  core.FormKeyDown(key::kShift);
  core.FormKeyDown(key::kRight);  // palette cursor to kind 2
  core.FormKeyDown(key::kEnter);  // Shift still held
  EXPECT_EQ(core.kindLayer[1][1], 2);
  EXPECT_EQ(core.rotationLayer[1][1], 4);
  core.FormKeyUp(key::kShift);
  core.FormKeyDown(key::kRight);  // map cursor to (2, 1)
  core.FormKeyDown(key::kEnter);
  EXPECT_EQ(core.kindLayer[2][1], 2);
  EXPECT_EQ(core.rotationLayer[2][1], 4);
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);
}

TEST_F(EditorCoreTest, ShiftStateIsKeptUntilShiftIsReleasedHere) {
  core.FormKeyDown(key::kShift);
  core.FormKeyUp(key::kRight);  // another key's release changes nothing
  core.FormKeyDown(key::kRight);
  core.FormKeyDown(key::kDown);
  EXPECT_TRUE(core.shiftKeyDown);
  EXPECT_EQ(core.paletteCursorX, 2);
  EXPECT_EQ(core.paletteCursorY, 2);
  EXPECT_EQ(core.mapCursorX, 1);
  core.FormKeyUp(key::kShift);
  core.FormKeyDown(key::kRight);
  EXPECT_FALSE(core.shiftKeyDown);
  EXPECT_EQ(core.mapCursorX, 2);
  EXPECT_EQ(core.paletteCursorX, 2);
}

TEST_F(EditorCoreTest, MarksOfTheLastCells) {
  clickMapCell(64, 64);
  core.Image2MouseDown(MouseButton::Left, 27, 22);
  EXPECT_EQ(core.paletteCursorX, 6);
  EXPECT_EQ(core.paletteCursorY, 5);
  EXPECT_EQ(core.Image1.at(316, 316), kMarkColour);
  EXPECT_EQ(core.Image2.at(26, 21), kMarkColour);
  EXPECT_EQ(redPixels(core.Image1), 1);
  EXPECT_EQ(redPixels(core.Image2), 1);
}

class EditorFileTest : public EditorCoreTest {
 protected:
  void SetUp() override {
    EditorCoreTest::SetUp();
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
  core.Image2MouseDown(MouseButton::Left, 7, 2);  // kind 2
  core.editText = {"12", "-3", "1234"};
  ASSERT_EQ(core.N2Click(path), "");
  EXPECT_EQ(core.editText, (StartFields{"12", "-3", "0"}));
  EXPECT_EQ(core.currentFileName, path.string());
  EXPECT_EQ(core.caption, "Quarvel 2002 - Editor 0.6a - " + path.string());

  core.N1Click();
  core.editText = {"", "", ""};
  ASSERT_EQ(core.Levelffnen1Click(path), "");
  EXPECT_EQ(core.kindLayer[4][5], 2);
  EXPECT_EQ(core.editText, (StartFields{"12", "-3", "0"}));
  EXPECT_EQ(core.caption, "Quarvel 2002 - Editor 0.6a - " + path.string());
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);

  // Values without a tile are kept and drawn as the unknown-tile checker.
  std::string odd = "0\n44 ";
  for (int i = 2; i < 4096; ++i) odd += "1 ";
  odd += "0 0 -64 320 ";
  for (int i = 4; i < 4096; ++i) odd += "0 ";
  std::ofstream(dir_ / "odd.lvl") << odd << "$ff 0x007 007";
  ASSERT_EQ(core.Levelffnen1Click(dir_ / "odd.lvl"), "");
  EXPECT_EQ(core.kindLayer[1][1], 0);
  EXPECT_EQ(core.kindLayer[2][1], 44);
  EXPECT_EQ(core.rotationLayer[3][1], 0);
  EXPECT_EQ(core.rotationLayer[4][1], 6);
  EXPECT_EQ(core.editText, (StartFields{"255", "7", "7"}));
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);
  EXPECT_EQ(core.Image1.at(0, 0), kUnknownTileColour);
  EXPECT_EQ(core.Image1.at(1, 0), kUnknownTileDark);
}

TEST_F(EditorFileTest, FailedOrCancelledFileCommandsChangeNothing) {
  const fs::path saved = dir_ / "saved.lvl";
  ASSERT_EQ(core.N2Click(saved), "");
  std::ofstream(dir_ / "bad.lvl") << "5 5 5 abc";
  clickMapCell(2, 2);
  core.Image2MouseDown(MouseButton::Left, 7, 2);
  core.editText = {"3", "4", "5"};
  const MapLayer kinds = core.kindLayer;
  const Bitmap picture = core.Image1;
  const std::string caption = core.caption;
  const std::pair<fs::path, std::string> opens[] = {{dir_ / "bad.lvl", "Invalid numeric input"},
                                                    {dir_ / "none.lvl", "File not found"}};
  for (const auto& [path, message] : opens) {
    EXPECT_EQ(core.Levelffnen1Click(path), message);
    EXPECT_EQ(core.kindLayer, kinds);
    EXPECT_EQ(core.editText, (StartFields{"3", "4", "5"}));
    EXPECT_EQ(core.currentFileName, saved.string());
    EXPECT_EQ(core.caption, caption);
    EXPECT_EQ(core.Image1.pixels, picture.pixels);
  }
  core.editText = {"3", "4", "5555"};
  EXPECT_EQ(core.N2Click(dir_ / "missing" / "x.lvl"), "File not found");
  // The file was never created, so the rule, a step of writing, never ran.
  EXPECT_EQ(core.editText, (StartFields{"3", "4", "5555"}));
  EXPECT_EQ(core.currentFileName, saved.string());
  EXPECT_EQ(core.caption, caption);

  EXPECT_EQ(core.Levelffnen1Click(std::nullopt), "");
  EXPECT_EQ(core.N2Click(std::nullopt), "");
  EXPECT_EQ(core.kindLayer, kinds);
  EXPECT_EQ(core.caption, caption);
  EXPECT_EQ(core.Image1.pixels, expectedMap(core).pixels);
}

// A long run of random commands: the selection and cursors stay in range, the
// palette always shows the current rotation with exactly one mark, the map
// shows exactly one red pixel at its mark, and "Zeichne" always shows the
// layers as they are.
TEST_F(EditorCoreTest, RandomCommandsKeepTheMarksAndPicturesRight) {
  std::mt19937 random(2002);
  using Command = void (EditorCore::*)();
  const Command labels[] = {
      &EditorCore::Label5Click,  &EditorCore::Label6Click,  &EditorCore::Label7Click,
      &EditorCore::Label8Click,  &EditorCore::Label9Click,  &EditorCore::Label13Click,
      &EditorCore::Label14Click, &EditorCore::Label15Click, &EditorCore::Label16Click,
      &EditorCore::Label17Click, &EditorCore::Label18Click, &EditorCore::Label19Click,
      &EditorCore::Label20Click, &EditorCore::Label21Click, &EditorCore::N1Click};
  const int keys[] = {13, 16, 37, 38, 39, 40, 49, 50, 51, 52, 65, 48};
  const MouseButton buttons[] = {MouseButton::Left, MouseButton::Right, MouseButton::Middle};
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 4000; ++step) {
    switch (pick(7)) {
      case 0:
        (core.*labels[pick(std::size(labels))])();
        break;
      case 1:
        core.FormKeyDown(keys[pick(std::size(keys))]);
        break;
      case 2:
        core.FormKeyUp(keys[pick(std::size(keys))]);
        break;
      case 3:
        core.Image1MouseDown(buttons[pick(3)], pick(340) - 10, pick(340) - 10);
        break;
      case 4:
        core.Image2MouseDown(buttons[pick(3)], pick(40) - 5, pick(35) - 5);
        break;
      case 5:
        core.Image1MouseMove(pick(400) - 40, pick(400) - 40);
        break;
      case 6: {
        // A read level may bring values no tile exists for.
        LevelData level;
        level.kind = core.kindLayer;
        level.rotation = core.rotationLayer;
        level.kind[pick(64) + 1][pick(64) + 1] = static_cast<std::uint8_t>(pick(256));
        level.rotation[pick(64) + 1][pick(64) + 1] = static_cast<std::uint8_t>(pick(256));
        core.takeOverLevel(level);
        core.RedrawMap();
        break;
      }
    }
    ASSERT_LT(core.selection1X, core.selection2X) << step;
    ASSERT_LT(core.selection1Y, core.selection2Y) << step;
    ASSERT_GE(core.selection1X, 1);
    ASSERT_LE(core.selection2Y, 64);
    ASSERT_TRUE(core.mapCursorX >= 1 && core.mapCursorX <= 64 && core.mapCursorY >= 1 &&
                core.mapCursorY <= 64);
    ASSERT_EQ(core.Image2.pixels, expectedPalette(core).pixels) << step;
    ASSERT_EQ(redPixels(core.Image1), 1) << step;
    ASSERT_EQ(core.Image1.at(5 * (core.mapCursorX - 1) + 1, 5 * (core.mapCursorY - 1) + 1),
              kMarkColour)
        << step;
    if (step % 50 == 0) {
      core.Label9Click();
      ASSERT_EQ(core.Image1.pixels, expectedMap(core).pixels) << step;
    }
  }
}

}  // namespace
}  // namespace qv::editor
