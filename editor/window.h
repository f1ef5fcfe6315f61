// The track editor's window on Qt Widgets: each event handed to the editor
// core, and the core's pictures, texts and caption shown after every command.
// The window's parts live beside it: the form's controls (form.*), the undo
// steps (undo_step.*), the level dialogs (file_dialogs.*), the test drive
// (test_drive.*), the recent files (recent_files.*), the recovery file
// (recovery.*) and the conversions to the core's terms (qt_convert.*). The
// file dialogs and the message boxes are replaceable so that the window can
// be driven without a user.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPoint>
#include <QTimer>
#include <QUndoStack>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "editor/editor_core.h"
#include "editor/file_dialogs.h"
#include "editor/form.h"
#include "editor/map_view.h"
#include "editor/qt_convert.h"
#include "editor/recent_files.h"
#include "editor/recovery.h"
#include "editor/test_drive.h"
#include "editor/track_check.h"
#include "editor/undo_step.h"

class QAction;
class QApplication;
class QMenu;
class QScrollArea;

namespace qv::editor {

inline constexpr const char* kProgramTitle = "trackedit";
inline constexpr auto kInfoText = rules::joinTexts(rules::kEditorTitle, "\n(C) 2002 Zorvath");

// The view's choices in the editor's settings, kept from one start to the next.
inline constexpr const char* kZoomKey = "view/zoom";
inline constexpr const char* kGridKey = "view/grid";
inline constexpr const char* kOverlayKey = "view/overlay";
inline constexpr const char* kGroundKey = "view/ground";

// Widens a message box so that the window system need not cut its title
// (once: a box shown again keeps its width).
void fitTitle(QMessageBox& box);
// Does so for every message box the application shows.
void fitEveryBoxTitle(QApplication& app);

// Shows a message box with an OK button.
using MessageBoxFunction =
    std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

class TForm1 : public QMainWindow {
 public:
  // Builds the window and runs start-up with select.bmp from the working
  // directory; a failure is shown in an error box and the window opens all the
  // same. A null chooser shows the real dialogs, an empty box function real
  // message boxes.
  explicit TForm1(std::unique_ptr<FileChooser> chooser = nullptr,
                  MessageBoxFunction messageBox = {}, QWidget* parent = nullptr);
  // A test drive still running keeps running.
  ~TForm1() override = default;

  // The form's handlers, each one command of the core. The menu items
  // and link labels are wired to them by one table.
  void N1Click();           // "Level neu erstellen"
  void Levelffnen1Click();  // "Level öffnen"
  void N2Click();           // "Level speichern"
  void Ende1Click();        // "Beenden"
  void Info1Click();        // "Info"
  void Label5Click();       // "Hoch"
  void Label6Click();       // "Runter"
  void Label7Click();       // "Links"
  void Label8Click();       // "Rechts"
  void Label9Click();       // "Zeichne"
  void Label13Click();      // "0°"
  void Label14Click();      // "90°"
  void Label15Click();      // "180°"
  void Label16Click();      // "270°"
  void Label17Click();      // "Cursor-Modus"
  void Label18Click();      // "Auswahl1"
  void Label19Click();      // "Auswahl2"
  void Label20Click();      // "Untergrund vernichten"
  void Label21Click();      // "Untergrund verschieben"
  void Image1MouseDown(MouseButton button, int x, int y);
  void Image1MouseMove(int x, int y);
  void Image2MouseDown(MouseButton button, int x, int y);
  void FormKeyDown(int keyCode);
  void FormKeyUp(int keyCode);

  // The editor's additions.
  void undo();
  void redo();
  void setZoom(int zoom);  // 1..4
  int zoom() const { return view_.zoom; }
  void setGridShown(bool shown);
  void setOverlayShown(bool shown);
  void setGroundShown(bool shown);  // "Untergrund": walls and rough ground tinted
  // Zooms so that the map's pixel under `at` (a point of the map's area)
  // stays under it; the other ways of zooming keep the area's top-left.
  void zoomAround(int zoom, QPoint at);
  void copySelection();      // Ctrl+C: the selection's kinds and rotations
  void stampCopy();          // Ctrl+V: the copy placed at the map cursor
  void saveToCurrentFile();  // Ctrl+S: "Level speichern" without asking, unless never saved
  void showHelp();           // F1: the keys and tools
  const Clip& copied() const { return clip_; }
  // The folder select.bmp was looked for in and the shipped tracks lie in.
  const QString& dataFolder() const { return dataFolder_; }
  void checkTrack();                   // "Strecke prüfen"
  void testDrive();                    // "Probefahrt": the game on a temporary copy of the map
  void openFile(const QString& path);  // the command line's FILE and "Zuletzt geöffnet"
  void restoreLastSession();           // "Letzte Sitzung wiederherstellen"
  // Writes the recovery file now when the level differs from the one saved,
  // or removes this session's recovery when it does not.
  void saveRecovery();
  void setAutosaveDelay(int milliseconds) { autosave_.setInterval(milliseconds); }
  QStringList recentFiles() const;
  int runningTestDrives() const { return drive_ ? 1 : 0; }
  pid_t testDriveProcess() const { return drive_ ? drive_->pid() : 0; }
  const std::optional<TrackCheck>& lastCheck() const { return check_; }

