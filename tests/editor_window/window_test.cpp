#include "editor/window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>

#include "editor/surroundings.h"
#include "tests/child_process.h"

namespace qv::editor {
namespace {

// Every pixel of the synthetic sheet tells which tile pixel it is; none is
// pure red, and red, green and blue all differ so a swapped channel shows.
QColor sheetColour(int rotation, int kind, int px, int py) {
  return QColor(kind * 8 + rotation, px * 40 + py * 5, 100 + rotation * 30);
}

QImage makeSheet() {
  QImage sheet(30, 100, QImage::Format_RGB32);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 30; ++x) {
      const int kind = (y % 25) / 5 * 6 + x / 5 + 1;
      sheet.setPixelColor(x, y, sheetColour(y / 25 + 1, kind, x % 5 + 1, y % 5 + 1));
    }
  }
  return sheet;
}

const QColor kRed(255, 0, 0);

struct Box {
  QMessageBox::Icon icon;
  QString title;
  QString text;
};

// What a dialog looked like when the window showed it.
struct DialogSeen {
  QString title;
  QFileDialog::AcceptMode acceptMode;
  QFileDialog::FileMode fileMode;
  bool confirmOverwrite;
  bool native;
  QStringList nameFilters;
  QString selectedNameFilter;
  QString defaultSuffix;
  QString directory;
  QStringList selectedFiles;
};

// Answers the window's dialogs from a queue: a path, or nothing (cancel).
class StubChooser : public FileChooser {
 public:
  std::deque<std::optional<QString>> answers;
  std::vector<DialogSeen> seen;

  std::optional<QString> choose(QFileDialog& d) override {
    seen.push_back({d.windowTitle(), d.acceptMode(), d.fileMode(),
                    !d.testOption(QFileDialog::DontConfirmOverwrite),
                    !d.testOption(QFileDialog::DontUseNativeDialog), d.nameFilters(),
                    d.selectedNameFilter(), d.defaultSuffix(), d.directory().absolutePath(),
                    d.selectedFiles()});
    if (answers.empty()) return std::nullopt;
    std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    // Each window opens with the view of a first start.
    editorSettings().remove(QStringLiteral("view"));
  }
  void TearDown() override {
    form_.reset();
    QDir::setCurrent(previous_);
  }

  // Opens the window in the test folder, with the synthetic sheet unless the
  // test has put its own select.bmp there (or none).
  TForm1& openWindow(bool writeSheet = true, bool realDialogs = false) {
    if (writeSheet) {
      EXPECT_TRUE(makeSheet().save(path("select.bmp"), "BMP"));
    }
    auto chooser = std::make_unique<StubChooser>();
    chooser_ = chooser.get();
    form_ = std::make_unique<TForm1>(
        realDialogs ? nullptr : std::move(chooser),
        [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
          boxes_.push_back({icon, title, text});
        });
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
  }

  template <class T>
  T* child(const QString& name) {
    T* found = form_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  QLabel* labelWidget(int n) { return child<QLabel>(QStringLiteral("Label%1").arg(n)); }
  QString label(int n) { return labelWidget(n)->text(); }
  QLineEdit* edit(int n) { return child<QLineEdit>(QStringLiteral("Edit%1").arg(n)); }
  QImage picture(const char* name) { return child<QLabel>(name)->pixmap().toImage(); }
  void trigger(const char* action) { child<QAction>(action)->trigger(); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  // Saves the level through the save command and gives the file's bytes.
  QByteArray saveAs(const QString& name) {
    chooser_->answers = {path(name)};
    trigger("N2");
    return readAll(path(name));
  }
  QImage corePicture() const {
    return toImage(form_->core().mapPicture(), form_->core().mapPicture().height);
  }
  // A map whose every cell differs from its neighbours in kind and rotation,
  // with the start fields 20, 30, 64, written to `name`.
  void writePatternLevel(const QString& name, int seed = 0) {
    MapLayer kind{}, rotation{};
    for (int x = 1; x <= 64; ++x) {
      for (int y = 1; y <= 64; ++y) {
        kind[x][y] = static_cast<std::uint8_t>((x * 7 + y * 3 + seed) % 30 + 1);
        rotation[x][y] = static_cast<std::uint8_t>((x + 2 * y + seed) % 4 + 1);
      }
    }
    StartFields fields = {"20", "30", "64"};
    writeFile(path(name), QByteArray::fromStdString(formatLevel(kind, rotation, fields)));
  }
  void clickCell(int x, int y) { clickCellWith({x, y}, {}); }
  void clickCellWith(Cell cell, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(
        child<QWidget>("Image1"), Qt::LeftButton, modifiers,
        QPoint(5 * form_->zoom() * (cell.x - 1) + 2, 5 * form_->zoom() * (cell.y - 1) + 2));
  }
  // A left drag over the map from one cell to another with the keys held.
  void leftDrag(Cell from, Cell to, Qt::KeyboardModifiers modifiers) {
    QWidget* map = child<QWidget>("Image1");
    const int size = 5 * form_->zoom();
    auto at = [size](Cell c) { return QPoint(size * (c.x - 1) + 2, size * (c.y - 1) + 2); };
    QTest::mousePress(map, Qt::LeftButton, modifiers, at(from));
    QMouseEvent move(QEvent::MouseMove, at(to), map->mapToGlobal(at(to)), Qt::NoButton,
                     Qt::LeftButton, modifiers);
    QApplication::sendEvent(map, &move);
    QTest::mouseRelease(map, Qt::LeftButton, modifiers, at(to));
  }
  // A Ctrl + left drag: a painted stroke.
  void paintStroke(Cell from, Cell to) { leftDrag(from, to, Qt::ControlModifier); }
  QString caption(const QString& name) const {
    return QStringLiteral("Quarvel 2002 - Editor 0.6a - ") + name;
  }
  void activate() {
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // The map cell (x, y) must show kind and rotation from the sheet, apart
  // from the pixel of a mark.
  void expectMapCell(const QImage& map, int x, int y, int kind, int rotation) {
    for (int px = 1; px <= 5; ++px) {
      for (int py = 1; py <= 5; ++py) {
        if (px == 2 && py == 2 && map.pixelColor(5 * (x - 1) + 1, 5 * (y - 1) + 1) == kRed)
          continue;
        ASSERT_EQ(map.pixelColor(5 * (x - 1) + px - 1, 5 * (y - 1) + py - 1),
                  sheetColour(rotation, kind, px, py))
            << "cell " << x << "," << y << " pixel " << px << "," << py;
      }
    }
  }

  QTemporaryDir dir_;
  QString previous_;
  std::unique_ptr<TForm1> form_;
  StubChooser* chooser_ = nullptr;
  std::vector<Box> boxes_;
};

TEST_F(WindowTest, StartUpShowsTheFreshLevel) {
  TForm1& form = openWindow();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(form.windowTitle(), caption("noname.lvl"));
  const QImage map = picture("Image1");
  ASSERT_EQ(map.size(), QSize(320, 320));
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x < 320; ++x) {
      const QColor want = x == 1 && y == 1 ? kRed : sheetColour(1, 1, x % 5 + 1, y % 5 + 1);
      ASSERT_EQ(map.pixelColor(x, y), want) << x << "," << y;
    }
  }
  // The palette control shows the sheet's top band, the mark on kind 1.
  EXPECT_EQ(child<QLabel>("Image2")->size(), QSize(30, 25));
  const QImage palette = picture("Image2");
  ASSERT_EQ(palette.size(), QSize(30, 25));
  const QImage sheet = makeSheet();
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 30; ++x) {
      ASSERT_EQ(palette.pixelColor(x, y), x == 1 && y == 1 ? kRed : sheet.pixelColor(x, y));
    }
  }
  EXPECT_EQ(edit(1)->text(), "1");
  EXPECT_EQ(edit(2)->text(), "1");
  EXPECT_EQ(edit(3)->text(), "0");
  const std::pair<int, QString> labels[] = {{1, "Cursor X: 1"},
                                            {4, "Current Y: -"},
                                            {9, "Zeichne"},
                                            {12, "Player R:"},
                                            {13, "> 0°"},
                                            {16, "270°"},
                                            {18, "Auswahl1: 1 - 1"},
                                            {19, "Auswahl2: 64 - 64"},
                                            {20, "> Untergrund vernichten"}};
  for (const auto& [n, text] : labels) EXPECT_EQ(label(n), text) << "Label" << n;
}

TEST_F(WindowTest, WindowControlsMenuAndFocus) {
  TForm1& form = openWindow();
  EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(192, 107));
  EXPECT_EQ(form.frameGeometry().size(), QSize(514, 379));
  EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));

  QStringList names = {"MainMenu1", "Datei1", "N1",    "Levelffnen1", "N2",
                       "N3",        "Ende1",  "Info1", "OpenDialog1", "SaveDialog1",
                       "Image1",    "Image2", "Edit1", "Edit2",       "Edit3"};
  for (int n = 1; n <= 21; ++n) names << QStringLiteral("Label%1").arg(n);
  for (const QString& name : names)
    EXPECT_NE(form.findChild<QObject*>(name), nullptr) << name.toStdString();

  // The menu bar holds the file menu first and the Info command last, the
  // editor's two menus between them; the form's items have no shortcuts.
  const QList<QAction*> bar = form.menuBar()->actions();
  ASSERT_EQ(bar.size(), 4);
  EXPECT_EQ(bar[0]->menu(), child<QMenu>("Datei1"));
  EXPECT_EQ(bar[0]->text(), "&Datei");
  EXPECT_EQ(bar[1]->text(), "Bearbeiten");
  EXPECT_EQ(bar[2]->text(), "Ansicht");
  EXPECT_EQ(bar[3]->objectName(), "Info1");
  EXPECT_EQ(bar[3]->text(), "Info");
  EXPECT_EQ(bar[3]->menu(), nullptr);
  QStringList items;
  for (QAction* action : child<QMenu>("Datei1")->actions()) {
    items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    if (QStringList{"N1", "Levelffnen1", "N2", "Ende1"}.contains(action->objectName())) {
      EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
  }
  // The 2002 items in their places, the editor's after them.
  EXPECT_EQ(items, (QStringList{"Level &neu erstellen", "Level &öffnen", "Level &speichern", "-",
                                "&Beenden", "-", "Zuletzt geöffnet",
                                "Letzte Sitzung wiederherstellen", "-", "Probefahrt"}));
  EXPECT_EQ(child<QAction>("testDrive")->shortcut(), QKeySequence(Qt::Key_F5));

  // Link labels underlined at 11 pixels, plain ones in the 8-point window font.
  EXPECT_TRUE(labelWidget(13)->font().underline());
  EXPECT_EQ(labelWidget(13)->font().pixelSize(), 11);
  EXPECT_FALSE(labelWidget(1)->font().underline());
  EXPECT_EQ(labelWidget(1)->font().pointSize(), 8);
  EXPECT_EQ(child<QWidget>("Image1")->cursor().shape(), Qt::CrossCursor);

  // Only the start fields take the focus; it starts in Edit1.
  activate();
  EXPECT_EQ(QApplication::focusWidget(), edit(1));
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    if (qobject_cast<QLineEdit*>(widget) || widget->window() != &form) continue;
    if (widget->parentWidget() && qobject_cast<QLineEdit*>(widget->parentWidget())) continue;
    EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << widget->objectName().toStdString();
  }
  QTest::keyClick(edit(1), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), edit(2));
}

