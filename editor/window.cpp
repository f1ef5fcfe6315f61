#include "editor/window.h"

#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUndoCommand>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace qv::editor {

TForm1* Form1 = nullptr;

namespace {

constexpr int kLeft = 192;
constexpr int kTop = 107;
constexpr int kOuterWidth = 514;
constexpr int kOuterHeight = 379;
constexpr const char* kFileFilter =
    "Zorvath - Level Dateien|*.lvl|Text Dateien|*.txt|Alle Dateien|*.*";

// A label that reports a click: a left press and a release over it.
class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) pressed_ = true;
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && onClick) onClick();
  }

 private:
  bool pressed_ = false;
};

// A picture control that reports presses and moves in its own pixels.
class PictureLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void(MouseButton, int, int, Qt::KeyboardModifiers)> onPress;
  std::function<void(int, int)> onMove;
  std::function<void()> onRelease;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    std::optional<MouseButton> button;
    switch (event->button()) {
      case Qt::LeftButton:
        button = MouseButton::Left;
        break;
      case Qt::RightButton:
        button = MouseButton::Right;
        break;
      case Qt::MiddleButton:
        button = MouseButton::Middle;
        break;
      default:
        break;
    }
    const QPoint at = event->position().toPoint();
    if (button && onPress) onPress(*button, at.x(), at.y(), event->modifiers());
  }
  void mouseReleaseEvent(QMouseEvent* /*event*/) override {
    if (onRelease) onRelease();
  }
  // The second press of a double click is a press like any other.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    if (onMove) onMove(at.x(), at.y());
  }
};

// Debian's fonts-wine has a face with the metrics of the window font of 2002;
// where it is installed the labels fit the form's table.
constexpr const char* kWindowFontFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

