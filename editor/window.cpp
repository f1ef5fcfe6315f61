// The window itself: start-up, the handlers of the form's controls and
// menus, showing the core after each command, painting, zoom, the track
// check's box and the routing of keys to the core and the start fields.
#include "editor/window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "editor/form.h"
#include "editor/surroundings.h"
#include "editor/undo_step.h"
#include "text/printable.h"

namespace qv::editor {

TForm1* Form1 = nullptr;

TForm1::TForm1(std::unique_ptr<FileChooser> chooser, MessageBoxFunction messageBox, QWidget* parent)
    : QMainWindow(parent), chooser_(std::move(chooser)), messageBox_(std::move(messageBox)) {
  if (!chooser_) chooser_ = std::make_unique<DialogFileChooser>();
  if (!messageBox_) {
    messageBox_ = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
      QMessageBox box(icon, title, text, QMessageBox::Ok, this);
      box.exec();
    };
  }
  setObjectName("Form1");
  autosave_.setSingleShot(true);
  autosave_.setInterval(kAutosaveDelayMs);
  connect(&autosave_, &QTimer::timeout, this, [this] { saveRecovery(); });
  driveWatch_.setInterval(kDriveWatchMs);
  connect(&driveWatch_, &QTimer::timeout, this, [this] { watchTestDrive(); });
  buildControls();
  buildMenu();
  buildDialogs();
  wireHandlers();
  // Outer frame at (192, 107); the frame's own size is taken off once the
  // window system tells it (showEvent).
  move(kFormLeft, kFormTop);
  resize(kFormOuterWidth, kFormOuterHeight);
  FormCreate();
  restoreViewSettings();
}

void TForm1::FormCreate() {
  removeStaleTemporaries(".");
  removeDeadTestDriveFolders();
  // select.bmp in the working folder, as in 2002; else where the program is
  // installed.
  dataFolder_ = findDataFolder(QDir::currentPath(), QCoreApplication::applicationDirPath());
  Bitmap sheet;
  std::string error = loadTileSheet(QDir(dataFolder_).filePath(kSheetFileName), sheet);
  if (error.empty()) error = core_.start(sheet);
  markSaved();
  savedName_.clear();  // the fresh level has no file yet
  showCore();
  if (!error.empty()) showError(error);
}