TEST_F(WindowTest, MapClicksMoveTheCursorAndMovesTellTheCell) {
  openWindow();
  QWidget* map = child<QWidget>("Image1");
  QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(47, 98));
  EXPECT_EQ(label(1), "Cursor X: 10");
  EXPECT_EQ(label(2), "Cursor Y: 20");
  QImage shown = picture("Image1");
  EXPECT_EQ(shown.pixelColor(46, 96), kRed);
  EXPECT_EQ(shown.pixelColor(1, 1), sheetColour(1, 1, 2, 2));

  QTest::mouseMove(map, QPoint(100, 52));
  EXPECT_EQ(label(3), "Current X: 21");
  EXPECT_EQ(label(4), "Current Y: 11");
  // Dragging beyond the view goes on reporting, outside the map's range.
  QTest::mousePress(map, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseMove(map, QPoint(340, -10));
  EXPECT_EQ(label(3), "Current X: 69");
  EXPECT_EQ(label(4), "Current Y: -1");
  QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(340, -10));
  EXPECT_EQ(label(1), "Cursor X: 1");

  // A palette click puts its kind on the map cursor's cell.
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(12, 7));
  expectMapCell(picture("Image1"), 1, 1, 9, 1);
  EXPECT_EQ(picture("Image2").pixelColor(11, 6), kRed);
}

TEST_F(WindowTest, DigitsTypedInAFieldChooseRotationsAndStayInTheField) {
  openWindow();
  activate();
  struct Case {
    int field;
    const char* typed;
    QString text;
    int rotation;
  };
  const Case cases[] = {{1, "3", "13", 3}, {2, "42", "142", 2}, {3, "4", "04", 4}};
  const QImage sheet = makeSheet();
  for (const Case& c : cases) {
    edit(c.field)->setFocus();
    QTest::keyClicks(edit(c.field), c.typed);
    EXPECT_EQ(edit(c.field)->text(), c.text);
    for (int r = 1; r <= 4; ++r) {
      const QString name = QStringList{"0°", "90°", "180°", "270°"}[r - 1];
      EXPECT_EQ(label(12 + r), (r == c.rotation ? "> " : "") + name) << c.typed;
      EXPECT_EQ(labelWidget(12 + r)->width(), labelWidget(12 + r)->sizeHint().width());
    }
    // The palette shows the chosen rotation's band.
    const QImage palette = picture("Image2");
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 30; ++x) {
        if (x == 1 && y == 1) continue;
        ASSERT_EQ(palette.pixelColor(x, y), sheet.pixelColor(x, y + 25 * (c.rotation - 1)));
      }
    }
  }
  EXPECT_EQ(form_->core().startFields(), (StartFields{"13", "142", "04"}));
}

TEST_F(WindowTest, KeysReachTheCoreOnceAndTheFieldToo) {
  openWindow();
  activate();
  QLineEdit* field = edit(1);
  // The field passes Down on to the window; the core must see it once.
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(label(2), "Cursor Y: 2");
  QTest::keyClick(field, Qt::Key_Right);
  EXPECT_EQ(label(1), "Cursor X: 2");
  // Shift with the arrows moves the palette cursor instead.
  QTest::keyPress(field, Qt::Key_Shift);
  QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyRelease(field, Qt::Key_Shift);
  EXPECT_EQ(label(1), "Cursor X: 2");
  EXPECT_EQ(picture("Image2").pixelColor(6, 1), kRed);
  QTest::keyClick(field, Qt::Key_Return);
  expectMapCell(picture("Image1"), 2, 2, 2, 1);
  // Held keys repeat, and every repeat is a press.
  for (int i = 0; i < 2; ++i) {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(field, &repeat);
  }
  EXPECT_EQ(label(2), "Cursor Y: 4");
  // With no field focused the window itself takes the keys, once each.
  field->clearFocus();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  QTest::keyClick(form_.get(), Qt::Key_Up);
  EXPECT_EQ(label(2), "Cursor Y: 3");
  EXPECT_EQ(field->text(), "1");
}

TEST_F(WindowTest, LinkLabelsRunTheirCommandsAndFitTheirText) {
  openWindow();
  struct Case {
    int clicked;
    std::vector<std::pair<int, QString>> labels;
  };
  const Case cases[] = {
      {21, {{20, "Untergrund vernichten"}, {21, "> Untergrund verschieben"}}},
      {20, {{20, "> Untergrund vernichten"}, {21, "Untergrund verschieben"}}},
      {19, {{17, "Cursor-Modus"}, {19, "> Auswahl2: 64 - 64"}}},
      {15, {{13, "0°"}, {15, "> 180°"}}},
  };
  for (const Case& c : cases) {
    QTest::mouseClick(labelWidget(c.clicked), Qt::LeftButton);
    for (const auto& [n, text] : c.labels) {
      EXPECT_EQ(label(n), text) << "click on Label" << c.clicked;
      EXPECT_EQ(labelWidget(n)->size(), labelWidget(n)->sizeHint()) << "Label" << n;
    }
  }
  // A click with another button, or a press released elsewhere, is none.
  QTest::mouseClick(labelWidget(17), Qt::RightButton);
  EXPECT_EQ(label(17), "Cursor-Modus");
  QTest::mousePress(labelWidget(17), Qt::LeftButton);
  QTest::mouseRelease(labelWidget(17), Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_EQ(label(17), "Cursor-Modus");
}

TEST_F(WindowTest, SaveWritesTheLevelThroughTheSaveDialog) {
  openWindow();
  chooser_->answers = {path("track")};
  trigger("N2");
  const QByteArray saved = readAll(path("track.lvl"));
  EXPECT_EQ(saved.size(), 16389);
  StartFields fields = {"1", "1", "0"};
  EXPECT_EQ(saved.toStdString(),
            formatLevel(form_->core().kinds(), form_->core().rotations(), fields));
  EXPECT_EQ(form_->windowTitle(), caption(path("track.lvl")));
  EXPECT_TRUE(boxes_.empty());

  ASSERT_EQ(chooser_->seen.size(), 1u);
  const DialogSeen& d = chooser_->seen[0];
  EXPECT_EQ(d.title, "Zorvath - Level speichern");
  EXPECT_EQ(d.acceptMode, QFileDialog::AcceptSave);
  EXPECT_EQ(d.fileMode, QFileDialog::AnyFile);
  EXPECT_FALSE(d.confirmOverwrite);
  EXPECT_FALSE(d.native);
  EXPECT_EQ(d.nameFilters, (QStringList{"Zorvath - Level Dateien (*.lvl)", "Text Dateien (*.txt)",
                                        "Alle Dateien (*)"}));
  EXPECT_EQ(d.selectedNameFilter, d.nameFilters.value(0));
  EXPECT_EQ(d.defaultSuffix, "lvl");
  EXPECT_EQ(d.directory, QDir::currentPath());

  // Saving again over the same file replaces it; the dialog offers the name.
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(27, 22));  // kind 30
  chooser_->answers = {path("track.lvl")};
  trigger("N2");
  ASSERT_EQ(chooser_->seen.size(), 2u);
  EXPECT_EQ(chooser_->seen[1].selectedFiles.value(0), path("track.lvl"));
  EXPECT_EQ(form_->core().kinds()[1][1], 30);
  EXPECT_EQ(readAll(path("track.lvl")).toStdString(),
            formatLevel(form_->core().kinds(), form_->core().rotations(), fields));

  // A cancelled save writes nothing and keeps the caption.
  chooser_->answers = {std::nullopt};
  trigger("N2");
  EXPECT_EQ(form_->windowTitle(), caption(path("track.lvl")));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2);  // select.bmp, track.lvl
}

TEST_F(WindowTest, AStartFieldTooLongIsSavedAsItsDefaultAndShownSo) {
  openWindow();
  activate();
  edit(3)->setFocus();
  QTest::keyClick(edit(3), Qt::Key_Backspace);
  QTest::keyClicks(edit(3), "1234");
  ASSERT_EQ(edit(3)->text(), "1234");
  chooser_->answers = {path("long.lvl")};
  trigger("N2");
  EXPECT_EQ(edit(3)->text(), "0");
  const QByteArray saved = readAll(path("long.lvl"));
  EXPECT_TRUE(saved.endsWith(" 1 1 0")) << saved.right(20).toStdString();
  // The digits chose rotations on the way: the last, 4, turned cell (1, 1).
  EXPECT_EQ(saved.split(' ').value(4096), "192");
}

TEST_F(WindowTest, OpenFillsTheMapAndTheFields) {
  openWindow();
  MapLayer kind{}, rotation{};
  for (int x = 1; x <= 64; ++x) {
    for (int y = 1; y <= 64; ++y) kind[x][y] = rotation[x][y] = 1;
  }
  kind[3][5] = 7;
  rotation[3][5] = 4;
  StartFields fields = {"12", "34", "56"};
  writeFile(path("in.lvl"), QByteArray::fromStdString(formatLevel(kind, rotation, fields)));

  chooser_->answers = {path("in.lvl")};
  trigger("Levelffnen1");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(form_->windowTitle(), caption(path("in.lvl")));
  EXPECT_EQ(edit(1)->text(), "12");
  EXPECT_EQ(edit(2)->text(), "34");
  EXPECT_EQ(edit(3)->text(), "56");
  expectMapCell(picture("Image1"), 3, 5, 7, 4);
  expectMapCell(picture("Image1"), 4, 5, 1, 1);
  ASSERT_EQ(chooser_->seen.size(), 1u);
  EXPECT_EQ(chooser_->seen[0].title, "Zorvath - Level öffnen");
  EXPECT_EQ(chooser_->seen[0].acceptMode, QFileDialog::AcceptOpen);
  EXPECT_EQ(chooser_->seen[0].fileMode, QFileDialog::ExistingFile);
  EXPECT_EQ(chooser_->seen[0].nameFilters.size(), 3);

  // A cancelled open keeps the caption and the map; the dialog offers the
  // name chosen last.
  chooser_->answers = {std::nullopt};
  trigger("Levelffnen1");
  EXPECT_EQ(chooser_->seen[1].selectedFiles.value(0), path("in.lvl"));
  EXPECT_EQ(form_->windowTitle(), caption(path("in.lvl")));
  expectMapCell(picture("Image1"), 3, 5, 7, 4);

  // A new level clears the kinds and the name, and keeps the fields.
  trigger("N1");
  EXPECT_EQ(form_->windowTitle(), caption("noname.lvl"));
  expectMapCell(picture("Image1"), 3, 5, 1, 4);
  EXPECT_EQ(label(18), "Auswahl1 : 1 - 1");
  EXPECT_EQ(edit(1)->text(), "12");
}

TEST_F(WindowTest, FailedOpenOrSaveShowsTheErrorAndLosesNothing) {
  openWindow();
  writeFile(path("bad.lvl"), "1 2 abc");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.lvl"));
  struct Case {
    const char* action;
    QString chosen;
    QString message;
  };
  const Case cases[] = {
      {"Levelffnen1", path("bad.lvl"), "Invalid numeric input."},
      {"Levelffnen1", path("missing.lvl"), "File not found."},
      {"N2", path("nofolder/x.lvl"), "File not found."},
      {"N2", path("folder.lvl"), "File access denied."},
  };
  chooser_->answers = {path("good.lvl")};
  trigger("N2");
  const QByteArray good = readAll(path("good.lvl"));
  ASSERT_EQ(good.size(), 16389);
  edit(1)->setText("7");
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(7, 2));  // kind 2
  const QImage map = picture("Image1");
  for (const Case& c : cases) {
    boxes_.clear();
    chooser_->answers = {c.chosen};
    trigger(c.action);
    ASSERT_EQ(boxes_.size(), 1u) << c.chosen.toStdString();
    EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes_[0].title, "trackedit");
    EXPECT_EQ(boxes_[0].text, c.message) << c.chosen.toStdString();
    EXPECT_EQ(form_->windowTitle(), caption(path("good.lvl")));
    EXPECT_EQ(form_->core().fileName(), path("good.lvl").toStdString());
    EXPECT_EQ(picture("Image1"), map);
    EXPECT_EQ(edit(1)->text(), "7");
    EXPECT_EQ(readAll(path("good.lvl")), good);
  }
}

