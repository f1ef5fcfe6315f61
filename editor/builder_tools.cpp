// The comforts for track builders on top of the 2002 form: the selection's
// frame over the map and selecting by a Shift + drag, copying and stamping a
// piece of the map, the eyedropper, panning with the middle button, zooming
// round a point, the palette's legend, the "Untergrund" tint, the view's
// choices kept from one start to the next, Ctrl+N / O / S and the help page.
// Every press and event they do not take goes on to the 2002 handlers.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QToolTip>
#include <algorithm>

#include "editor/undo_step.h"
#include "editor/window.h"

namespace qv::editor {

namespace {

const QString kSelect = QStringLiteral("Auswahl");
const QString kStamp = QStringLiteral("Einfügen");

// Room the window system's title bar takes beside the title: its icon and
// buttons.
constexpr int kTitleBarRoom = 160;

const char* const kHelpText =
    "Karte\n"
    "  Klick: Map-Cursor setzen (im Auswahl-Modus die Ecke)\n"
    "  Shift + Ziehen: Auswahl aufziehen\n"
    "  Strg + Ziehen: malen\n"
    "  Alt + Klick: Kachel und Drehung aufnehmen (Pipette)\n"
    "  Mitte + Ziehen: Karte verschieben\n"
    "Palette\n"
    "  Linksklick: Kachel setzen, Rechtsklick: Auswahl füllen\n"
    "  Alt + Klick: Kachel wählen, ohne sie zu setzen\n"
    "Tasten\n"
    "  Pfeile: Map-Cursor, Shift + Pfeile: Palette-Cursor\n"
    "  Enter: Kachel setzen, 1 - 4: Drehung\n"
    "  Strg+C / Strg+V: Auswahl kopieren / am Map-Cursor einfügen\n"
    "  Strg+Z / Strg+Y: rückgängig / wiederholen\n"
    "  Strg+N / Strg+O / Strg+S: neu / öffnen / speichern\n"
    "  Strg+Plus / Strg+Minus / Strg+0, Strg+Rad: Zoom\n"
    "  F5: Probefahrt, F1: diese Hilfe";

// Draws the core's selection over the map; the map's own picture stays as
// the core draws it, and the mouse goes through to the map.
class SelectionFrame : public QWidget {
 public:
  SelectionFrame(const EditorCore& core, const MapViewOptions& view, QWidget* parent)
      : QWidget(parent), core_(core), view_(view) {
    setObjectName("selectionFrame");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    if (!core_.started()) return;
    QPainter painter(this);
    drawSelectionFrame(painter, core_.selection1(), core_.selection2(), view_.zoom);
  }

 private:
  const EditorCore& core_;
  const MapViewOptions& view_;
};

}  // namespace

void fitTitle(QMessageBox& box) {
  if (box.property("titleFitted").toBool()) return;
  box.setProperty("titleFitted", true);
  const int wanted = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
}

namespace {

// Fits every message box's width to its title as it is shown: the editor's
// own boxes and those of Qt's dialogs alike.
class BoxTitleFitter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) fitTitle(*box);
    }
    return false;
  }
};

}  // namespace

void fitEveryBoxTitle(QApplication& app) {
  app.installEventFilter(new BoxTitleFitter(&app));
}

void TForm1::buildSelectionFrame() {
  selectionFrame_ = new SelectionFrame(core_, view_, Image1);
  selectionFrame_->setGeometry(Image1->rect());
  Image1->installEventFilter(this);
}

void TForm1::buildBuilderActions(QMenu* edit, QMenu* view) {
  auto add = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys,
                    void (TForm1::*handler)()) {
    QAction* action = menu ? menu->addAction(text) : new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(keys);
    // The window's own keys, wherever the focus is; those of the 2002 items
    // stay off their menu entries.
    if (!menu) addAction(action);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return action;
  };
  edit->addSeparator();
  add(edit, "copy", QStringLiteral("Auswahl kopieren"), QKeySequence::Copy, &TForm1::copySelection);
  add(edit, "stamp", QStringLiteral("Am Cursor einfügen"), QKeySequence::Paste, &TForm1::stampCopy);
  add(nullptr, "newNow", QString(), QKeySequence::New, &TForm1::N1Click);
  add(nullptr, "openNow", QString(), QKeySequence::Open, &TForm1::Levelffnen1Click);
  add(nullptr, "saveNow", QString(), QKeySequence::Save, &TForm1::saveToCurrentFile);

  // "Originalgröße" goes with the zoom items, the others after the overlay.
  QAction* after = nullptr;
  const QList<QAction*> items = view->actions();
  for (qsizetype i = 0; i + 1 < items.size(); ++i) {
    if (items[i]->objectName() == QStringLiteral("zoom%1").arg(kMaxZoom)) after = items[i + 1];
  }
  auto* reset = new QAction(QStringLiteral("Originalgröße"), view);
  reset->setObjectName("zoomReset");
  reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  view->insertAction(after, reset);
  connect(reset, &QAction::triggered, this, [this] { setZoom(kMinZoom); });
  QAction* ground = view->addAction(QStringLiteral("Untergrund"));
  ground->setObjectName("ground");
  ground->setCheckable(true);
  connect(ground, &QAction::toggled, this, [this](bool on) { setGroundShown(on); });
  view->addSeparator();
  add(view, "help", QStringLiteral("Tasten und Werkzeuge"), QKeySequence(Qt::Key_F1),
      &TForm1::showHelp);
}