void TForm1::showCore() {
  showTexts();
  showMap();
  const Bitmap& palette = core_.palettePicture();
  const int zoom = view_.zoom;
  Image2->setFixedSize(palette.width * zoom, core_.paletteHeight() * zoom);
  const QImage shown = toImage(palette, core_.paletteHeight());
  Image2->setPixmap(QPixmap::fromImage(
      zoom == 1
          ? shown
          : shown.scaled(shown.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void TForm1::showMap() {
  const Bitmap& map = core_.mapPicture();
  view_.cursor = core_.started() ? core_.mapCursor() : Cell{};
  const CarStart start = carStart(core_.startFields());
  view_.start = start.cell;
  view_.heading = start.heading;
  view_.route.clear();
  if (check_) {
    view_.route = check_->approach;
    view_.route.insert(view_.route.end(), check_->route.begin(), check_->route.end());
  }
  if (view_.ground) view_.kinds = core_.kinds();
  Image1->setFixedSize(map.width * view_.zoom, map.height * view_.zoom);
  Image1->setPixmap(QPixmap::fromImage(mapView(toImage(map, map.height), view_)));
  selectionFrame_->setGeometry(Image1->rect());
  selectionFrame_->update();
}

void TForm1::showTexts() {
  const QString caption = QString::fromStdString(core_.caption());
  if (windowTitle() != caption) setWindowTitle(caption);
  for (int n = 0; n < kLabelCount; ++n) {
    QLabel* label = labels_[n];
    const QString text = QString::fromStdString(core_.label(static_cast<Label>(n)));
    if (label->text() != text || label->size() != label->sizeHint()) {
      label->setText(text);
      label->adjustSize();
    }
  }
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    const QString text = QString::fromStdString(core_.startFields()[i]);
    if (edits_[i]->text() != text) edits_[i]->setText(text);
  }
}

void TForm1::showError(const std::string& message) {
  // Said on the terminal too, for an editor started from one.
  std::fprintf(stderr, "%s: %s.\n", kProgramTitle, text::printable(message).c_str());
  messageBox_(QMessageBox::Critical, kProgramTitle, QString::fromStdString(message) + '.');
}

void TForm1::N1Click() {
  run([&] { core_.newLevel(); }, kNewLevel);
}

void TForm1::Label5Click() {
  run([&] { core_.shiftSelection(Direction::Up); }, kShift);
}
void TForm1::Label6Click() {
  run([&] { core_.shiftSelection(Direction::Down); }, kShift);
}
void TForm1::Label7Click() {
  run([&] { core_.shiftSelection(Direction::Left); }, kShift);
}
void TForm1::Label8Click() {
  run([&] { core_.shiftSelection(Direction::Right); }, kShift);
}
void TForm1::Label9Click() {
  run([&] { core_.drawMap(); });
}
void TForm1::Label13Click() {
  run([&] { core_.setRotation(1); }, kRotate);
}
void TForm1::Label14Click() {
  run([&] { core_.setRotation(2); }, kRotate);
}
void TForm1::Label15Click() {
  run([&] { core_.setRotation(3); }, kRotate);
}
void TForm1::Label16Click() {
  run([&] { core_.setRotation(4); }, kRotate);
}
void TForm1::Label17Click() {
  run([&] { core_.setMode(EditMode::Cursor); });
}
void TForm1::Label18Click() {
  run([&] { core_.setMode(EditMode::Corner1); });
}
void TForm1::Label19Click() {
  run([&] { core_.setMode(EditMode::Corner2); });
}
void TForm1::Label20Click() {
  run([&] { core_.setShiftMode(ShiftMode::DestroyGround); });
}
void TForm1::Label21Click() {
  run([&] { core_.setShiftMode(ShiftMode::MoveGround); });
}
void TForm1::Image1MouseDown(MouseButton /*button*/, int x, int y) {
  run([&] { core_.clickMap(x, y); });
}
// A move changes two labels only: the pictures stay as they are.
void TForm1::Image1MouseMove(int x, int y) {
  core_.hoverMap(x, y);
  showTexts();
}
void TForm1::Image2MouseDown(MouseButton button, int x, int y) {
  run([&] { core_.clickPalette(button, x, y); }, button == MouseButton::Left ? kPlaceTile : kFill);
}
void TForm1::FormKeyDown(int keyCode) {
  const bool digit = keyCode >= key::kDigit1 && keyCode <= key::kDigit4;
  run(
      [&] {
        core_.keyDown(keyCode);
        if (fieldTakesKey_) fieldTakesKey_();
      },
      keyCode == key::kEnter ? kPlaceTile
      : digit                ? kRotate
                             : kTyping);
}
void TForm1::FormKeyUp(int keyCode) {
  run([&] { core_.keyUp(keyCode); });
}

void TForm1::Levelffnen1Click() {
  OpenDialog1->setDirectory(openFolder(dataFolder_, QDir::currentPath()));
  OpenDialog1->selectFile(lastOpenName_);
  OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().value(0));
  const std::optional<QString> chosen = chooseFile(*OpenDialog1);
  if (chosen) lastOpenName_ = *chosen;
  openChosen(chosen);
}

void TForm1::openFile(const QString& path) {
  openChosen(QFileInfo(path).absoluteFilePath());
}

void TForm1::openChosen(const std::optional<QString>& chosen) {
  // A failed open leaves the map, the fields and the file name as they were.
  std::string error;
  run([&] { error = core_.openLevel(chosen ? std::optional(toPath(*chosen)) : std::nullopt); },
      kOpenLevel);
  if (!error.empty()) {
    showError(error);
  } else if (chosen) {
    markSaved();
    rememberFile(*chosen);
  }
}

void TForm1::N2Click() {
  SaveDialog1->setDirectory(QDir::currentPath());
  SaveDialog1->selectFile(lastSaveName_);
  SaveDialog1->selectNameFilter(SaveDialog1->nameFilters().value(0));
  saveChosen(chooseFile(*SaveDialog1));
}

void TForm1::saveChosen(const std::optional<QString>& chosen, bool addSuffix) {
  std::optional<std::filesystem::path> path;
  if (chosen) {
    lastSaveName_ = addSuffix ? withDefaultSuffix(*chosen) : *chosen;
    path = toPath(lastSaveName_);
  }
  // The start-field rule shows in the fields once the layers are written; the
  // file name changes only once the level is saved.
  const std::string error = core_.saveLevel(path);
  showCore();
  if (!error.empty()) {
    showError(error);
  } else if (path) {
    markSaved();
    // The level is safe in its file: a recovery from before would only mislead.
    autosave_.stop();
    removeRecovery();
    wroteRecovery_ = false;
    noteLevelSaved();
    rememberFile(lastSaveName_);
  }
}

void TForm1::paintTo(int x, int y) {
  const Cell cell = mapCellAt(viewToPicture(x, view_.zoom), viewToPicture(y, view_.zoom));
  if (strokeCell_ == cell) return;
  if (strokeCell_.x == 0) {
    core_.paintCell(cell);
  } else {
    for (const Cell& passed : cellsBetween(strokeCell_, cell)) core_.paintCell(passed);
  }
  strokeCell_ = cell;
  showMap();
}

void TForm1::setZoom(int zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (QAction* item = findChild<QAction*>(QStringLiteral("zoom%1").arg(zoom)))
    item->setChecked(true);
  zoomAround(zoom, QPoint(0, 0));
}

void TForm1::setGridShown(bool shown) {
  view_.grid = shown;
  editorSettings().setValue(kGridKey, shown);
  showMap();
}

void TForm1::setOverlayShown(bool shown) {
  view_.overlay = shown;
  if (auto* item = findChild<QAction*>("overlay"); item && item->isChecked() != shown) {
    item->setChecked(shown);
  }
  editorSettings().setValue(kOverlayKey, shown);
  showMap();
}

void TForm1::checkTrack() {
  check_ = checkLevel(core_.kinds(), core_.rotations(), core_.startFields());
  setOverlayShown(true);
  const std::vector<std::string> lines = verdictLines(*check_);
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  // Only a lap with nothing to remark is good news.
  const bool good = check_->lappable() && lines.size() == 1;
  messageBox_(good ? QMessageBox::Information : QMessageBox::Warning, kProgramTitle,
              text.join(QLatin1Char('\n')));
}

void TForm1::Ende1Click() {
  close();
}

void TForm1::Info1Click() {
  messageBox_(QMessageBox::Information, kProgramTitle, kInfoText.data());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (builderEvent(watched, event)) return true;
  // Ctrl + wheel over the view zooms round the pointer.
  if (type == QEvent::Wheel && watched == scroll_->viewport()) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      const int delta = wheel->angleDelta().y();
      if (delta != 0) {
        zoomAround(view_.zoom + (delta > 0 ? 1 : -1), wheel->position().toPoint());
      }
      return true;
    }
    return false;
  }
  // The fields would take the undo keys for their own text: the editor's
  // commands come first.
  if (type == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
        key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y) ||
        key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste)) {
      return true;
    }
  }
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const bool field = std::find(edits_.begin(), edits_.end(), watched) != edits_.end();
    QWidget* focus = QApplication::focusWidget();
    const bool focusInField = std::find(edits_.begin(), edits_.end(), focus) != edits_.end();
    // A key a field did not take travels on to the window: the field's
    // filter has already handed it to the core.
    const bool first = field || (watched == this && !focusInField);
    if (first) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Shift+2 must still be the key "2": the X platforms tell the key itself.
      const QString platform = QGuiApplication::platformName();
      const bool x11Keycodes =
          platform == QLatin1String("xcb") || platform == QLatin1String("wayland");
      const quint32 keycode = x11Keycodes ? key->nativeScanCode() : 0;
      if (const int code = virtualKeyCode(key->key(), key->modifiers(), keycode); code != 0) {
        if (type == QEvent::KeyPress && field) {
          fieldTakesKey_ = [watched, event] { watched->event(event); };
          FormKeyDown(code);
          fieldTakesKey_ = nullptr;
          return true;  // the field has had it
        }
        if (type == QEvent::KeyPress) {
          FormKeyDown(code);
        } else if (!key->isAutoRepeat()) {
          FormKeyUp(code);
        }
      }
    }
    return false;  // the field handles the key as well
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    QWidget* focus = QApplication::focusWidget();
    if (std::find(edits_.begin(), edits_.end(), focus) == edits_.end()) edits_[0]->setFocus();
  }
  if (event->type() == QEvent::ActivationChange) fitFrame();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  fitFrame();
}

}  // namespace qv::editor