TEST_F(WindowTest, ABadTileSheetIsReportedAndTheWindowStaysUsable) {
  struct Case {
    const char* what;
    std::function<void(const QString&)> make;
    QString message;
  };
  const Case cases[] = {
      {"missing", [](const QString&) {}, "Cannot open file select.bmp."},
      {"not a picture", [](const QString& p) { writeFile(p, "BM this is no bitmap"); },
       "Bitmap image is not valid."},
      {"a PNG picture", [](const QString& p) { ASSERT_TRUE(makeSheet().save(p, "PNG")); },
       "Bitmap image is not valid."},
      {"too small",
       [](const QString& p) { ASSERT_TRUE(makeSheet().copy(0, 0, 30, 99).save(p, "BMP")); },
       "Bitmap image is not valid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path("select.bmp"));
    c.make(path("select.bmp"));
    boxes_.clear();
    openWindow(false);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes_[0].title, "trackedit");
    EXPECT_EQ(boxes_[0].text, c.message);
    EXPECT_EQ(form_->windowTitle(), caption("noname.lvl"));
    EXPECT_EQ(child<QWidget>("Image2")->height(), 100);

    // Every command on the window is safe and changes no picture.
    activate();
    const QImage map = picture("Image1");
    QTest::mouseClick(child<QWidget>("Image1"), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseClick(child<QWidget>("Image2"), Qt::RightButton, {}, QPoint(12, 12));
    for (int n : {5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 18, 19, 20, 21})
      QTest::mouseClick(labelWidget(n), Qt::LeftButton);
    QTest::keyClicks(edit(1), "2");
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Return, Qt::Key_Shift})
      QTest::keyClick(edit(1), key);
    trigger("N1");
    chooser_->answers = {std::nullopt, path("level")};
    trigger("Levelffnen1");
    trigger("N2");
    EXPECT_EQ(picture("Image1"), map);
    EXPECT_EQ(label(1), "Cursor X: 1");
    EXPECT_EQ(edit(1)->text(), "12");
    // The map holds a fresh level all the same, and saves as one.
    MapLayer fresh{};
    for (auto& column : fresh) column.fill(1);
    StartFields fields = {"12", "1", "0"};
    EXPECT_EQ(readAll(path("level.lvl")).toStdString(), formatLevel(fresh, fresh, fields));
    EXPECT_EQ(boxes_.size(), 1u);
    form_.reset();
    QFile::remove(path("level.lvl"));
  }
}

// A select.bmp that is no plain file cannot be opened, and says so at once:
// a pipe without a writer, a device that never ends, a folder, a socket, and
// links to them.
TEST_F(WindowTest, ATileSheetThatIsNoPlainFileCannotBeOpenedAndNothingBlocks) {
  const std::string fifo = path("fifo.bmp").toStdString();
  const std::string socketPath = path("socket.bmp").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.bmp"));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  QStringList names = {"fifo.bmp", "folder.bmp", "socket.bmp", "/dev/zero"};
  for (const QString& target : QStringList(names)) {
    const QString link = "link-" + QFileInfo(target).fileName();
    ASSERT_TRUE(QFile::link(target, path(link)));
    names << link;
  }
  for (const QString& name : names) {
    const qv::testing::ChildResult result = qv::testing::runInChild([&] {
      Bitmap sheet;
      return loadTileSheet(name.startsWith('/') ? name : path(name), sheet);
    });
    EXPECT_TRUE(result.inTime) << name.toStdString() << " held up the start";
    EXPECT_EQ(result.text, kCannotOpenSheet) << name.toStdString();
  }
  // The window's own start with a pipe for its sheet: the box, then a usable window.
  ASSERT_EQ(::mkfifo(path("select.bmp").toStdString().c_str(), 0666), 0);
  openWindow(false);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Cannot open file select.bmp.");
}

// The editor's start clears its working folder of what saves killed before
// the rename left behind.
TEST_F(WindowTest, StartRemovesLeftoversOfKilledSaves) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const QString stale = QStringLiteral(".track.lvl.trackedit-%1-0.tmp").arg(child);
  writeFile(path(stale), "1 2 3");
  writeFile(path("track.lvl"), "1 2 3");
  openWindow();
  EXPECT_FALSE(QFile::exists(path(stale)));
  EXPECT_TRUE(QFile::exists(path("track.lvl")));
}

TEST_F(WindowTest, InfoTellsTheVersionAndQuitEndsAtOnce) {
  TForm1& form = openWindow();
  trigger("Info1");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes_[0].title, "trackedit");
  const QStringList lines = boxes_[0].text.split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "Quarvel 2002 - Editor 0.6a");
  EXPECT_TRUE(lines[1].contains("2002") && lines[1].contains("Zorvath"));

  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(12, 7));  // an edit
  trigger("Ende1");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(boxes_.size(), 1u);  // nothing asked
}

// The real dialogs: the save dialog adds the suffix to a typed name, the open
// dialog takes no name of a file that does not exist.
TEST_F(WindowTest, TheRealDialogsAddTheSuffixAndRefuseMissingFiles) {
  openWindow(true, true);
  // Plays the user: types the name and accepts; a warning the dialog shows
  // meanwhile is closed, and a dialog still open after that is cancelled.
  QTimer closeWarnings;
  closeWarnings.setInterval(20);
  QObject::connect(&closeWarnings, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->done(QMessageBox::Ok);
  });
  closeWarnings.start();
  bool typed = false;
  auto typeAndAccept = [&typed](const QString& name) {
    typed = false;
    QTimer::singleShot(0, [&typed, name] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (auto* line = dialog->findChild<QLineEdit*>("fileNameEdit")) {
        line->setText(name);
        typed = true;
      }
      QMetaObject::invokeMethod(dialog, "accept");
      if (dialog->isVisible()) dialog->reject();
    });
  };
  typeAndAccept("fresh");
  trigger("N2");
  ASSERT_TRUE(typed);
  EXPECT_EQ(readAll(path("fresh.lvl")).size(), 16389);
  EXPECT_EQ(form_->windowTitle(), caption(path("fresh.lvl")));

  typeAndAccept("missing.lvl");
  trigger("Levelffnen1");
  ASSERT_TRUE(typed);
  EXPECT_EQ(form_->windowTitle(), caption(path("fresh.lvl")));
  EXPECT_TRUE(boxes_.empty());
}