QFont windowFont() {
  static const bool registered = [] {
    if (QFile::exists(kWindowFontFile)) QFontDatabase::addApplicationFont(kWindowFontFile);
    return true;
  }();
  (void)registered;
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Nimbus Sans", "Liberation Sans",
                    "Arial", "Helvetica", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

QFont linkFont() {
  QFont font;
  font.setFamilies(
      {"MS Serif", "Nimbus Roman", "Liberation Serif", "Times New Roman", "Times", "DejaVu Serif"});
  font.setStyleHint(QFont::Serif);
  font.setFixedPitch(true);
  font.setPixelSize(11);
  font.setUnderline(true);
  return font;
}

// The form's labels: where each stands and which of the core's texts it shows.
struct LabelPlace {
  const char* name;
  Label text;
  int left, top;
  bool link;
};

constexpr LabelPlace kLabelPlaces[] = {
    {"Label10", Label::PlayerX, 367, 10, false},
    {"Label11", Label::PlayerY, 367, 26, false},
    {"Label12", Label::PlayerR, 367, 42, false},
    {"Label13", Label::Rotation1, 337, 34, true},
    {"Label14", Label::Rotation2, 337, 48, true},
    {"Label15", Label::Rotation3, 337, 64, true},
    {"Label16", Label::Rotation4, 337, 80, true},
    {"Label7", Label::ShiftLeft, 372, 76, true},
    {"Label5", Label::ShiftUp, 405, 64, true},
    {"Label6", Label::ShiftDown, 402, 86, true},
    {"Label8", Label::ShiftRight, 436, 76, true},
    {"Label9", Label::Draw, 467, 62, true},
    {"Label17", Label::CursorMode, 337, 112, true},
    {"Label18", Label::Corner1, 337, 128, true},
    {"Label19", Label::Corner2, 337, 144, true},
    {"Label1", Label::CursorX, 336, 168, false},
    {"Label2", Label::CursorY, 336, 184, false},
    {"Label3", Label::CurrentX, 336, 208, false},
    {"Label4", Label::CurrentY, 336, 224, false},
    {"Label20", Label::DestroyGround, 337, 248, true},
    {"Label21", Label::MoveGround, 337, 264, true},
};

// The one table of click handlers: link labels and menu items alike, found
// by their names.
struct ClickHandler {
  const char* control;
  void (TForm1::*handler)();
};

constexpr ClickHandler kClickHandlers[] = {
    {"N1", &TForm1::N1Click},           {"Levelffnen1", &TForm1::Levelffnen1Click},
    {"N2", &TForm1::N2Click},           {"Ende1", &TForm1::Ende1Click},
    {"Info1", &TForm1::Info1Click},     {"Label5", &TForm1::Label5Click},
    {"Label6", &TForm1::Label6Click},   {"Label7", &TForm1::Label7Click},
    {"Label8", &TForm1::Label8Click},   {"Label9", &TForm1::Label9Click},
    {"Label13", &TForm1::Label13Click}, {"Label14", &TForm1::Label14Click},
    {"Label15", &TForm1::Label15Click}, {"Label16", &TForm1::Label16Click},
    {"Label17", &TForm1::Label17Click}, {"Label18", &TForm1::Label18Click},
    {"Label19", &TForm1::Label19Click}, {"Label20", &TForm1::Label20Click},
    {"Label21", &TForm1::Label21Click},
};

std::filesystem::path toPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// One undo step: the state before and after a command.
// Keys typed one after another into the start fields merge into one step.
class LevelStep : public QUndoCommand {
 public:
  LevelStep(std::function<void(const LevelState&)> restore, LevelState before, LevelState after,
            const QString& name, bool typing)
      : QUndoCommand(name),
        restore_(std::move(restore)),
        before_(std::move(before)),
        after_(std::move(after)),
        typing_(typing) {}
  int id() const override { return typing_ ? 1 : -1; }
  bool mergeWith(const QUndoCommand* next) override {
    after_ = static_cast<const LevelStep*>(next)->after_;
    return true;
  }
  void undo() override { restore_(before_); }
  // The command itself has already run when its step is pushed.
  void redo() override {
    if (done_) restore_(after_);
    done_ = true;
  }

 private:
  std::function<void(const LevelState&)> restore_;
  LevelState before_, after_;
  bool typing_;
  bool done_ = false;
};

// The undo names of the commands.
const QString kPlaceTile = QStringLiteral("Kachel setzen");
const QString kFill = QStringLiteral("Auswahl füllen");
const QString kRotate = QStringLiteral("Drehung");
const QString kShift = QStringLiteral("Verschieben");
const QString kPaint = QStringLiteral("Malen");
const QString kTyping = QStringLiteral("Eingabe");
const QString kNewLevel = QStringLiteral("Level neu erstellen");
const QString kOpenLevel = QStringLiteral("Level öffnen");
const QString kRestoreSession = QStringLiteral("Letzte Sitzung wiederherstellen");

// The cells a stroke from one cell to the next passes, the first left out.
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

QSettings settings() {
  return QSettings(QStringLiteral("quarvel2002"), QStringLiteral("trackedit"));
}

const QString kRecentKey = QStringLiteral("recentFiles");

}  // namespace

QString recoveryFilePath() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/quarvel2002/recovery.lvl");
}

QString findGameProgram() {
  const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(kGameProgram));
  if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
  return QStandardPaths::findExecutable(kGameProgram);
}

std::optional<QString> DialogFileChooser::choose(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

QString withDefaultSuffix(const QString& path, const QString& suffix) {
  if (path.isEmpty() || suffix.isEmpty()) return path;
  const QString name = QFileInfo(path).fileName();
  if (name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
  return path + QLatin1Char('.') + suffix;
}

QStringList qtNameFilters(const QString& windowsFilter) {
  const QStringList parts = windowsFilter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "*.*" means every file, also those without a dot in their names.
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 x11Keycode) {
  // X keycodes 10 .. 19 are the digit row's keys "1" .. "9", "0".
  constexpr quint32 kDigitRowFirst = 10, kDigitRowLast = 19;
  if (!(modifiers & Qt::KeypadModifier) && x11Keycode >= kDigitRowFirst &&
      x11Keycode <= kDigitRowLast) {
    return x11Keycode == kDigitRowLast ? 48 : 49 + static_cast<int>(x11Keycode - kDigitRowFirst);
  }
  if (modifiers & Qt::KeypadModifier) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 96 + (qtKey - Qt::Key_0);
    switch (qtKey) {
      case Qt::Key_Asterisk:
        return 106;
      case Qt::Key_Plus:
        return 107;
      case Qt::Key_Minus:
        return 109;
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return 110;
      case Qt::Key_Slash:
        return 111;
      default:
        break;  // keypad arrows, Enter and the rest are the ordinary keys
    }
  }
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 48 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 65 + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Clear:
      return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Print:
      return 44;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Meta:
      return 91;
    case Qt::Key_Menu:
      return 93;
    case Qt::Key_NumLock:
      return 144;
    case Qt::Key_ScrollLock:
      return 145;
    case Qt::Key_Plus:
      return 187;
    case Qt::Key_Comma:
      return 188;
    case Qt::Key_Minus:
      return 189;
    case Qt::Key_Period:
      return 190;
    default:
      return 0;
  }
}