  const EditorCore& core() const { return core_; }
  QUndoStack& undoStack() { return undoStack_; }
  QFileDialog& openDialog() { return *OpenDialog1; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void fitFrame();
  void buildControls();
  void buildMenu();
  void buildDialogs();
  void wireHandlers();
  // Copies the core's labels, fields, caption and pictures into the widgets.
  void showCore();
  void showTexts();  // the caption, labels and fields only
  void showError(const std::string& message);
  void buildEditorMenus();
  // Runs a label click or another core command and shows its outcome. With a
  // name, a command that changed the map, the start fields or the selection
  // becomes one step on the undo stack.
  void run(const std::function<void()>& command, const QString& undoName = {});
  void pushStep(const StepState& before, const QString& name);
  void restore(const StepState& state);
  // After every change of the map or the start fields: the autosave follows.
  void levelChanged();
  void placeControls();
  void fitMapArea();
  // The builder's additions on the map, the palette and the menus; each
  // press or event they do not take goes on as in 2002.
  void buildSelectionFrame();
  void buildBuilderActions(QMenu* edit, QMenu* view);
  void restoreViewSettings();
  bool builderPress(MouseButton button, int x, int y, Qt::KeyboardModifiers modifiers);
  void builderMove(int x, int y);
  void builderRelease();
  bool builderEvent(QObject* watched, QEvent* event);
  void pickFromPalette(int x, int y);
  // Saves to the chosen name (nothing: cancelled), which gets the default
  // suffix unless `addSuffix` is false.
  void saveChosen(const std::optional<QString>& chosen, bool addSuffix = true);
  void showMap();
  void paintTo(int x, int y);
  void rememberFile(const QString& path);
  void fillRecentMenu();
  void markSaved();
  bool changedSinceSaved() const;
  std::optional<QString> chooseFile(QFileDialog& dialog);
  void openChosen(const std::optional<QString>& chosen);

  EditorCore core_;
  std::unique_ptr<FileChooser> chooser_;
  MessageBoxFunction messageBox_;
  bool placed_ = false;
  QUndoStack undoStack_;
  MapViewOptions view_;
  std::optional<TrackCheck> check_;
  LevelState saved_;       // the level as last opened or saved
  std::string savedName_;  // the file name it was opened from or saved to
  QTimer autosave_;        // runs from a change until the recovery is written
  bool wroteRecovery_ = false;
  // Painting with Ctrl and the left button: the state before the stroke and
  // the last cell passed.
  std::optional<LevelState> strokeBefore_;
  Cell strokeCell_;
  std::unique_ptr<TestDrive> drive_;
  QTimer driveWatch_;  // looks whether the drive's game has ended
  void watchTestDrive();
  QSize baseClientSize_{kFormOuterWidth, kFormOuterHeight};  // the client area at 1x
  QString dataFolder_;
  Clip clip_;
  // A Shift + left drag over the map: its first cell and the state before it.
  std::optional<Cell> dragFrom_;
  std::optional<LevelState> dragBefore_;
  // A middle drag: where it began, on the screen, and the scroll bars then.
  std::optional<QPointF> panFrom_;
  QPoint panScroll_;
  QWidget* selectionFrame_ = nullptr;

  QScrollArea* scroll_ = nullptr;
  QWidget* client_ = nullptr;
  std::vector<std::pair<QWidget*, QPoint>> places_;  // the controls right of the map at 1x
  QMenu* recentMenu_ = nullptr;
  QAction* restoreAction_ = nullptr;
  // A key press on a start field: the field takes it inside the keyboard
  // command, so that what it types is part of the command's undo step.
  std::function<void()> fieldTakesKey_;

  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  std::array<QLineEdit*, 3> edits_{};          // Edit1 .. Edit3
  std::array<QLabel*, kLabelCount> labels_{};  // in the order of the core's Label
  QMenu* Datei1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  QString lastOpenName_;
  QString lastSaveName_;
};

// The program's one window, set by the program's main routine.
extern TForm1* Form1;

}  // namespace qv::editor