// Every command that changes the map, the start fields or the selection is
// one undo step: undone, the level saves byte for byte as before it; redone,
// as after it.
TEST_F(WindowTest, EveryMapCommandIsUndoneAndRedoneExactly) {
  struct Case {
    const char* what;
    QString undoName;
    std::function<void()> run;
  };
  auto label = [this](int n) {
    return [this, n] { QTest::mouseClick(labelWidget(n), Qt::LeftButton); };
  };
  auto moving = [this](int n) {
    return [this, n] {
      QTest::mouseClick(labelWidget(21), Qt::LeftButton);
      QTest::mouseClick(labelWidget(n), Qt::LeftButton);
    };
  };
  auto key = [this](Qt::Key k) { return [this, k] { QTest::keyClick(edit(1), k); }; };
  const Case cases[] = {
      {"palette left click", "Kachel setzen",
       [this] { QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(17, 12)); }},
      {"palette right click", "Auswahl füllen",
       [this] {
         QTest::mouseClick(child<QWidget>("Image2"), Qt::RightButton, {}, QPoint(17, 12));
       }},
      {"Enter", "Kachel setzen", key(Qt::Key_Return)},
      {"rotation label", "Drehung", label(15)},
      {"digit key", "Drehung", key(Qt::Key_4)},
      {"Hoch", "Verschieben", label(5)},
      {"Runter", "Verschieben", label(6)},
      {"Links", "Verschieben", label(7)},
      {"Rechts", "Verschieben", label(8)},
      {"Hoch moving", "Verschieben", moving(5)},
      {"Runter moving", "Verschieben", moving(6)},
      {"Links moving", "Verschieben", moving(7)},
      {"Rechts moving", "Verschieben", moving(8)},
      {"typing", "Eingabe", [this] { QTest::keyClicks(edit(2), "ab"); }},  // one step
      {"new level", "Level neu erstellen", [this] { trigger("N1"); }},
      {"open", "Level öffnen",
       [this] {
         chooser_->answers = {path("other.lvl")};
         trigger("Levelffnen1");
       }},
      {"painting", "Malen",
       [this] {
         paintStroke({3, 3}, {20, 9});
       }},
      // The saves before have removed the recovery file: it is put back.
      {"last session", "Letzte Sitzung wiederherstellen",
       [this] {
         QFile::remove(recoveryFilePath());
         ASSERT_TRUE(QFile::copy(path("other.lvl"), recoveryFilePath()));
         trigger("restoreSession");
       }},
  };
  writePatternLevel("start.lvl");
  writePatternLevel("other.lvl", 5);
  QDir().mkpath(QFileInfo(recoveryFilePath()).absolutePath());
  QFile::remove(recoveryFilePath());
  ASSERT_TRUE(QFile::copy(path("other.lvl"), recoveryFilePath()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openWindow();
    activate();
    form_->openFile(path("start.lvl"));
    // A selection inside the map, so that every shift can ac
    QTest::mouseClick(labelWidget(19), Qt::LeftButton);
    clickCell(40, 40);
    QTest::mouseClick(labelWidget(18), Qt::LeftButton);
    clickCell(10, 12);
    clickCell(5, 6);
    QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(7, 2));  // kind 2
    clickCell(6, 7);  // kind 4 in rotation 1
    const QByteArray before = saveAs("before.lvl");
    const int steps = form_->undoStack().count();
    c.run();
    const QByteArray after = saveAs("after.lvl");
    ASSERT_NE(after, before);
    EXPECT_EQ(form_->undoStack().count(), steps + 1);
    EXPECT_EQ(child<QAction>("undo")->text(), "Rückgängig " + c.undoName);
    trigger("undo");
    EXPECT_EQ(saveAs("undone.lvl"), before);
    EXPECT_EQ(child<QAction>("redo")->text(), "Wiederholen " + c.undoName);
    trigger("redo");
    EXPECT_EQ(saveAs("redone.lvl"), after);
    // The keys do the same.
    QTest::keyClick(edit(1), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(saveAs("undone.lvl"), before);
    QTest::keyClick(edit(1), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(saveAs("redone.lvl"), after);
    QTest::keyClick(edit(1), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(edit(1), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(saveAs("redone.lvl"), after);
    form_.reset();
  }
  QFile::remove(recoveryFilePath());
}

// Undoing an open or a new level gives back the file name with the map: the
// caption and the next save's default are the level's own again.
TEST_F(WindowTest, UndoGivesBackTheFileNameOfOpensAndNewLevels) {
  writePatternLevel("river.lvl", 1);
  writePatternLevel("desert.lvl", 2);
  openWindow();
  form_->openFile(path("river.lvl"));
  const MapLayer river = form_->core().kinds();
  form_->openFile(path("desert.lvl"));
  trigger("undo");
  EXPECT_EQ(form_->core().kinds(), river);
  EXPECT_EQ(form_->windowTitle(), caption(path("river.lvl")));
  EXPECT_EQ(form_->core().fileName(), path("river.lvl").toStdString());
  trigger("redo");
  EXPECT_EQ(form_->windowTitle(), caption(path("desert.lvl")));
  trigger("N1");
  EXPECT_EQ(form_->windowTitle(), caption("noname.lvl"));
  trigger("undo");
  EXPECT_EQ(form_->windowTitle(), caption(path("desert.lvl")));
  // A command on the map keeps the name the level has now, saved meanwhile.
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(12, 7));
  saveAs("copy.lvl");
  trigger("undo");
  EXPECT_EQ(form_->windowTitle(), caption(path("copy.lvl")));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(WindowTest, RandomCommandsUndoneToTheStartGiveTheFreshMap) {
  openWindow();
  const QByteArray fresh = saveAs("fresh.lvl");
  std::mt19937 random(14);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  using Handler = void (TForm1::*)();
  const Handler labels[] = {&TForm1::Label5Click,  &TForm1::Label6Click,  &TForm1::Label7Click,
                            &TForm1::Label8Click,  &TForm1::Label9Click,  &TForm1::Label13Click,
                            &TForm1::Label14Click, &TForm1::Label15Click, &TForm1::Label16Click,
                            &TForm1::Label17Click, &TForm1::Label18Click, &TForm1::Label19Click,
                            &TForm1::Label20Click, &TForm1::Label21Click, &TForm1::N1Click};
  const int keys[] = {13, 16, 37, 38, 39, 40, 49, 50, 51, 52};
  for (int step = 0; step < 400; ++step) {
    switch (pick(5)) {
      case 0:
        (form_.get()->*labels[pick(std::size(labels))])();
        break;
      case 1:
        form_->FormKeyDown(keys[pick(std::size(keys))]);
        if (pick(2)) form_->FormKeyUp(16);
        break;
      case 2:
        form_->Image1MouseDown(MouseButton::Left, pick(320), pick(320));
        break;
      case 3:
        form_->Image2MouseDown(pick(2) ? MouseButton::Left : MouseButton::Right, pick(30),
                               pick(25));
        break;
      case 4:
        paintStroke({pick(64) + 1, pick(64) + 1}, {pick(64) + 1, pick(64) + 1});
        break;
    }
  }
  const QByteArray last = saveAs("last.lvl");
  ASSERT_NE(last, fresh);
  while (form_->undoStack().canUndo()) form_->undo();
  EXPECT_EQ(saveAs("back.lvl"), fresh);
  EXPECT_EQ(picture("Image1"), corePicture());
  while (form_->undoStack().canRedo()) form_->redo();
  EXPECT_EQ(saveAs("again.lvl"), last);
}

TEST_F(WindowTest, ZoomScalesTheViewsAndClicksLandOnTheirCells) {
  openWindow();
  std::vector<std::pair<QWidget*, QRect>> at1x;
  for (QWidget* widget : form_->findChildren<QWidget*>())
    at1x.emplace_back(widget, widget->geometry());
  const QRect frame = form_->frameGeometry();
  for (int zoom = 2; zoom <= 4; ++zoom) {
    SCOPED_TRACE(zoom);
    trigger(QStringLiteral("zoom%1").arg(zoom).toLatin1().constData());
    EXPECT_EQ(form_->zoom(), zoom);
    EXPECT_EQ(child<QWidget>("Image2")->size(), QSize(30, 25) * zoom);
    // A click at the last pixels of a cell lands on that cell.
    QTest::mouseClick(child<QWidget>("Image1"), Qt::LeftButton, {},
                      QPoint(zoom * 5 * 10 - 1, zoom * 5 * 19 + zoom * 5 - 1));
    EXPECT_EQ(label(1), "Cursor X: 10");
    EXPECT_EQ(label(2), "Cursor Y: 20");
    QTest::mouseMove(child<QWidget>("Image1"), QPoint(zoom * 5 * 3, zoom * 5 * 4 - 1));
    EXPECT_EQ(label(3), "Current X: 4");
    EXPECT_EQ(label(4), "Current Y: 4");
    // Nearest neighbour: every view pixel is the core's pixel under it, but
    // for the cursor frame, which lies round the cursor's cell.
    const QImage map = picture("Image1");
    ASSERT_EQ(map.size(), QSize(320, 320) * zoom);
    const QImage core = corePicture();
    const QRect cursorFrame(zoom * 5 * 9 - 1, zoom * 5 * 19 - 1, zoom * 5 + 2, zoom * 5 + 2);
    int framePixels = 0;
    for (int y = 0; y < 320 * zoom; ++y) {
      for (int x = 0; x < 320 * zoom; ++x) {
        const bool onFrame =
            cursorFrame.contains(x, y) && !cursorFrame.adjusted(1, 1, -1, -1).contains(x, y);
        if (onFrame) {
          framePixels += map.pixel(x, y) != core.pixel(x / zoom, y / zoom);
        } else {
          ASSERT_EQ(map.pixel(x, y), core.pixel(x / zoom, y / zoom)) << x << "," << y;
        }
      }
    }
    EXPECT_GT(framePixels, 4 * zoom * 5);
    QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {},
                      QPoint(zoom * 12, zoom * 7));  // kind 9
    expectMapCell(corePicture(), 10, 20, 9, 1);
  }
  // Back at 1x the window is as it was, the view the core's picture itself.
  trigger("zoom1");
  for (const auto& [widget, geometry] : at1x) {
    if (widget->objectName() == "Image1" || widget->objectName() == "Image2" ||
        widget->objectName().startsWith("Label")) {
      EXPECT_EQ(widget->pos(), geometry.topLeft()) << widget->objectName().toStdString();
    }
  }
  EXPECT_EQ(form_->frameGeometry(), frame);
  EXPECT_EQ(picture("Image1"), corePicture());
  EXPECT_EQ(child<QWidget>("Image2")->size(), QSize(30, 25));
  // Ctrl + wheel and the keys zoom too, within 1x .. 4x.
  QWidget* viewport = child<QScrollArea>("scroll")->viewport();
  QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), {}, {0, 120},
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_EQ(form_->zoom(), 2);
  activate();
  QTest::keyClick(edit(1), Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(edit(1), Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(edit(1), Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(form_->zoom(), 4);
  for (int i = 0; i < 5; ++i) QTest::keyClick(edit(1), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(form_->zoom(), 1);
  // The grid is drawn over the view only when asked for.
  trigger("grid");
  EXPECT_NE(picture("Image1"), corePicture());
  trigger("grid");
  EXPECT_EQ(picture("Image1"), corePicture());
}

TEST_F(WindowTest, CtrlDragPaintsEveryCellPassedAsOneStep) {
  openWindow();
  QTest::mouseClick(labelWidget(14), Qt::LeftButton);                              // rotation 2
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(12, 7));  // kind 9
  ASSERT_EQ(form_->core().kinds()[1][1], 9);  // the palette click placed it at the cursor
  const int steps = form_->undoStack().count();
  paintStroke({4, 10}, {14, 15});
  const MapLayer& kinds = form_->core().kinds();
  // A line of cells without gaps from the first to the last, each kind 9 in
  // rotation 2; none beside them.
  int painted = 0;
  for (int x = 1; x <= 64; ++x) {
    for (int y = 1; y <= 64; ++y) {
      if (kinds[x][y] != 9 || (x == 1 && y == 1)) continue;
      ++painted;
      EXPECT_EQ(form_->core().rotations()[x][y], 2);
      EXPECT_TRUE(x >= 4 && x <= 14 && y >= 10 && y <= 15) << x << "," << y;
    }
  }
  EXPECT_EQ(kinds[4][10], 9);
  EXPECT_EQ(kinds[14][15], 9);
  for (int x = 4; x <= 14; ++x) {
    int inColumn = 0;
    for (int y = 10; y <= 15; ++y) inColumn += kinds[x][y] == 9;
    EXPECT_GE(inColumn, 1) << "column " << x;
  }
  EXPECT_EQ(painted, 11);
  expectMapCell(picture("Image1"), 14, 15, 9, 2);
  EXPECT_EQ(form_->undoStack().count(), steps + 1);
  EXPECT_EQ(label(1), "Cursor X: 1");  // the map cursor stays
  trigger("undo");
  EXPECT_EQ(kinds[4][10], 1);
  EXPECT_EQ(kinds[14][15], 1);
  // A plain click still moves the cursor and paints nothing.
  clickCell(30, 31);
  EXPECT_EQ(label(1), "Cursor X: 30");
  EXPECT_EQ(kinds[30][31], 1);
}

TEST_F(WindowTest, TheOverlayIsDrawnOverTheViewNotIntoTheMap) {
  openWindow();
  EXPECT_FALSE(child<QAction>("overlay")->isChecked());
  EXPECT_EQ(picture("Image1"), corePicture());
  edit(1)->setText("35");
  edit(2)->setText("4");
  edit(3)->setText("64");
  trigger("overlay");
  const QImage core = corePicture();
  const QImage shown = picture("Image1");
  ASSERT_EQ(shown.size(), core.size());
  // Each checkpoint area's frame, the start cell (40, 7) and, right of it, its
  // heading's arrow stand out of the map.
  const std::pair<int, int> areas[] = {{50, 7}, {58, 38}, {40, 46}, {32, 55}, {10, 58}, {7, 7}};
  for (const auto& [column, row] : areas) {
    const QPoint corner(5 * (column - 2), 5 * (row - 2) + 7);
    EXPECT_NE(shown.pixel(corner), core.pixel(corner)) << column << "," << row;
  }
  EXPECT_NE(shown.pixel(5 * 39, 5 * 6 + 2), core.pixel(5 * 39, 5 * 6 + 2));
  EXPECT_NE(shown.pixel(5 * 41 + 2, 5 * 6 + 2), core.pixel(5 * 41 + 2, 5 * 6 + 2));
  EXPECT_EQ(shown.pixel(5 * 39 + 2, 5 * 3 - 3),
            core.pixel(5 * 39 + 2, 5 * 3 - 3));  // nothing above
  trigger("overlay");
  EXPECT_EQ(picture("Image1"), corePicture());
}

TEST_F(WindowTest, TheTrackCheckTellsTheLapOrTheCheckpointOutOfReach) {
  const QString shipped = qEnvironmentVariable("QV_RUN_DIR") + "/dat/level1.lvl";
  ASSERT_TRUE(QFile::exists(shipped));
  openWindow();
  form_->openFile(shipped);
  trigger("checkTrack");
  ASSERT_EQ(boxes_.size(), 1u);
  ASSERT_TRUE(form_->lastCheck());
  const TrackCheck& lap = *form_->lastCheck();
  EXPECT_EQ(lap.unreachable, 0);
  EXPECT_GT(lap.lapCells, 0);
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes_[0].text,
            QStringLiteral("Die Strecke ist befahrbar: eine Runde ist %1 Felder lang.")
                .arg(lap.lapCells));
  // The route is drawn over the view, through the centre of its cells.
  EXPECT_TRUE(child<QAction>("overlay")->isChecked());
  const QImage shown = picture("Image1"), core = corePicture();
  int marked = 0;
  for (const Cell& cell : lap.route) {
    const QPoint centre(5 * (cell.x - 1) + 2, 5 * (cell.y - 1) + 2);
    marked += shown.pixel(centre) != core.pixel(centre);
  }
  EXPECT_GT(marked, static_cast<int>(lap.route.size()) * 9 / 10);

  // A wall across the map between the second checkpoint and the third.
  QTest::mouseClick(labelWidget(19), Qt::LeftButton);
  clickCell(64, 42);
  QTest::mouseClick(labelWidget(18), Qt::LeftButton);
  clickCell(1, 41);
  QTest::mouseClick(child<QWidget>("Image2"), Qt::RightButton, {}, QPoint(22, 2));  // kind 5
  EXPECT_FALSE(form_->lastCheck());  // a changed map drops the old route
  boxes_.clear();
  trigger("checkTrack");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes_[0].text, "Checkpoint 3 ist nicht erreichbar.");

  // A wall under the car's start cell.
  trigger("undo");
  clickCell(lap.start.x, lap.start.y);
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(22, 2));
  boxes_.clear();
  trigger("checkTrack");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(boxes_[0].text.endsWith(
      QStringLiteral("Der Start (%1, %2) steht auf einer Wand.").arg(lap.start.x).arg(lap.start.y)))
      << boxes_[0].text.toStdString();
}

// A stand-in for the game: it tells its arguments and the level it was given,
// and runs until told to stop.
class TestDriveTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(bin_.isValid());
    previousPath_ = qgetenv("PATH");
    writeGame("while [ ! -e \"$QV_DRIVE_OUT/stop\" ]; do sleep 0.02; done\n");
    qputenv("QV_DRIVE_OUT", dir_.path().toLocal8Bit());
  }
  // The stand-in: it tells its arguments and copies the level (its last
  // argument), then does what `then` says.
  void writeGame(const char* then) {
    QFile script(bin_.filePath("qvrl2002"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(QByteArray("#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" > \"$QV_DRIVE_OUT/args.tmp\"\n"
                            "for a; do level=$a; done\n"
                            "cp \"$level\" \"$QV_DRIVE_OUT/level\"\n"
                            "mv \"$QV_DRIVE_OUT/args.tmp\" \"$QV_DRIVE_OUT/args\"\n") +
                 then);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QStringList gameArguments() {
    return QString::fromLocal8Bit(readAll(path("args"))).split('\n', Qt::SkipEmptyParts);
  }
  void TearDown() override {
    QFile(path("stop")).open(QIODevice::WriteOnly);
    if (form_) {
      EXPECT_TRUE(QTest::qWaitFor([this] { return form_->runningTestDrives() == 0; }, 5000));
    }
    qputenv("PATH", previousPath_);
    WindowTest::TearDown();
  }
  QTemporaryDir bin_;
  QByteArray previousPath_;
};

TEST_F(TestDriveTest, TheGameRunsOnATemporaryCopyAndTheEditorStaysUsable) {
  qputenv("PATH", bin_.path().toLocal8Bit() + ":" + previousPath_);
  openWindow();
  activate();
  const QByteArray mine = saveAs("mine.lvl");
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(12, 7));  // unsaved
  QTest::keyClick(edit(1), Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(path("args")); }, 5000));
  const QStringList args = gameArguments();
  // The drive's race leaves no replay and no record.
  ASSERT_EQ(args.size(), 3);
  EXPECT_EQ(args[0], "--skip-intro");
  EXPECT_EQ(args[1], "--no-records");
  const QString level = args[2];
  EXPECT_TRUE(QFile::exists(level));
  EXPECT_NE(QFileInfo(level).absolutePath(), QFileInfo(path("mine.lvl")).absolutePath());
  StartFields fields = form_->core().startFields();
  EXPECT_EQ(readAll(path("level")).toStdString(),
            formatLevel(form_->core().kinds(), form_->core().rotations(), fields));
  EXPECT_EQ(readAll(path("mine.lvl")), mine);
  // While the game runs the editor takes commands.
  EXPECT_EQ(form_->runningTestDrives(), 1);
  clickCell(7, 8);
  EXPECT_EQ(label(1), "Cursor X: 7");
  EXPECT_TRUE(boxes_.empty());
  // When the game ends its level goes with it.
  QFile(path("stop")).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->runningTestDrives() == 0; }, 5000));
  EXPECT_FALSE(QFile::exists(level));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(level).absolutePath()));
}