Bitmap toBitmap(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  Bitmap bitmap(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = line[x];
      bitmap.set(x, y,
                 static_cast<std::uint32_t>(qRed(p)) | static_cast<std::uint32_t>(qGreen(p)) << 8 |
                     static_cast<std::uint32_t>(qBlue(p)) << 16);
    }
  }
  return bitmap;
}

QImage toImage(const Bitmap& bitmap, int height) {
  height = std::clamp(height, 0, bitmap.height);
  QImage image(bitmap.width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint32_t p = bitmap.at(x, y);
      line[x] = qRgb(static_cast<int>(p & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                     static_cast<int>(p >> 16 & 0xFF));
    }
  }
  return image;
}

std::string loadTileSheet(const QString& path, Bitmap& sheet) {
  // Only a plain file is read: a pipe or a device must not hold up start-up.
  int error = 0;
  const int fd = openPlainFile(toPath(path), error);
  if (fd < 0) return kCannotOpenSheet;
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return kCannotOpenSheet;
  }
  // Only a BMP picture counts as the sheet, whatever else Qt could read.
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (image.isNull()) return kSheetNotValid;
  sheet = toBitmap(image);
  return "";
}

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
  buildControls();
  buildMenu();
  buildDialogs();
  wireHandlers();
  // Outer frame at (192, 107); the frame's own size is taken off once the
  // window system tells it (showEvent).
  move(kLeft, kTop);
  resize(kOuterWidth, kOuterHeight);
  FormCreate();
}

TForm1::~TForm1() {
  for (TestDrive& drive : drives_) {
    drive.process->disconnect(this);
    drive.process->kill();
    drive.process->waitForFinished(3000);
  }
}

void TForm1::buildControls() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);

  // The controls stand on one client widget in a scroll area: at 1x the
  // area shows the client exactly as the window's own area, without scroll
  // bars; zoomed in, it scrolls when the window is too small.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("scroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->viewport()->setFocusPolicy(Qt::NoFocus);
  scroll_->viewport()->installEventFilter(this);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* client = new QWidget;
  client->setObjectName("client");
  client->setFont(windowFont());
  client->setFocusPolicy(Qt::NoFocus);
  client->setAutoFillBackground(false);
  scroll_->setWidget(client);
  scroll_->viewport()->setAutoFillBackground(false);
  client_ = client;
  setCentralWidget(scroll_);

  auto* map = new PictureLabel(client);
  map->setObjectName("Image1");
  map->setGeometry(8, 8, 320, 320);
  map->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  map->setCursor(Qt::CrossCursor);
  map->setMouseTracking(true);
  map->onPress = [this](MouseButton button, int x, int y, Qt::KeyboardModifiers modifiers) {
    // Ctrl with the left button paints: one stroke is one undo step.
    if (button == MouseButton::Left && (modifiers & Qt::ControlModifier) && core_.started()) {
      strokeBefore_ = core_.levelState();
      strokeCell_ = {};
      paintTo(x, y);
      return;
    }
    Image1MouseDown(button, viewToPicture(x, view_.zoom), viewToPicture(y, view_.zoom));
  };
  map->onMove = [this](int x, int y) {
    if (strokeBefore_) paintTo(x, y);
    Image1MouseMove(viewToPicture(x, view_.zoom), viewToPicture(y, view_.zoom));
  };
  map->onRelease = [this] {
    if (!strokeBefore_) return;
    const LevelState before = *strokeBefore_;
    strokeBefore_.reset();
    pushStep(before, kPaint);
  };
  Image1 = map;

  auto* palettePicture = new PictureLabel(client);
  palettePicture->setObjectName("Image2");
  palettePicture->setGeometry(336, 8, rules::kSheetWidth, rules::kSheetHeight);
  palettePicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  palettePicture->onPress = [this](MouseButton button, int x, int y, Qt::KeyboardModifiers) {
    Image2MouseDown(button, viewToPicture(x, view_.zoom), viewToPicture(y, view_.zoom));
  };
  Image2 = palettePicture;

  for (int i = 0; i < 3; ++i) {
    auto* edit = new QLineEdit(QString::fromStdString(core_.startFields()[i]), client);
    edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    edit->setGeometry(411, 8 + 16 * i, 25, 17);
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->installEventFilter(this);
    // The field's text is the core's start value at all times; a start that
    // moved leaves a checked route behind.
    connect(edit, &QLineEdit::textChanged, this, [this, i](const QString& text) {
      if (core_.startFields()[i] == text.toStdString()) return;
      core_.setStartField(i, text.toStdString());
      check_.reset();
      if (view_.overlay) showMap();
    });
    edits_[i] = edit;
  }
  setTabOrder(edits_[0], edits_[1]);
  setTabOrder(edits_[1], edits_[2]);

  const QFont link = linkFont();
  for (const LabelPlace& place : kLabelPlaces) {
    auto* label = new ClickLabel(client);
    label->setObjectName(place.name);
    label->setFocusPolicy(Qt::NoFocus);
    label->move(place.left, place.top);
    if (place.link) {
      label->setFont(link);
      QPalette text = label->palette();
      text.setColor(QPalette::WindowText, palette.color(QPalette::WindowText));
      label->setPalette(text);
    }
    labels_[static_cast<int>(place.text)] = label;
    places_.emplace_back(label, QPoint(place.left, place.top));
  }
  for (QLineEdit* edit : edits_) places_.emplace_back(edit, edit->pos());
  installEventFilter(this);
}

