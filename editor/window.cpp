#include "editor/window.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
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
  std::function<void(MouseButton, int, int)> onPress;
  std::function<void(int, int)> onMove;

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
    if (button && onPress) onPress(*button, at.x(), at.y());
  }
  // The second press of a double click is a press like any other.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    if (onMove) onMove(at.x(), at.y());
  }
};

QFont windowFont() {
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

struct LabelPlace {
  int number;
  int left, top;
  bool link;
};

constexpr LabelPlace kLabelPlaces[] = {
    {10, 367, 10, false}, {11, 367, 26, false}, {12, 367, 42, false}, {13, 337, 34, true},
    {14, 337, 48, true},  {15, 337, 64, true},  {16, 337, 80, true},  {7, 372, 76, true},
    {5, 405, 64, true},   {6, 402, 86, true},   {8, 436, 76, true},   {9, 467, 62, true},
    {17, 337, 112, true}, {18, 337, 128, true}, {19, 337, 144, true}, {1, 336, 168, false},
    {2, 336, 184, false}, {3, 336, 208, false}, {4, 336, 224, false}, {20, 337, 248, true},
    {21, 337, 264, true},
};

std::filesystem::path toPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

}  // namespace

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
  QFile file;
  if (fd < 0) return kCannotOpenSheet;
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
  // Outer frame at (192, 107); the frame's own size is taken off once the
  // window system tells it (showEvent).
  move(kLeft, kTop);
  resize(kOuterWidth, kOuterHeight);
  FormCreate();
}

void TForm1::buildControls() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);

  auto* client = new QWidget(this);
  client->setObjectName("client");
  client->setFont(windowFont());
  client->setFocusPolicy(Qt::NoFocus);
  setCentralWidget(client);

  auto* map = new PictureLabel(client);
  map->setObjectName("Image1");
  map->setGeometry(8, 8, 320, 320);
  map->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  map->setCursor(Qt::CrossCursor);
  map->setMouseTracking(true);
  map->onPress = [this](MouseButton button, int x, int y) {
    run([&] { core_.Image1MouseDown(button, x, y); });
  };
  // A move changes two labels only: the pictures stay as they are.
  map->onMove = [this](int x, int y) {
    core_.Image1MouseMove(x, y);
    showTexts();
  };
  Image1 = map;

  auto* palettePicture = new PictureLabel(client);
  palettePicture->setObjectName("Image2");
  palettePicture->setGeometry(336, 8, 30, 100);
  palettePicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  palettePicture->onPress = [this](MouseButton button, int x, int y) {
    run([&] { core_.Image2MouseDown(button, x, y); });
  };
  Image2 = palettePicture;

  for (int i = 0; i < 3; ++i) {
    auto* edit = new QLineEdit(QString::fromStdString(core_.editText[i]), client);
    edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    edit->setGeometry(411, 8 + 16 * i, 25, 17);
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->installEventFilter(this);
    // The field's text is the core's start value at all times.
    connect(edit, &QLineEdit::textChanged, this,
            [this, i](const QString& text) { core_.editText[i] = text.toStdString(); });
    edits_[i] = edit;
  }
  setTabOrder(edits_[0], edits_[1]);
  setTabOrder(edits_[1], edits_[2]);

  const QFont link = linkFont();
  for (const LabelPlace& place : kLabelPlaces) {
    auto* label = new ClickLabel(client);
    label->setObjectName(QStringLiteral("Label%1").arg(place.number));
    label->setFocusPolicy(Qt::NoFocus);
    label->move(place.left, place.top);
    if (place.link) {
      label->setFont(link);
      QPalette text = label->palette();
      text.setColor(QPalette::WindowText, palette.color(QPalette::WindowText));
      label->setPalette(text);
      label->onClick = [this, n = place.number] {
        run([&] {
          switch (n) {
            case 5:
              core_.Label5Click();
              break;
            case 6:
              core_.Label6Click();
              break;
            case 7:
              core_.Label7Click();
              break;
            case 8:
              core_.Label8Click();
              break;
            case 9:
              core_.Label9Click();
              break;
            case 13:
              core_.Label13Click();
              break;
            case 14:
              core_.Label14Click();
              break;
            case 15:
              core_.Label15Click();
              break;
            case 16:
              core_.Label16Click();
              break;
            case 17:
              core_.Label17Click();
              break;
            case 18:
              core_.Label18Click();
              break;
            case 19:
              core_.Label19Click();
              break;
            case 20:
              core_.Label20Click();
              break;
            case 21:
              core_.Label21Click();
              break;
            default:
              break;
          }
        });
      };
    }
    labels_[place.number] = label;
  }
  installEventFilter(this);
}