// The game outlives the editor; its folder goes at the start of an editor
// once both have ended.
TEST_F(TestDriveTest, TheGameKeepsRunningWhenTheEditorCloses) {
  qputenv("PATH", bin_.path().toLocal8Bit() + ":" + previousPath_);
  openWindow();
  trigger("testDrive");
  ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(path("args")); }, 5000));
  const QString level = gameArguments().value(2);
  const pid_t game = form_->testDriveProcess();
  ASSERT_GT(game, 0);
  form_->close();
  form_.reset();
  QTest::qWait(200);
  EXPECT_EQ(::kill(game, 0), 0);
  EXPECT_TRUE(QFile::exists(level));
  QFile(path("stop")).open(QIODevice::WriteOnly);
  int status = -1;
  EXPECT_EQ(::waitpid(game, &status, 0), game);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// F5 while a drive runs starts no second game.
TEST_F(TestDriveTest, OneDriveAtATime) {
  qputenv("PATH", bin_.path().toLocal8Bit() + ":" + previousPath_);
  openWindow();
  trigger("testDrive");
  ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(path("args")); }, 5000));
  const pid_t game = form_->testDriveProcess();
  QFile::remove(path("args"));
  trigger("testDrive");
  QTest::qWait(300);
  EXPECT_FALSE(QFile::exists(path("args")));
  EXPECT_EQ(form_->testDriveProcess(), game);
  EXPECT_EQ(form_->runningTestDrives(), 1);
  EXPECT_TRUE(boxes_.empty());
}

// A game that ends with a failure: its standard error, else its status, in a box.
TEST_F(TestDriveTest, AFailedDriveSaysWhy) {
  qputenv("PATH", bin_.path().toLocal8Bit() + ":" + previousPath_);
  const struct {
    const char* then;
    QString box;  // "" for none
  } cases[] = {
      {"echo 'qvrl2002: Ungültige Kachel 0 bei Spalte 39, Zeile 29' >&2; exit 1\n",
       "Die Probefahrt endete mit einem Fehler:\nqvrl2002: Ungültige Kachel 0 bei Spalte 39, "
       "Zeile 29"},
      {"exit 3\n", "Die Probefahrt endete mit einem Fehler:\nStatus 3"},
      {"kill -9 $$\n", "Die Probefahrt endete mit einem Fehler:\nSignal 9"},
      {"echo 'a note' >&2; exit 0\n", ""},
  };
  openWindow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then);
    writeGame(c.then);
    QFile::remove(path("args"));
    boxes_.clear();
    trigger("testDrive");
    ASSERT_TRUE(QTest::qWaitFor([this] { return form_->runningTestDrives() == 0; }, 5000));
    EXPECT_TRUE(QFile::exists(path("args")));
    if (c.box.isEmpty()) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
      EXPECT_EQ(boxes_[0].text, c.box);
    }
  }
}

// F5 on a running drive asks the window manager, as a pager does, to bring
// forward the window of the game's process: on an X server of the test's own.
TEST(TestDriveRaise, TheWindowOfTheGamesProcessIsAskedForward) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "no Xvfb";
  QProcess server;
  server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x200x24"});
  ASSERT_TRUE(server.waitForStarted(10000));
  QByteArray display;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        display += server.readAllStandardOutput();
        return display.endsWith('\n');
      },
      20000));
  QProcess probe;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", ":" + QString::fromLatin1(display.trimmed()));
  environment.insert("QT_QPA_PLATFORM", "xcb");
  probe.setProcessEnvironment(environment);
  probe.start(QV_RAISE_PROBE);
  ASSERT_TRUE(probe.waitForFinished(20000));
  EXPECT_EQ(probe.readAllStandardOutput(), "raised\n")
      << probe.readAllStandardError().toStdString();
  EXPECT_EQ(probe.exitCode(), 0);
  server.terminate();
  server.waitForFinished(5000);
}

// At its start an editor removes the drive folders whose editor and game have
// both ended, and no other.
TEST_F(TestDriveTest, FoldersOfDeadEditorsGoAtStart) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const QString alive = QString::number(::getpid()), gone = QString::number(dead);
  const struct {
    QString editor, game;
    bool stays;
  } cases[] = {{gone, gone, false}, {gone, "", false}, {gone, alive, true}, {alive, gone, true}};
  std::vector<QString> folders;
  for (const auto& c : cases) {
    const QString folder =
        QDir::tempPath() + "/trackedit-" + c.editor + "-t" + QString::number(folders.size());
    ASSERT_TRUE(QDir().mkpath(folder));
    if (!c.game.isEmpty()) writeFile(folder + "/game.pid", c.game.toLatin1());
    folders.push_back(folder);
  }
  openWindow();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(QFileInfo::exists(folders[i]), cases[i].stays) << folders[i].toStdString();
    QDir(folders[i]).removeRecursively();
  }
}

TEST_F(TestDriveTest, AGameNotFoundIsSaid) {
  qputenv("PATH", bin_.path().toLocal8Bit() + "/none");
  openWindow();
  trigger("testDrive");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes_[0].text, "Das Spiel qvrl2002 wurde nicht gefunden.");
  EXPECT_EQ(form_->runningTestDrives(), 0);
}

TEST_F(WindowTest, RecentFilesListTheLastEightAndOpenThem) {
  for (int i = 0; i < 10; ++i) writePatternLevel(QStringLiteral("f%1.lvl").arg(i), i);
  openWindow();
  for (int i = 0; i < 10; ++i) form_->openFile(path(QStringLiteral("f%1.lvl").arg(i)));
  QStringList want;
  for (int i = 9; i >= 2; --i) want << path(QStringLiteral("f%1.lvl").arg(i));
  EXPECT_EQ(form_->recentFiles(), want);
  // Saving puts the file on top too, once.
  chooser_->answers = {path("f4.lvl")};
  trigger("N2");
  want.removeAll(path("f4.lvl"));
  want.prepend(path("f4.lvl"));
  EXPECT_EQ(form_->recentFiles(), want);
  // A new window lists them in its menu; an entry opens its file.
  form_.reset();
  openWindow();
  QMenu* recent = child<QMenu>("recentMenu");
  ASSERT_EQ(recent->actions().size(), 8);
  EXPECT_EQ(recent->actions()[2]->text(), "&3 " + want[2]);
  recent->actions()[2]->trigger();
  EXPECT_EQ(form_->windowTitle(), caption(want[2]));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(WindowTest, UnsavedChangesGoSilentlyToTheRecoveryFile) {
  const QString recovery = recoveryFilePath();
  EXPECT_TRUE(recovery.startsWith(qEnvironmentVariable("XDG_STATE_HOME") + "/quarvel2002/"));
  QFile::remove(recovery);
  // Closed without a change: nothing is written.
  openWindow();
  form_->close();
  EXPECT_FALSE(QFile::exists(recovery));
  // Saved changes: nothing either.
  openWindow();
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(12, 7));
  saveAs("saved.lvl");
  form_->close();
  EXPECT_FALSE(QFile::exists(recovery));
  // Changes never saved, in the map and in a start field.
  openWindow();
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(27, 22));  // kind 30
  edit(1)->setText("9");
  const MapLayer kinds = form_->core().kinds(), rotations = form_->core().rotations();
  form_->close();
  EXPECT_TRUE(boxes_.empty());
  StartFields fields = {"9", "1", "0"};
  EXPECT_EQ(readAll(recovery).toStdString(), formatLevel(kinds, rotations, fields));
  // The next session brings it back, as a step that can be undone.
  openWindow();
  trigger("restoreSession");
  EXPECT_EQ(form_->core().kinds(), kinds);
  EXPECT_EQ(edit(1)->text(), "9");
  EXPECT_EQ(form_->windowTitle(), caption("noname.lvl"));
  EXPECT_TRUE(boxes_.empty());
  trigger("undo");
  EXPECT_EQ(form_->core().kinds()[1][1], 1);
  QFile::remove(recovery);
}

// A clean save removes the recovery; one written before the last save is not
// offered; undoing back to the saved level removes this session's recovery.
TEST_F(WindowTest, OnlyARecoveryNewerThanTheLastSaveIsOffered) {
  removeRecovery();
  openWindow();
  form_->setAutosaveDelay(0);
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(12, 7));
  ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(recoveryFilePath()); }, 5000));
  EXPECT_TRUE(recoveryOffered());
  saveAs("saved.lvl");
  EXPECT_FALSE(QFile::exists(recoveryFilePath()));
  EXPECT_FALSE(recoveryOffered());
  // An edit undone: the autosave finds the saved level and removes its file.
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(7, 2));
  ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(recoveryFilePath()); }, 5000));
  trigger("undo");
  EXPECT_TRUE(QTest::qWaitFor([] { return !QFile::exists(recoveryFilePath()); }, 5000));
  form_->close();
  // A recovery older than the last save (written, then a save elsewhere).
  ASSERT_EQ(writeRecovery(form_->core(), {"old.lvl", false, 1000}), "");
  EXPECT_FALSE(recoveryOffered());
  ASSERT_EQ(
      writeRecovery(form_->core(), {"new.lvl", false, QDateTime::currentMSecsSinceEpoch() + 1}),
      "");
  EXPECT_TRUE(recoveryOffered());
  // A clean close of a session that wrote nothing leaves another's recovery.
  openWindow();
  form_->close();
  EXPECT_TRUE(recoveryOffered());
  removeRecovery();
}