void TForm1::buildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  bar->setFocusPolicy(Qt::NoFocus);
  Datei1 = bar->addMenu(QStringLiteral("&Datei"));
  Datei1->setObjectName("Datei1");
  Datei1->menuAction()->setObjectName("Datei1Action");
  auto item = [this](const char* name, const QString& text) {
    Datei1->addAction(text)->setObjectName(name);
  };
  item("N1", QStringLiteral("Level &neu erstellen"));
  item("Levelffnen1", QStringLiteral("Level &öffnen"));
  item("N2", QStringLiteral("Level &speichern"));
  Datei1->addSeparator()->setObjectName("N3");
  item("Ende1", QStringLiteral("&Beenden"));
  buildEditorMenus();
  // "Info" is a command of the menu bar itself, not a menu.
  bar->addAction(QStringLiteral("Info"))->setObjectName("Info1");
}

// The additions for track builders: they come after the form's own items,
// which keep their places and have no shortcuts.
void TForm1::buildEditorMenus() {
  QAction* separator = findChild<QAction*>("N3");
  auto fileItem = [&](const char* name, const QString& text) {
    auto* action = new QAction(text, Datei1);
    action->setObjectName(name);
    Datei1->insertAction(separator, action);
    return action;
  };
  recentMenu_ = new QMenu(QStringLiteral("Zuletzt geöffnet"), Datei1);
  recentMenu_->setObjectName("recentMenu");
  Datei1->insertMenu(separator, recentMenu_);
  connect(recentMenu_, &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
  fillRecentMenu();
  restoreAction_ = fileItem("restoreSession", QStringLiteral("Letzte Sitzung wiederherstellen"));
  connect(restoreAction_, &QAction::triggered, this, [this] { restoreLastSession(); });
  connect(Datei1, &QMenu::aboutToShow, this,
          [this] { restoreAction_->setEnabled(QFileInfo::exists(recoveryFilePath())); });
  Datei1->insertSeparator(separator);
  QAction* drive = fileItem("testDrive", QStringLiteral("Probefahrt"));
  drive->setShortcut(Qt::Key_F5);
  connect(drive, &QAction::triggered, this, [this] { testDrive(); });

  QMenuBar* bar = menuBar();
  QMenu* edit = bar->addMenu(QStringLiteral("Bearbeiten"));
  edit->setObjectName("editMenu");
  QAction* undoAction = undoStack_.createUndoAction(edit, QStringLiteral("Rückgängig"));
  undoAction->setObjectName("undo");
  undoAction->setShortcut(QKeySequence::Undo);
  QAction* redoAction = undoStack_.createRedoAction(edit, QStringLiteral("Wiederholen"));
  redoAction->setObjectName("redo");
  redoAction->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  edit->addAction(undoAction);
  edit->addAction(redoAction);
  edit->addSeparator();
  QAction* check = edit->addAction(QStringLiteral("Strecke prüfen"));
  check->setObjectName("checkTrack");
  connect(check, &QAction::triggered, this, [this] { checkTrack(); });

  QMenu* viewMenu = bar->addMenu(QStringLiteral("Ansicht"));
  viewMenu->setObjectName("viewMenu");
  QAction* zoomIn = viewMenu->addAction(QStringLiteral("Vergrößern"));
  zoomIn->setObjectName("zoomIn");
  zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  connect(zoomIn, &QAction::triggered, this, [this] { setZoom(view_.zoom + 1); });
  QAction* zoomOut = viewMenu->addAction(QStringLiteral("Verkleinern"));
  zoomOut->setObjectName("zoomOut");
  zoomOut->setShortcut(QKeySequence::ZoomOut);
  connect(zoomOut, &QAction::triggered, this, [this] { setZoom(view_.zoom - 1); });
  auto* zoomGroup = new QActionGroup(this);
  for (int z = kMinZoom; z <= kMaxZoom; ++z) {
    QAction* action = viewMenu->addAction(QStringLiteral("%1×").arg(z));
    action->setObjectName(QStringLiteral("zoom%1").arg(z));
    action->setCheckable(true);
    action->setChecked(z == 1);
    zoomGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, z] { setZoom(z); });
  }
  viewMenu->addSeparator();
  QAction* grid = viewMenu->addAction(QStringLiteral("Gitter"));
  grid->setObjectName("grid");
  grid->setCheckable(true);
  connect(grid, &QAction::toggled, this, [this](bool on) { setGridShown(on); });
  QAction* overlay = viewMenu->addAction(QStringLiteral("Checkpoints und Start"));
  overlay->setObjectName("overlay");
  overlay->setCheckable(true);
  connect(overlay, &QAction::toggled, this, [this](bool on) { setOverlayShown(on); });
}

