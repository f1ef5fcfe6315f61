// The track editor's window state and every command on it, without any window
// library: the window layer hands over mouse, key and menu events and shows
// the two pictures, the label texts, the start fields and the caption.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/level_file.h"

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

// The two pictures a cell can be drawn into.
enum class Target { Map, Palette };

inline constexpr std::uint32_t kMarkColour = 255;  // pure red
// A cell whose kind or rotation no tile exists for (only a read file brings
// one) is drawn as a checker of these two colours.
inline constexpr std::uint32_t kUnknownTileColour = 0x00FF00FF;  // magenta
inline constexpr std::uint32_t kUnknownTileDark = 0x00000000;

inline constexpr const char* kCaptionPrefix = "Quarvel 2002 - Editor 0.6a - ";
inline constexpr const char* kDefaultFileName = "noname.lvl";
inline constexpr const char* kSheetFileName = "select.bmp";
// Start-up failures, shown by the window with a full stop after them.
inline constexpr const char* kCannotOpenSheet = "Cannot open file select.bmp";
inline constexpr const char* kSheetNotValid = "Bitmap image is not valid";

// Virtual key codes the keyboard commands react to.
namespace key {
inline constexpr int kEnter = 13;
inline constexpr int kShift = 16;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kDigit1 = 49;
inline constexpr int kDigit4 = 52;
}  // namespace key

// Tile colours [rotation 1..4][kind 1..30][px 1..5][py 1..5]; index 0 unused.
using TileTable = std::array<std::array<std::array<std::array<std::uint32_t, 6>, 6>, 31>, 5>;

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
  std::string FormCreate(const Bitmap& sheet);
  bool started() const { return started_; }

  // Painting.
  void DrawCell(Target target, int x, int y, int kind, int rotation);
  void RedrawMap();
  void RedrawPalette(int rotation);
  void placeMapMark();
  void removeMapMark();
  void placePaletteMark();
  void removePaletteMark();
  void setCaption();

  // Mouse and keyboard.
  void Image1MouseDown(MouseButton button, int x, int y);
  void Image1MouseMove(int x, int y);
  void Image2MouseDown(MouseButton button, int x, int y);
  void FormKeyDown(int keyCode);
  void FormKeyUp(int keyCode);

  // Label clicks: shifts, draw, rotations, modes.
  void Label5Click();  // "Hoch"
  void Label6Click();  // "Runter"
  void Label7Click();  // "Links"
  void Label8Click();  // "Rechts"
  void Label9Click();  // "Zeichne"
  void Label13Click() { chooseRotation(1); }
  void Label14Click() { chooseRotation(2); }
  void Label15Click() { chooseRotation(3); }
  void Label16Click() { chooseRotation(4); }
  void Label17Click();
  void Label18Click();
  void Label19Click();
  void Label20Click();
  void Label21Click();

  // Menu commands, the core's part. The window shows the dialogs and passes
  // the chosen path, or nothing when the dialog was cancelled, and shows a
  // returned message in its error box. A failed open or save leaves the map,
  // currentFileName and the caption as they were; a failed open leaves the
  // start fields too, a save shows the start-field rule in them once it has
  // written the layers, even when a later step fails.
  void N1Click();                                                                    // new level
  std::string Levelffnen1Click(const std::optional<std::filesystem::path>& chosen);  // open
  std::string N2Click(const std::optional<std::filesystem::path>& chosen);           // save

  // Takes over a level that was read: both layers, and the start values as
  // decimal texts in the start fields. Does not repaint.
  void takeOverLevel(const LevelData& level);

  // The palette cursor's kind, (paletteCursorY - 1) * 6 + paletteCursorX.
  int paletteKind() const { return (paletteCursorY - 1) * 6 + paletteCursorX; }
  const std::string& label(int n) const { return labelText[n]; }

  // The editor's state, named as the window's fields.
  MapLayer kindLayer{};
  MapLayer rotationLayer{};
  std::uint8_t mapCursorX = 1;
  std::uint8_t mapCursorY = 1;
  std::uint8_t paletteCursorX = 1;
  std::uint8_t paletteCursorY = 1;
  std::uint8_t currentRotation = 1;
  std::uint8_t selection1X = 1;
  std::uint8_t selection1Y = 1;
  std::uint8_t selection2X = 64;
  std::uint8_t selection2Y = 64;
  int editMode = 1;   // 1 cursor, 2 corner 1, 3 corner 2
  int shiftMode = 1;  // 1 destroy ground, 2 move ground
  bool shiftKeyDown = false;
  std::array<std::uint8_t, 65> scratchRow{};  // indexed 1..64
  std::uint32_t markColour = 0;
  TileTable tileTable{};
  std::string currentFileName = kDefaultFileName;
  std::array<std::string, 22> labelText;   // Label1 .. Label21 texts at [1] .. [21]
  StartFields editText = {"1", "1", "0"};  // Edit1 .. Edit3 at [0] .. [2]
  std::string caption;
  Bitmap Image1;           // map view, 320 x 320
  Bitmap Image2;           // palette picture, 30 x 100
  int image2Height = 100;  // the palette control's height: 25 after start-up

 private:
  void chooseRotation(int rotation);
  void shiftSelection(bool vertical, int step);
  void setRotationLabels();
  void setModeLabels(const char* separator = ": ");
  void setCursorLabels();

  bool started_ = false;
};

}  // namespace qv::editor