// The editor as a real process, ended without closing its window: by SIGKILL
// after the autosave, or by SIGTERM or SIGHUP at once after the edits. The
// next start offers the recovery and brings back the map, the start fields
// and the file name.
TEST_F(WindowTest, AKilledEditorLosesNoMoreThanTheLastSeconds) {
  writePatternLevel("track.lvl", 3);
  ASSERT_TRUE(makeSheet().save(path("select.bmp"), "BMP"));
  struct Case {
    int signal;
    int autosaveMs;
  };
  for (const Case c : {Case{SIGKILL, 200}, Case{SIGTERM, 600000}, Case{SIGHUP, 600000}}) {
    SCOPED_TRACE(c.signal);
    removeRecovery();
    QFile::remove(path("expected.lvl"));
    QProcess editor;
    editor.setWorkingDirectory(dir_.path());
    editor.start(QV_EDITOR_SESSION,
                 {QString::number(c.autosaveMs), path("track.lvl"), path("expected.lvl")});
    ASSERT_TRUE(editor.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return editor.readAllStandardOutput().contains("edited") ||
                 editor.state() == QProcess::NotRunning;
        },
        20000));
    ASSERT_EQ(editor.state(), QProcess::Running) << editor.readAllStandardError().toStdString();
    if (c.signal == SIGKILL) {
      ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(recoveryNotePath()); }, 10000));
    }
    ::kill(static_cast<pid_t>(editor.processId()), c.signal);
    ASSERT_TRUE(editor.waitForFinished(10000));
    EXPECT_EQ(editor.exitStatus(), QProcess::CrashExit);
    const QByteArray expected = readAll(path("expected.lvl"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readAll(recoveryFilePath()), expected);

    openWindow();
    EXPECT_TRUE(recoveryOffered());
    trigger("restoreSession");
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(form_->windowTitle(), caption(path("track.lvl")));
    EXPECT_EQ(edit(2)->text(), "17");
    StartFields fields = form_->core().startFields();
    EXPECT_EQ(QByteArray::fromStdString(
                  formatLevel(form_->core().kinds(), form_->core().rotations(), fields)),
              expected);
    // Still not saved: a clean close keeps it for the next start.
    form_->close();
    EXPECT_EQ(readAll(recoveryFilePath()), expected);
    form_.reset();
  }
  removeRecovery();
}

TEST_F(WindowTest, TheProgramTellsItsVersionAndUsage) {
  const QString program = qEnvironmentVariable("QV_RUN_DIR") + "/trackedit";
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  QProcess process;
  process.start(program, {"--version"});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 0);
  const QByteArray version = process.readAllStandardOutput();
  EXPECT_TRUE(version.startsWith("trackedit 0.6a (edition ")) << version.toStdString();
  EXPECT_TRUE(version.endsWith(")\n")) << version.toStdString();
  process.start(program, {"--help"});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_TRUE(process.readAllStandardOutput().contains("[FILE]"));
  // Without any display to open they answer all the same, and a bad command
  // line ends with status 2 and one line, before any window.
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.insert("QT_QPA_PLATFORM", "xcb");
  noDisplay.remove("DISPLAY");
  noDisplay.remove("WAYLAND_DISPLAY");
  for (const bool display : {true, false}) {
    SCOPED_TRACE(display ? "offscreen" : "no display");
    process.setProcessEnvironment(display ? QProcessEnvironment::systemEnvironment() : noDisplay);
    for (const char* option : {"--version", "--help"}) {
      process.start(program, {option});
      ASSERT_TRUE(process.waitForFinished(10000));
      EXPECT_EQ(process.exitCode(), 0) << option;
      EXPECT_FALSE(process.readAllStandardOutput().isEmpty()) << option;
    }
    const std::pair<QStringList, QByteArray> bad[] = {
        {{"--bogus"}, "trackedit: Unknown option 'bogus' (try --help)\n"},
        {{"-x", "a.lvl"}, "trackedit: Unknown option 'x' (try --help)\n"},
        {{"--bo\x1b[2Jgus"}, "trackedit: Unknown option 'bo?[2Jgus' (try --help)\n"},
        {{"a.lvl", "b.lvl"}, "trackedit: one FILE at most (try --help)\n"},
        {{"-platform"}, "trackedit: Missing value after '-platform' (try --help)\n"},
    };
    for (const auto& [arguments, line] : bad) {
      process.start(program, arguments);
      ASSERT_TRUE(process.waitForFinished(10000));
      EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
      EXPECT_EQ(process.readAllStandardError(), line);
      EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
  }
}

// The selection's frame lies over the map, on its outermost pixels; the
// map's own picture stays the core's.
TEST_F(WindowTest, TheSelectionIsFramedOverTheMap) {
  openWindow();
  QWidget* map = child<QWidget>("Image1");
  struct Case {
    int zoom;
    Cell first, last;
  };
  const Case cases[] = {{1, {1, 1}, {64, 64}}, {1, {3, 4}, {10, 12}}, {3, {5, 5}, {6, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    form_->setZoom(c.zoom);
    leftDrag(c.first, c.last, Qt::ShiftModifier);
    ASSERT_EQ(form_->core().selection1(), c.first);
    ASSERT_EQ(form_->core().selection2(), c.last);
    EXPECT_EQ(picture("Image1").scaled(320, 320), corePicture().scaled(320, 320));
    const QImage shown = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage view = picture("Image1").convertToFormat(QImage::Format_RGB32);
    const QRect frame = selectionFrame(c.first, c.last, c.zoom);
    int framed = 0, elsewhere = 0;
    for (int y = 0; y < view.height(); ++y) {
      for (int x = 0; x < view.width(); ++x) {
        const bool onFrame = frame.contains(x, y) && !frame.adjusted(1, 1, -1, -1).contains(x, y);
        (onFrame ? framed : elsewhere) += shown.pixel(x, y) != view.pixel(x, y);
      }
    }
    EXPECT_GT(framed, frame.width());
    EXPECT_EQ(elsewhere, 0);
  }
}

TEST_F(WindowTest, ShiftDragSelectsAsOneStepAndAShiftClickIsStillAClick) {
  openWindow();
  QWidget* map = child<QWidget>("Image1");
  struct Case {
    Cell from, to, first, last;
  };
  const Case cases[] = {{{3, 4}, {10, 12}, {3, 4}, {10, 12}},
                        {{20, 30}, {12, 8}, {12, 8}, {20, 30}},
                        {{7, 7}, {7, 8}, {7, 7}, {7, 8}}};
  for (const Case& c : cases) {
    const int steps = form_->undoStack().count();
    leftDrag(c.from, c.to, Qt::ShiftModifier);
    EXPECT_EQ(form_->core().selection1(), c.first);
    EXPECT_EQ(form_->core().selection2(), c.last);
    EXPECT_EQ(label(18), QStringLiteral("Auswahl1: %1 - %2").arg(c.first.x).arg(c.first.y));
    EXPECT_EQ(label(19), QStringLiteral("Auswahl2: %1 - %2").arg(c.last.x).arg(c.last.y));
    // The press itself was the 2002 click: the map cursor is on the first cell.
    EXPECT_EQ(form_->core().mapCursor(), c.from);
    EXPECT_EQ(form_->undoStack().count(), steps + 1);
  }
  trigger("undo");
  EXPECT_EQ(form_->core().selection1(), (Cell{12, 8}));
  // A Shift + click without a move only moves the cursor.
  QTest::mouseClick(map, Qt::LeftButton, Qt::ShiftModifier, QPoint(5 * 40 + 2, 5 * 41 + 2));
  EXPECT_EQ(form_->core().mapCursor(), (Cell{41, 42}));
  EXPECT_EQ(form_->core().selection1(), (Cell{12, 8}));
  EXPECT_EQ(form_->core().selection2(), (Cell{20, 30}));
  // With Ctrl as well the drag paints, and the selection stays.
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, Qt::AltModifier, QPoint(12, 7));
  leftDrag({30, 30}, {33, 30}, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(form_->core().selection1(), (Cell{12, 8}));
  EXPECT_EQ(form_->core().kinds()[33][30], 9);
  // In a corner mode the press sets the corner as in 2002.
  QTest::mouseClick(labelWidget(19), Qt::LeftButton);
  QTest::mouseClick(map, Qt::LeftButton, Qt::ShiftModifier, QPoint(5 * 49 + 2, 5 * 49 + 2));
  EXPECT_EQ(form_->core().selection2(), (Cell{50, 50}));
  EXPECT_EQ(form_->core().mode(), EditMode::Cursor);
}

TEST_F(WindowTest, CtrlCCopiesTheSelectionAndCtrlVStampsItAsOneStep) {
  writePatternLevel("pattern.lvl");
  openWindow();
  form_->openFile(path("pattern.lvl"));
  activate();
  leftDrag({2, 3}, {4, 7}, Qt::ShiftModifier);
  const MapLayer kinds = form_->core().kinds(), rotations = form_->core().rotations();
  QTest::keyClick(edit(1), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(form_->copied().width, 3);
  EXPECT_EQ(form_->copied().height, 5);
  const Cell targets[] = {{30, 40}, {63, 62}};
  for (const Cell& target : targets) {
    clickCell(target.x, target.y);
    const int steps = form_->undoStack().count();
    QTest::keyClick(edit(1), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form_->undoStack().count(), steps + 1);
    for (int dx = 0; dx < 3; ++dx) {
      for (int dy = 0; dy < 5; ++dy) {
        const int x = target.x + dx, y = target.y + dy;
        if (x > 64 || y > 64) continue;
        EXPECT_EQ(form_->core().kinds()[x][y], kinds[2 + dx][3 + dy]) << x << "," << y;
        EXPECT_EQ(form_->core().rotations()[x][y], rotations[2 + dx][3 + dy]);
        expectMapCell(picture("Image1"), x, y, kinds[2 + dx][3 + dy], rotations[2 + dx][3 + dy]);
      }
    }
  }
  // The field kept its text: the keys were the editor's.
  EXPECT_EQ(edit(1)->text(), "20");
  trigger("undo");
  trigger("undo");
  EXPECT_EQ(form_->core().kinds(), kinds);
}

TEST_F(WindowTest, AltClickChoosesTheTileWithoutPlacingIt) {
  writePatternLevel("pattern.lvl");
  openWindow();
  form_->openFile(path("pattern.lvl"));
  clickCell(5, 6);
  const LevelState before = form_->core().levelState();
  const int steps = form_->undoStack().count();
  // On the palette: the tile under the mouse, in the rotation as it is.
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, Qt::AltModifier, QPoint(12, 7));
  EXPECT_EQ(form_->core().paletteKind(), 9);
  EXPECT_EQ(form_->core().levelState(), before);
  // On the map: the cell's kind and rotation; the map cursor stays.
  const Cell cells[] = {{10, 11}, {40, 2}, {64, 64}};
  for (const Cell& cell : cells) {
    clickCellWith(cell, Qt::AltModifier);
    EXPECT_EQ(form_->core().paletteKind(), before.kind[cell.x][cell.y]) << cell.x;
    EXPECT_EQ(form_->core().rotation(), before.rotation[cell.x][cell.y]) << cell.x;
    EXPECT_EQ(label(12 + form_->core().rotation()).left(2), "> ");
    EXPECT_EQ(form_->core().mapCursor(), (Cell{5, 6}));
  }
  EXPECT_EQ(form_->core().levelState(), before);
  EXPECT_EQ(form_->undoStack().count(), steps);
  EXPECT_EQ(picture("Image1"), corePicture());
}

TEST_F(WindowTest, ZoomedInOnlyTheMapScrollsAndTheControlsStayInPlace) {
  openWindow();
  std::vector<std::pair<QWidget*, QPoint>> at2x;
  QSize window2x;
  QWidget* client = child<QWidget>("client");
  auto* scroll = child<QScrollArea>("scroll");
  for (int zoom = 2; zoom <= 4; ++zoom) {
    SCOPED_TRACE(zoom);
    form_->setZoom(zoom);
    // Every control in view, none moved from one zoom to the next.
    for (QWidget* widget : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      EXPECT_TRUE(client->rect().contains(widget->geometry()))
          << widget->objectName().toStdString();
    }
    if (zoom == 2) {
      window2x = form_->size();
      for (QWidget* widget : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        at2x.emplace_back(widget, widget->pos());
    } else {
      EXPECT_EQ(form_->size(), window2x);
      for (const auto& [widget, at] : at2x)
        EXPECT_EQ(widget->pos(), at) << widget->objectName().toStdString();
    }
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum() > 0, true);
  }
  // Ctrl + wheel zooms round the pointer: the map's pixel under it stays.
  form_->setZoom(2);
  scroll->horizontalScrollBar()->setValue(100);
  scroll->verticalScrollBar()->setValue(60);
  QWidget* viewport = scroll->viewport();
  const QPoint pointer(90, 70);
  QWheelEvent wheel(pointer, viewport->mapToGlobal(QPointF(pointer)), {}, {0, 120}, Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  ASSERT_EQ(form_->zoom(), 3);
  EXPECT_EQ((scroll->horizontalScrollBar()->value() + pointer.x()) / 3, (100 + 90) / 2);
  EXPECT_EQ((scroll->verticalScrollBar()->value() + pointer.y()) / 3, (60 + 70) / 2);
  // A middle drag moves the map in its area; the press is the 2002 click.
  QWidget* map = child<QWidget>("Image1");
  const QPoint from(400, 300), to(350, 280);
  const int h = scroll->horizontalScrollBar()->value(), v = scroll->verticalScrollBar()->value();
  QTest::mousePress(map, Qt::MiddleButton, {}, from);
  EXPECT_EQ(form_->core().mapCursor(), (Cell{400 / 15 + 1, 300 / 15 + 1}));
  QMouseEvent move(QEvent::MouseMove, QPointF(to), map->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::MiddleButton, {});
  QApplication::sendEvent(map, &move);
  QTest::mouseRelease(map, Qt::MiddleButton, {}, to);
  EXPECT_EQ(scroll->horizontalScrollBar()->value(), h + 50);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), v + 20);
  // Ctrl+0 is 1x again.
  activate();
  QTest::keyClick(edit(1), Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(form_->zoom(), 1);
  EXPECT_EQ(scroll->geometry(), QRect(8, 8, 320, 320));
}

TEST_F(WindowTest, TheViewIsKeptFromOneStartToTheNext) {
  openWindow();
  EXPECT_EQ(form_->zoom(), 1);
  form_->setZoom(3);
  for (const char* item : {"grid", "ground"}) trigger(item);
  form_.reset();
  openWindow();
  EXPECT_EQ(form_->zoom(), 3);
  EXPECT_TRUE(child<QAction>("zoom3")->isChecked());
  EXPECT_TRUE(child<QAction>("grid")->isChecked());
  EXPECT_TRUE(child<QAction>("ground")->isChecked());
  EXPECT_FALSE(child<QAction>("overlay")->isChecked());
  EXPECT_EQ(picture("Image1").size(), QSize(960, 960));
}

TEST_F(WindowTest, ThePaletteTellsWhatEachTileIsAndTheGroundCanBeTinted) {
  openWindow();
  QWidget* palette = child<QWidget>("Image2");
  struct Case {
    int zoom;
    QPoint at;
    QString text;
  };
  const Case cases[] = {
      {1, {2, 2}, "Kachel 1: rauer Boden – bremst stark, verschmutzt schnell"},
      {1, {22, 2}, "Kachel 5: Wand – hält das Auto auf"},
      {1, {17, 2}, "Kachel 4: Wasser – bremst, wäscht den Schmutz ab"},
      {2, {22, 2}, "Kachel 3: rauer Boden – bremst stark, verschmutzt schnell"},
      {2, {59, 49}, "Kachel 30: Straße"},
  };
  for (const Case& c : cases) {
    form_->setZoom(c.zoom);
    QHelpEvent help(QEvent::ToolTip, c.at, palette->mapToGlobal(c.at));
    QApplication::sendEvent(palette, &help);
    EXPECT_EQ(QToolTip::text(), c.text) << c.at.x() << "," << c.at.y() << " at " << c.zoom;
  }
  QToolTip::hideText();
  // "Untergrund" tints walls and rough ground, not the road: a wall at (1, 1),
  // road at (3, 1), the fresh map's rough ground between them.
  form_->setZoom(1);
  QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(22, 2));  // kind 5
  clickCell(3, 1);
  QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(7, 2));  // kind 2
  EXPECT_EQ(picture("Image1"), corePicture());
  trigger("ground");
  const QImage shown = picture("Image1"), core = corePicture();
  EXPECT_NE(shown.pixel(3, 3), core.pixel(3, 3));
  EXPECT_NE(shown.pixel(8, 3), core.pixel(8, 3));
  EXPECT_EQ(shown.pixel(13, 3), core.pixel(13, 3));
  trigger("ground");
  EXPECT_EQ(picture("Image1"), corePicture());
}