void TForm1::wireHandlers() {
  for (const ClickHandler& entry : kClickHandlers) {
    const QString name = QString::fromLatin1(entry.control);
    auto call = [this, handler = entry.handler] { (this->*handler)(); };
    if (auto* label = findChild<ClickLabel*>(name)) {
      label->onClick = call;
    } else if (auto* action = findChild<QAction*>(name)) {
      connect(action, &QAction::triggered, this, call);
    }
  }
}

void TForm1::buildDialogs() {
  const QStringList filters = qtNameFilters(kFileFilter);
  auto make = [&](const char* name, const QString& title, bool save) {
    auto* dialog = new QFileDialog(this, title);
    dialog->setObjectName(name);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(kDefaultSuffix);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, save);
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setSizeGripEnabled(true);
    dialog->setModal(true);
    return dialog;
  };
  OpenDialog1 = make("OpenDialog1", QStringLiteral("Zorvath - Level öffnen"), false);
  SaveDialog1 = make("SaveDialog1", QStringLiteral("Zorvath - Level speichern"), true);
}

void TForm1::FormCreate() {
  removeStaleTemporaries(".");
  Bitmap sheet;
  std::string error = loadTileSheet(kSheetFileName, sheet);
  if (error.empty()) error = core_.start(sheet);
  markSaved();
  showCore();
  if (!error.empty()) showError(error);
}

void TForm1::run(const std::function<void()>& command, const QString& undoName) {
  const std::optional<LevelState> before =
      undoName.isEmpty() ? std::nullopt : std::optional(core_.levelState());
  command();
  if (before) pushStep(*before, undoName);
  showCore();
}

void TForm1::pushStep(const LevelState& before, const QString& name) {
  LevelState after = core_.levelState();
  if (after == before) return;
  check_.reset();  // a route checked before no longer tells of this map
  undoStack_.push(new LevelStep([this](const LevelState& state) { restore(state); }, before,
                                std::move(after), name, name == kTyping));
}

void TForm1::restore(const LevelState& state) {
  core_.restoreLevelState(state);
  check_.reset();
  showCore();
}

void TForm1::undo() {
  undoStack_.undo();
}

void TForm1::redo() {
  undoStack_.redo();
}