void TForm1::buildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  bar->setFocusPolicy(Qt::NoFocus);
  Datei1 = bar->addMenu(QStringLiteral("&Datei"));
  Datei1->setObjectName("Datei1");
  Datei1->menuAction()->setObjectName("Datei1Action");
  auto item = [this](const char* name, const QString& text, void (TForm1::*handler)()) {
    QAction* action = Datei1->addAction(text);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  item("N1", QStringLiteral("Level &neu erstellen"), &TForm1::N1Click);
  item("Levelffnen1", QStringLiteral("Level &öffnen"), &TForm1::Levelffnen1Click);
  item("N2", QStringLiteral("Level &speichern"), &TForm1::N2Click);
  Datei1->addSeparator()->setObjectName("N3");
  item("Ende1", QStringLiteral("&Beenden"), &TForm1::Ende1Click);
  // "Info" is a command of the menu bar itself, not a menu.
  QAction* info = bar->addAction(QStringLiteral("Info"));
  info->setObjectName("Info1");
  connect(info, &QAction::triggered, this, [this] { Info1Click(); });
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
  if (error.empty()) error = core_.FormCreate(sheet);
  showCore();
  if (!error.empty()) showError(error);
}

void TForm1::run(const std::function<void()>& command) {
  command();
  showCore();
}

void TForm1::showCore() {
  showTexts();
  Image1->setPixmap(QPixmap::fromImage(toImage(core_.Image1, core_.Image1.height)));
  Image2->setFixedSize(core_.Image2.width, core_.image2Height);
  Image2->setPixmap(QPixmap::fromImage(toImage(core_.Image2, core_.image2Height)));
}

void TForm1::showTexts() {
  const QString caption = QString::fromStdString(core_.caption);
  if (windowTitle() != caption) setWindowTitle(caption);
  for (int n = 1; n <= 21; ++n) {
    QLabel* label = labels_[n];
    const QString text = QString::fromStdString(core_.labelText[n]);
    if (label->text() != text || label->size() != label->sizeHint()) {
      label->setText(text);
      label->adjustSize();
    }
  }
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    const QString text = QString::fromStdString(core_.editText[i]);
    if (edits_[i]->text() != text) edits_[i]->setText(text);
  }
}

void TForm1::showError(const std::string& message) {
  messageBox_(QMessageBox::Critical, kProgramTitle, QString::fromStdString(message) + '.');
}

void TForm1::takeFieldTexts() {
  for (std::size_t i = 0; i < edits_.size(); ++i)
    core_.editText[i] = edits_[i]->text().toStdString();
}

void TForm1::N1Click() {
  run([&] { core_.N1Click(); });
}

void TForm1::Levelffnen1Click() {
  OpenDialog1->setDirectory(QDir::currentPath());
  OpenDialog1->selectFile(lastOpenName_);
  OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().value(0));
  std::optional<std::filesystem::path> path;
  if (const std::optional<QString> chosen = chooser_->choose(*OpenDialog1)) {
    lastOpenName_ = *chosen;
    path = toPath(*chosen);
  }
  // A failed open leaves the map, the fields and the file name as they were.
  const std::string error = core_.Levelffnen1Click(path);
  showCore();
  if (!error.empty()) showError(error);
}

void TForm1::N2Click() {
  takeFieldTexts();
  SaveDialog1->setDirectory(QDir::currentPath());
  SaveDialog1->selectFile(lastSaveName_);
  SaveDialog1->selectNameFilter(SaveDialog1->nameFilters().value(0));
  std::optional<std::filesystem::path> path;
  if (const std::optional<QString> chosen = chooser_->choose(*SaveDialog1)) {
    lastSaveName_ = withDefaultSuffix(*chosen);
    path = toPath(lastSaveName_);
  }
  // The start-field rule shows in the fields once the layers are written; the
  // file name changes only once the level is saved.
  const std::string error = core_.N2Click(path);
  showCore();
  if (!error.empty()) showError(error);
}

void TForm1::Ende1Click() {
  close();
}

void TForm1::Info1Click() {
  messageBox_(QMessageBox::Information, kProgramTitle, kInfoText);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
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
        if (type == QEvent::KeyPress) {
          run([&] { core_.FormKeyDown(code); });
        } else if (!key->isAutoRepeat()) {
          run([&] { core_.FormKeyUp(code); });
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