TEST_F(WindowTest, RecentFilesLeaveOutMissingFilesAndListALinkedFileOnce) {
  writePatternLevel("a.lvl");
  writePatternLevel("b.lvl", 1);
  ASSERT_TRUE(QFile::link(path("a.lvl"), path("link.lvl")));
  openWindow();
  for (const char* name : {"a.lvl", "b.lvl", "link.lvl"}) form_->openFile(path(name));
  const QString a = QFileInfo(path("a.lvl")).canonicalFilePath();
  const QString b = QFileInfo(path("b.lvl")).canonicalFilePath();
  EXPECT_EQ(form_->recentFiles(), (QStringList{a, b}));
  ASSERT_TRUE(QFile::remove(path("b.lvl")));
  EXPECT_EQ(form_->recentFiles(), QStringList{a});
  form_.reset();
  openWindow();
  QMenu* recent = child<QMenu>("recentMenu");
  emit recent->aboutToShow();
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_EQ(recent->actions()[0]->text(), "&1 " + a);
}

TEST_F(WindowTest, CtrlSSavesToTheFileCtrlOOpensAndCtrlNStartsANewLevel) {
  openWindow();
  activate();
  // Never saved: Ctrl+S asks for a name as "Level speichern" does.
  chooser_->answers = {path("first")};
  QTest::keyClick(edit(1), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(chooser_->seen.size(), 1u);
  EXPECT_EQ(chooser_->seen[0].title, "Zorvath - Level speichern");
  EXPECT_EQ(form_->windowTitle(), caption(path("first.lvl")));
  // Then it saves to that file without asking.
  clickCell(2, 2);
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(12, 7));  // kind 9
  QTest::keyClick(edit(1), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(chooser_->seen.size(), 1u);
  EXPECT_EQ(readAll(path("first.lvl")).split(' ').value(65), "9");
  EXPECT_TRUE(boxes_.empty());
  // An opened file is saved where it came from, its name as it is.
  writePatternLevel("plain");
  form_->openFile(path("plain"));
  clickCell(1, 1);
  QTest::mouseClick(child<QWidget>("Image2"), Qt::LeftButton, {}, QPoint(2, 2));  // kind 1
  QTest::keyClick(edit(1), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(readAll(path("plain")).split(' ').value(0), "1");
  EXPECT_FALSE(QFile::exists(path("plain.lvl")));
  // Ctrl+O is "Level öffnen", Ctrl+N "Level neu erstellen".
  chooser_->answers = {std::nullopt};
  QTest::keyClick(edit(1), Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(chooser_->seen.size(), 2u);
  EXPECT_EQ(chooser_->seen[1].title, "Zorvath - Level öffnen");
  QTest::keyClick(edit(1), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(form_->windowTitle(), caption("noname.lvl"));
  // The 2002 items still show no keys.
  for (const char* item : {"N1", "Levelffnen1", "N2"})
    EXPECT_TRUE(child<QAction>(item)->shortcut().isEmpty()) << item;
}

TEST_F(WindowTest, F1ShowsTheKeysAndTools) {
  openWindow();
  activate();
  QTest::keyClick(edit(1), Qt::Key_F1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, "trackedit");
  for (const char* mentioned : {"Shift + Ziehen", "Alt + Klick", "Strg+C", "Strg+S", "F5"})
    EXPECT_TRUE(boxes_[0].text.contains(QString::fromUtf8(mentioned))) << mentioned;
}

TEST_F(WindowTest, DialogsAndBoxesSpeakGermanAndBoxesKeepTheirTitles) {
  openWindow();
  QFileDialog& dialog = form_->openDialog();
  dialog.show();
  QStringList texts;
  for (QLabel* text : dialog.findChildren<QLabel*>()) texts << text->text();
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) texts << button->text();
  dialog.hide();
  for (const char* english : {"Look in:", "File name:", "Cancel", "&Open", "Open"})
    EXPECT_FALSE(texts.contains(english)) << english;
  EXPECT_TRUE(texts.contains("Abbrechen")) << texts.join('|').toStdString();
  // A box with a short text is wide enough for its title beside the title
  // bar's buttons, shown once or twice.
  for (const char* title : {"trackedit", "Zorvath - Level öffnen"}) {
    QMessageBox box(QMessageBox::Critical, title, "Disk full.", QMessageBox::Ok, form_.get());
    const int wanted = QFontMetrics(box.font()).horizontalAdvance(title) + 160;
    for (int shown = 0; shown < 2; ++shown) {
      box.show();
      EXPECT_GE(box.width(), wanted) << title;
      EXPECT_LT(box.width(), wanted + 200) << title;
      box.hide();
    }
  }
}

// trackedit --check without a display: a line for each file, exit status 1
// when any track cannot be lapped.
TEST_F(WindowTest, TheCheckRunsFromTheCommandLine) {
  const QString program = qEnvironmentVariable("QV_RUN_DIR") + "/trackedit";
  const QString shipped = qEnvironmentVariable("QV_RUN_DIR") + "/dat/level1.lvl";
  writeFile(path("empty.lvl"), "");
  QProcess process;
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.insert("QT_QPA_PLATFORM", "xcb");
  noDisplay.remove("DISPLAY");
  noDisplay.remove("WAYLAND_DISPLAY");
  process.setProcessEnvironment(noDisplay);
  process.start(program, {"--check", shipped});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 0);
  const QString good = QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_TRUE(good.startsWith(shipped + ": Die Strecke ist befahrbar: eine Runde ist "));
  EXPECT_EQ(good.count('\n'), 1);
  process.start(program, {"--check", shipped, path("empty.lvl"), path("none.lvl")});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 1);
  const QStringList lines =
      QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], good.trimmed());
  EXPECT_TRUE(lines[1].startsWith(path("empty.lvl") +
                                  ": Die Strecke ist nicht befahrbar. Das Spiel liest die Strecke "
                                  "nicht: Ungültige Kachel 0 bei Spalte 1, Zeile 1;"))
      << lines[1].toStdString();
  EXPECT_EQ(lines[2], path("none.lvl") + ": File not found");
}

// With the metrics of 2002's window font the labels fit before their fields.
TEST_F(WindowTest, TheStartFieldLabelsFitBeforeTheirFields) {
  if (!QFile::exists("/usr/share/wine/fonts/ms_sans_serif.ttf")) GTEST_SKIP() << "no fonts-wine";
  openWindow();
  for (int n = 10; n <= 12; ++n) {
    EXPECT_EQ(labelWidget(n)->font().family(), "MS Sans Serif");
    EXPECT_LE(labelWidget(n)->geometry().right(), edit(n - 9)->x() - 1) << "Label" << n;
  }
}

// A name typed in the real dialog and completed: the completion list goes
// with the dialog, and the next click on the map is the map's.
TEST_F(WindowTest, TheCompletionListDoesNotOutliveTheDialog) {
  writePatternLevel("track.lvl");
  openWindow(true, true);
  QWidget* popup = nullptr;
  QTimer::singleShot(0, [&popup] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* line = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (line && line->completer()) {
      line->setFocus();
      QTest::keyClicks(line, "tra");
      QTest::qWait(200);
      popup = line->completer()->popup();
      line->setText("track.lvl");
    }
    QMetaObject::invokeMethod(dialog, "accept");
    if (dialog->isVisible()) dialog->reject();
  });
  trigger("Levelffnen1");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(form_->windowTitle(), caption(path("track.lvl")));
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  clickCell(9, 9);
  EXPECT_EQ(label(1), "Cursor X: 9");
}