void TForm1::markSaved() {
  saved_ = core_.levelState();
}

bool TForm1::changedSinceSaved() const {
  const LevelState now = core_.levelState();
  return now.kind != saved_.kind || now.rotation != saved_.rotation || now.fields != saved_.fields;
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
  Image1->setFixedSize(map.width * view_.zoom, map.height * view_.zoom);
  Image1->setPixmap(QPixmap::fromImage(mapView(toImage(map, map.height), view_)));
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
  OpenDialog1->setDirectory(QDir::currentPath());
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
  std::optional<std::filesystem::path> path;
  if (const std::optional<QString> chosen = chooseFile(*SaveDialog1)) {
    lastSaveName_ = withDefaultSuffix(*chosen);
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
    rememberFile(lastSaveName_);
  }
}

std::optional<QString> TForm1::chooseFile(QFileDialog& dialog) {
  std::optional<QString> chosen = chooser_->choose(dialog);
  // The name field's completion list can outlive the dialog and would lie
  // over the map, taking the next click: it goes with the dialog.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (completer->popup()) completer->popup()->hide();
  }
  return chosen;
}

void TForm1::rememberFile(const QString& path) {
  QStringList files = recentFiles();
  const QString absolute = QFileInfo(path).absoluteFilePath();
  files.removeAll(absolute);
  files.prepend(absolute);
  while (files.size() > kRecentFileCount) files.removeLast();
  settings().setValue(kRecentKey, files);
  fillRecentMenu();
}

QStringList TForm1::recentFiles() const {
  return settings().value(kRecentKey).toStringList().mid(0, kRecentFileCount);
}

void TForm1::fillRecentMenu() {
  recentMenu_->clear();
  const QStringList files = recentFiles();
  for (qsizetype i = 0; i < files.size(); ++i) {
    QAction* action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
    action->setObjectName(QStringLiteral("recent%1").arg(i + 1));
    connect(action, &QAction::triggered, this, [this, file = files[i]] { openFile(file); });
  }
  recentMenu_->setEnabled(!files.isEmpty());
}

void TForm1::restoreLastSession() {
  // The recovery file is a level file, read by the level reader; the map
  // comes back as one undo step and keeps the current file name.
  LevelData level;
  if (std::string error = readLevelFile(toPath(recoveryFilePath()), level); !error.empty()) {
    showError(error);
    return;
  }
  run(
      [&] {
        core_.setLevel(level);
        core_.drawMap();
      },
      kRestoreSession);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Nothing is asked: changes never saved go silently to the recovery file,
  // and a failure to write it stops nothing.
  if (core_.started() && changedSinceSaved()) {
    const QString path = recoveryFilePath();
    if (QDir().mkpath(QFileInfo(path).absolutePath())) {
      StartFields fields = core_.startFields();
      writeLevelFile(toPath(path), core_.kinds(), core_.rotations(), fields);
    }
  }
  QMainWindow::closeEvent(event);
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
  if (zoom == view_.zoom) return;
  view_.zoom = zoom;
  placeControls();
  showCore();
}

// The controls right of the map move right with its growth, those right of
// the palette further by the palette's growth, those below the palette down
// by it; at 1x every control stands where the form puts it.
void TForm1::placeControls() {
  const int z = view_.zoom;
  const int mapGrowth = kMapPixels * (z - 1);
  const int paletteGrowth = 30 * (z - 1), bandGrowth = 25 * (z - 1);
  Image2->move(336 + mapGrowth, 8);
  QSize extent(8 + kMapPixels * z + 8, 8 + kMapPixels * z + 8);
  for (const auto& [widget, at] : places_) {
    const bool besidePalette = at.x() >= 366;
    const QPoint moved(at.x() + mapGrowth + (besidePalette ? paletteGrowth : 0),
                       at.y() + (besidePalette ? 0 : bandGrowth));
    widget->move(moved);
    extent = extent.expandedTo(QSize(moved.x() + widget->width() + 8, 0));
  }
  const Qt::ScrollBarPolicy bars = z == 1 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  scroll_->setHorizontalScrollBarPolicy(bars);
  scroll_->setVerticalScrollBarPolicy(bars);
  client_->setMinimumSize(z == 1 ? QSize() : extent);
  // The window grows to show the zoomed view where the screen has room, and
  // goes back to its own size at 1x.
  if (!baseClientSize_.isValid()) baseClientSize_ = size();
  if (z == 1) {
    resize(baseClientSize_);
  } else {
    QSize wanted = extent + QSize(0, menuBar()->sizeHint().height());
    if (const QScreen* screen = this->screen()) {
      wanted = wanted.boundedTo(screen->availableGeometry().size() - QSize(40, 80));
    }
    resize(wanted.expandedTo(baseClientSize_));
  }
}