void TForm1::restoreViewSettings() {
  const QSettings settings = editorSettings();
  for (const auto& [name, key] : {std::pair{"grid", kGridKey}, std::pair{"overlay", kOverlayKey},
                                  std::pair{"ground", kGroundKey}}) {
    if (auto* item = findChild<QAction*>(name)) item->setChecked(settings.value(key).toBool());
  }
  setZoom(settings.value(kZoomKey, kMinZoom).toInt());
}

void TForm1::zoomAround(int zoom, QPoint at) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (QAction* item = findChild<QAction*>(QStringLiteral("zoom%1").arg(zoom)))
    item->setChecked(true);
  if (zoom == view_.zoom) return;
  QScrollBar* across = scroll_->horizontalScrollBar();
  QScrollBar* down = scroll_->verticalScrollBar();
  // The map's pixel under the point, in the core's picture.
  const double x = (across->value() + at.x()) / static_cast<double>(view_.zoom);
  const double y = (down->value() + at.y()) / static_cast<double>(view_.zoom);
  view_.zoom = zoom;
  editorSettings().setValue(kZoomKey, zoom);
  placeControls();
  showCore();
  across->setValue(static_cast<int>(x * zoom) - at.x());
  down->setValue(static_cast<int>(y * zoom) - at.y());
}

void TForm1::setGroundShown(bool shown) {
  view_.ground = shown;
  editorSettings().setValue(kGroundKey, shown);
  showMap();
}

void TForm1::copySelection() {
  clip_ = core_.copySelection();
}

void TForm1::stampCopy() {
  if (clip_.empty()) return;
  run([&] { core_.stamp(clip_); }, kStamp);
}

void TForm1::saveToCurrentFile() {
  // A level never saved or opened is saved as "Level speichern" saves it.
  if (core_.fileName() == kDefaultFileName) {
    N2Click();
    return;
  }
  saveChosen(QFile::decodeName(QByteArray::fromStdString(core_.fileName())), false);
}

void TForm1::showHelp() {
  messageBox_(QMessageBox::Information, kProgramTitle, QString::fromUtf8(kHelpText));
}

bool TForm1::builderPress(MouseButton button, int x, int y, Qt::KeyboardModifiers modifiers) {
  if (!core_.started() || button != MouseButton::Left) return false;
  const Cell cell = mapCellAt(viewToPicture(x, view_.zoom), viewToPicture(y, view_.zoom));
  if (modifiers & Qt::AltModifier) {
    run([&] { core_.pickCell(cell); });
    return true;
  }
  if ((modifiers & Qt::ShiftModifier) && !(modifiers & Qt::ControlModifier)) {
    // The press is still the 2002 click; moving on to another cell selects
    // (with Ctrl as well the drag paints).
    dragFrom_ = cell;
    dragBefore_ = core_.levelState();
  }
  return false;
}

void TForm1::builderMove(int x, int y) {
  if (!dragFrom_) return;
  const Cell cell = mapCellAt(viewToPicture(x, view_.zoom), viewToPicture(y, view_.zoom));
  if (cell == *dragFrom_ && dragBefore_ && core_.levelState() == *dragBefore_) return;
  core_.selectCells(*dragFrom_, cell);
  showTexts();
  selectionFrame_->update();
}

void TForm1::builderRelease() {
  dragFrom_.reset();
  if (!dragBefore_) return;
  const LevelState before = *dragBefore_;
  dragBefore_.reset();
  pushStep({before, std::nullopt}, kSelect);
}

void TForm1::pickFromPalette(int x, int y) {
  run([&] { core_.choosePaletteCell(x / kTilePixels + 1, y / kTilePixels + 1); });
}

bool TForm1::builderEvent(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == client_ && type == QEvent::Resize) {
    fitMapArea();
    return false;
  }
  // The palette's legend: what the tile under the mouse is to the car.
  if (watched == Image2 && type == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (!core_.started()) return true;
    const int column = std::clamp(viewToPicture(help->pos().x(), view_.zoom) / kTilePixels + 1, 1,
                                  kPaletteColumns);
    const int row =
        std::clamp(viewToPicture(help->pos().y(), view_.zoom) / kTilePixels + 1, 1, kPaletteRows);
    QToolTip::showText(help->globalPos(),
                       QString::fromStdString(tileLegend((row - 1) * kPaletteColumns + column)),
                       Image2);
    return true;
  }
  // A drag with the middle button moves the map in its area; the press is
  // still the 2002 click.
  const bool mouseEvent = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                          type == QEvent::MouseButtonRelease;
  if (watched == Image1 && mouseEvent) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::MiddleButton) {
      panFrom_ = mouse->globalPosition();
      panScroll_ = {scroll_->horizontalScrollBar()->value(), scroll_->verticalScrollBar()->value()};
    } else if (type == QEvent::MouseMove && panFrom_ && (mouse->buttons() & Qt::MiddleButton)) {
      const QPoint moved = (mouse->globalPosition() - *panFrom_).toPoint();
      scroll_->horizontalScrollBar()->setValue(panScroll_.x() - moved.x());
      scroll_->verticalScrollBar()->setValue(panScroll_.y() - moved.y());
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::MiddleButton) {
      panFrom_.reset();
    }
  }
  return false;
}

}  // namespace qv::editor