TEST(WindowHelpers, ZoomedPixelsBecomePicturePixels) {
  struct Case {
    int pixel, zoom, picture;
  };
  const Case cases[] = {{0, 1, 0},   {319, 1, 319}, {-1, 1, -1},   {5, 2, 2},     {-1, 2, -1},
                        {-2, 2, -1}, {-3, 2, -2},   {14, 3, 4},    {15, 3, 5},    {-3, 3, -1},
                        {-4, 3, -2}, {959, 3, 319}, {960, 3, 320}, {1279, 4, 319}};
  for (const Case& c : cases)
    EXPECT_EQ(viewToPicture(c.pixel, c.zoom), c.picture) << c.pixel << " at " << c.zoom;
}

TEST(WindowHelpers, DefaultSuffixOnlyForNamesWithoutOne) {
  const std::pair<QString, QString> cases[] = {
      {"/levels/track", "/levels/track.lvl"},
      {"/levels/track.lvl", "/levels/track.lvl"},
      {"/levels/track.txt", "/levels/track.txt"},
      {"/a.b/track", "/a.b/track.lvl"},
      {"track", "track.lvl"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(withDefaultSuffix(in), out) << in.toStdString();
}

TEST(WindowHelpers, FilterPairsBecomeQtNameFilters) {
  EXPECT_EQ(qtNameFilters("Level|*.lvl|Texte|*.txt;*.text|Alle|*.*"),
            (QStringList{"Level (*.lvl)", "Texte (*.txt *.text)", "Alle (*)"}));
  EXPECT_EQ(qtNameFilters("Ohne Muster"), QStringList{});
}

TEST(WindowHelpers, QtKeysBecomeVirtualKeyCodes) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    int code;
    quint32 x11Keycode = 0;
  };
  const Case cases[] = {
      {Qt::Key_Shift, Qt::ShiftModifier, 16},
      {Qt::Key_Return, {}, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Left, {}, 37},
      {Qt::Key_Up, {}, 38},
      {Qt::Key_Right, Qt::ShiftModifier, 39},
      {Qt::Key_Down, Qt::KeypadModifier, 40},
      {Qt::Key_0, {}, 48},
      {Qt::Key_4, {}, 52},
      {Qt::Key_9, {}, 57},
      {Qt::Key_A, {}, 65},
      {Qt::Key_Z, Qt::ShiftModifier, 90},
      {Qt::Key_1, Qt::KeypadModifier, 97},
      {Qt::Key_F1, {}, 112},
      {Qt::Key_Escape, {}, 27},
      {Qt::Key_Adiaeresis, {}, 0},
      // The digit row by its keys: with Shift, or under a layout with other
      // characters on it, "1" .. "4" are still the digits.
      {Qt::Key_Exclam, Qt::ShiftModifier, 49, 10},
      {Qt::Key_At, Qt::ShiftModifier, 50, 11},
      {Qt::Key_QuoteDbl, Qt::ShiftModifier, 50, 11},
      {Qt::Key_Eacute, {}, 50, 11},
      {Qt::Key_Dollar, Qt::ShiftModifier, 52, 13},
      {Qt::Key_ParenRight, Qt::ShiftModifier, 48, 19},
      {Qt::Key_At, Qt::ShiftModifier, 0},       // no keycode known
      {Qt::Key_Q, {}, 81, 24},                  // other keys by their Qt key
      {Qt::Key_2, Qt::KeypadModifier, 98, 11},  // a keypad digit stays one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtualKeyCode(c.key, c.modifiers, c.x11Keycode), c.code) << c.key;
  }
}

TEST(WindowHelpers, PicturesConvertBetweenQtAndTheCoreColourOrder) {
  QImage image(2, 2, QImage::Format_ARGB32);
  image.setPixelColor(0, 0, QColor(0x12, 0x34, 0x56));
  image.setPixelColor(1, 0, QColor(255, 0, 0));
  image.setPixelColor(0, 1, QColor(0, 0, 255));
  image.setPixelColor(1, 1, QColor(1, 2, 3));
  const Bitmap bitmap = toBitmap(image);
  EXPECT_EQ(bitmap.pixels,
            (std::vector<std::uint32_t>{0x00563412, 0x000000FF, 0x00FF0000, 0x00030201}));
  const QImage back = toImage(bitmap, 1);
  ASSERT_EQ(back.size(), QSize(2, 1));
  EXPECT_EQ(back.pixelColor(0, 0), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(back.pixelColor(1, 0), QColor(255, 0, 0));
  EXPECT_EQ(toImage(bitmap, 5).height(), 2);
}

TEST(WindowHelpers, TheTileSheetMustBeABitmap) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Bitmap sheet;
  EXPECT_EQ(loadTileSheet(dir.filePath("none.bmp"), sheet), kCannotOpenSheet);
  EXPECT_EQ(loadTileSheet(dir.path(), sheet), kCannotOpenSheet);  // a folder
  ASSERT_TRUE(makeSheet().save(dir.filePath("sheet.bmp"), "BMP"));
  EXPECT_EQ(loadTileSheet(dir.filePath("sheet.bmp"), sheet), "");
  EXPECT_EQ(sheet.width, 30);
  EXPECT_EQ(sheet.height, 100);
  const QColor c = sheetColour(3, 17, 2, 5);
  EXPECT_EQ(sheet.at(5 * 4 + 1, 50 + 10 + 4),
            static_cast<std::uint32_t>(c.red() | c.green() << 8 | c.blue() << 16));
}

TEST(WindowHelpers, TheDataFolderIsTheCurrentOneOrTheInstallations) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString current = dir.filePath("current"), bin = dir.filePath("prefix/bin");
  const QString installed = installedDataFolder(bin);
  // Beside the program's share/ (share/quarvel2002, or share/games/quarvel2002).
  EXPECT_TRUE(installed.startsWith(dir.filePath("prefix/share/"))) << installed.toStdString();
  EXPECT_TRUE(installed.endsWith("/quarvel2002")) << installed.toStdString();
  for (const QString& folder : {current, bin, installed}) ASSERT_TRUE(QDir().mkpath(folder));
  auto sheetIn = [](const QString& folder, bool there) {
    const QString file = QDir(folder).filePath("select.bmp");
    if (there) return makeSheet().save(file, "BMP");
    return !QFile::exists(file) || QFile::remove(file);
  };
  struct Case {
    bool inCurrent, inInstalled, inProgram;
    QString found;
  };
  const Case cases[] = {
      {true, true, true, current},     // the 2002 way: the folder it starts in
      {false, true, true, installed},  // an installation started anywhere
      {false, false, true, bin},       // a build: beside the program
      {false, false, false, bin},      // nowhere: the program's folder is named
      {true, false, false, current},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sheetIn(current, c.inCurrent));
    ASSERT_TRUE(sheetIn(installed, c.inInstalled));
    ASSERT_TRUE(sheetIn(bin, c.inProgram));
    EXPECT_EQ(findDataFolder(current, bin), c.found) << c.inCurrent << c.inInstalled << c.inProgram;
  }
  // "Level öffnen" starts in the current folder, or in the shipped tracks
  // of data found elsewhere.
  ASSERT_TRUE(QDir().mkpath(QDir(installed).filePath("dat/tracks")));
  EXPECT_EQ(openFolder(current, current), current);
  EXPECT_EQ(openFolder(installed, current), QDir(installed).filePath("dat/tracks"));
  EXPECT_EQ(openFolder(bin, current), current);  // no tracks there
  // A folder named select.bmp is no sheet.
  ASSERT_TRUE(sheetIn(current, false));
  ASSERT_TRUE(QDir().mkpath(QDir(current).filePath("select.bmp")));
  EXPECT_EQ(findDataFolder(current, bin), bin);
}

TEST(WindowHelpers, TheSelectionFrameLiesRoundItsCells) {
  struct Case {
    Cell first, last;
    int zoom;
    QRect frame;
  };
  const Case cases[] = {
      {{1, 1}, {64, 64}, 1, {0, 0, 320, 320}},
      {{3, 4}, {5, 6}, 1, {10, 15, 15, 15}},
      {{3, 4}, {5, 6}, 4, {40, 60, 60, 60}},
      {{7, 7}, {7, 7}, 2, {60, 60, 10, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selectionFrame(c.first, c.last, c.zoom), c.frame) << c.first.x << " at " << c.zoom;
  }
  // Drawn on the frame's own pixels, dark and light, and nowhere else.
  QImage view(100, 100, QImage::Format_RGB32);
  view.fill(QColor(0, 128, 0));
  {
    QPainter painter(&view);
    drawSelectionFrame(painter, {3, 4}, {5, 6}, 2);
  }
  const QRect frame(20, 30, 30, 30);
  QSet<QRgb> colours;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool onFrame = frame.contains(x, y) && !frame.adjusted(1, 1, -1, -1).contains(x, y);
      if (onFrame) {
        colours.insert(view.pixel(x, y));
      } else {
        ASSERT_EQ(view.pixelColor(x, y), QColor(0, 128, 0)) << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(colours.contains(qRgb(0, 0, 0)));
  EXPECT_TRUE(colours.contains(qRgb(255, 255, 255)));
}

TEST(WindowHelpers, TheGroundTintMarksWallsAndRoughGroundOnly) {
  QImage map(320, 320, QImage::Format_RGB32);
  map.fill(QColor(90, 90, 90));
  MapViewOptions options;
  options.ground = true;
  for (auto& column : options.kinds) column.fill(2);  // road
  options.kinds[3][4] = 5;                            // a wall
  options.kinds[10][2] = 1;                           // rough ground
  options.kinds[20][20] = 4;                          // water
  options.kinds[21][20] = 7;                          // loose ground
  for (const int zoom : {1, 3}) {
    options.zoom = zoom;
    const QImage view = mapView(map, options);
    const int size = 5 * zoom;
    auto colourOf = [&](int x, int y) {
      return view.pixelColor((x - 1) * size + 2, (y - 1) * size + 2);
    };
    const QColor plain(90, 90, 90);
    const QColor wall = colourOf(3, 4), rough = colourOf(10, 2);
    EXPECT_NE(wall, plain) << zoom;
    EXPECT_NE(rough, plain) << zoom;
    EXPECT_NE(wall, rough) << zoom;
    EXPECT_GT(wall.red(), wall.green()) << zoom;  // walls tinted red
    for (const Cell cell : {Cell{20, 20}, Cell{21, 20}, Cell{1, 1}, Cell{64, 64}})
      EXPECT_EQ(colourOf(cell.x, cell.y), plain) << cell.x << "," << cell.y;
  }
}

TEST(WindowHelpers, TheGridOnlyShadesTheCellEdges) {
  QImage map(320, 320, QImage::Format_RGB32);
  map.fill(QColor(200, 200, 200));
  MapViewOptions options;
  options.grid = true;
  const QImage view = mapView(map, options);
  // A line on every fifth pixel, lighter than a third of the colour; the
  // cells' insides untouched.
  const QColor line = view.pixelColor(5, 2), inside = view.pixelColor(7, 7);
  EXPECT_EQ(inside, QColor(200, 200, 200));
  EXPECT_LT(line.red(), 200);
  EXPECT_GT(line.red(), 200 * 2 / 3);
}

}  // namespace
}  // namespace qv::editor

int main(int argc, char** argv) {
  // Runs without a display, also when started by hand.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The settings (recent files) and the recovery file go to a folder of the
  // run's own, never the user's.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  qputenv("XDG_STATE_HOME", home.filePath("state").toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // As the program does: Qt's own texts in German.
  qv::editor::installGermanTranslations(app);
  qv::editor::fitEveryBoxTitle(app);
  return RUN_ALL_TESTS();
}