void TForm1::setGridShown(bool shown) {
  view_.grid = shown;
  showMap();
}

void TForm1::setOverlayShown(bool shown) {
  view_.overlay = shown;
  if (auto* item = findChild<QAction*>("overlay"); item && item->isChecked() != shown) {
    item->setChecked(shown);
  }
  showMap();
}

void TForm1::checkTrack() {
  const CarStart start = carStart(core_.startFields());
  check_ = qv::editor::checkTrack(core_.kinds(), start.values);
  setOverlayShown(true);
  QString text;
  QMessageBox::Icon icon = QMessageBox::Information;
  if (check_->unreachable == 0) {
    text = QStringLiteral("Die Strecke ist befahrbar: eine Runde ist %1 Felder lang.")
               .arg(check_->lapCells);
  } else {
    icon = QMessageBox::Warning;
    text = QStringLiteral("Checkpoint %1 ist nicht erreichbar.").arg(check_->unreachable);
  }
  if (check_->startOnWall) {
    icon = QMessageBox::Warning;
    text += QStringLiteral("\nDer Start (%1, %2) steht auf einer Wand.")
                .arg(check_->start.x)
                .arg(check_->start.y);
  }
  messageBox_(icon, kProgramTitle, text);
}

void TForm1::testDrive() {
  const QString game = findGameProgram();
  if (game.isEmpty()) {
    messageBox_(QMessageBox::Critical, kProgramTitle,
                QStringLiteral("Das Spiel %1 wurde nicht gefunden.").arg(kGameProgram));
    return;
  }
  // A folder of its own for the drive's level: never the user's file.
  auto folder =
      std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/trackedit-XXXXXX"));
  if (!folder->isValid()) {
    showError("File access denied");
    return;
  }
  const QString level = folder->filePath(QStringLiteral("probefahrt.lvl"));
  StartFields fields = core_.startFields();  // ruled for the drive only
  if (std::string error = writeLevelFile(toPath(level), core_.kinds(), core_.rotations(), fields);
      !error.empty()) {
    showError(error);
    return;
  }
  // The game runs beside the editor, started directly (no shell), in the
  // editor's working folder where its data files are.
  auto* process = new QProcess(this);
  process->setProgram(game);
  process->setArguments({QStringLiteral("--skip-intro"), level});
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  drives_.push_back({process, std::move(folder)});
  auto end = [this, process] {
    // The drive's folder and level go when the game has ended.
    drives_.remove_if([process](const TestDrive& drive) { return drive.process == process; });
    process->deleteLater();
  };
  connect(process, &QProcess::finished, this, end);
  connect(process, &QProcess::errorOccurred, this, [this, process, end](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    end();
    messageBox_(QMessageBox::Critical, kProgramTitle,
                QStringLiteral("Das Spiel %1 ließ sich nicht starten.").arg(process->program()));
  });
  process->start();
}

void TForm1::Ende1Click() {
  close();
}

void TForm1::Info1Click() {
  messageBox_(QMessageBox::Information, kProgramTitle, kInfoText.data());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Ctrl + wheel over the view zooms.
  if (type == QEvent::Wheel && watched == scroll_->viewport()) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      const int delta = wheel->angleDelta().y();
      if (delta != 0) setZoom(view_.zoom + (delta > 0 ? 1 : -1));
      return true;
    }
    return false;
  }
  // The fields would take the undo keys for their own text: the editor's
  // commands come first.
  if (type == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
        key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y)) {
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

void TForm1::fitFrame() {
  if (placed_ || !windowHandle()) return;
  // The outer frame, title bar included, is 514 x 379; where the window
  // system draws a frame the client area is that much smaller.
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  placed_ = true;
  resize(kOuterWidth - frame.left() - frame.right(), kOuterHeight - frame.top() - frame.bottom());
  move(kLeft, kTop);
}

}  // namespace qv::editor
