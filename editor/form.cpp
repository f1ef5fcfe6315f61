// The form as laid out in 2002: its fonts, the labels' places and the one
// table of click handlers; building the controls, the menus (the form's own
// items first, the editor's additions after them) and wiring them; placing
// the controls at each zoom and fitting the outer frame.
#include "editor/form.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "editor/recovery.h"
#include "editor/undo_step.h"
#include "editor/window.h"

namespace qv::editor {

namespace {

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

}  // namespace

void TForm1::buildControls() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);

  // The controls stand on one client widget; the map alone lies in a scroll
  // area. At 1x the area is exactly the map, without scroll bars; zoomed in,
  // only the map scrolls and the controls stay in view.
  auto* client = new QWidget;
  client->setObjectName("client");
  client->setFont(windowFont());
  client->setFocusPolicy(Qt::NoFocus);
  client->setAutoFillBackground(false);
  client->installEventFilter(this);
  client_ = client;
  setCentralWidget(client);
  scroll_ = new QScrollArea(client);
  scroll_->setObjectName("scroll");
  scroll_->setGeometry(8, 8, kMapPixels, kMapPixels);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->viewport()->setFocusPolicy(Qt::NoFocus);
  scroll_->viewport()->installEventFilter(this);
  scroll_->setWidgetResizable(false);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);

  auto* map = new PictureLabel;
  map->setObjectName("Image1");
  map->setGeometry(0, 0, kMapPixels, kMapPixels);
  scroll_->setWidget(map);
  map->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  map->setCursor(Qt::CrossCursor);
  map->setMouseTracking(true);
  map->onPress = [this](MouseButton button, int x, int y, Qt::KeyboardModifiers modifiers) {
    if (builderPress(button, x, y, modifiers)) return;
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
    builderMove(x, y);
    Image1MouseMove(viewToPicture(x, view_.zoom), viewToPicture(y, view_.zoom));
  };
  map->onRelease = [this] {
    builderRelease();
    if (!strokeBefore_) return;
    const StepState before{*strokeBefore_, std::nullopt};
    strokeBefore_.reset();
    pushStep(before, kPaint);
  };
  Image1 = map;

  auto* palettePicture = new PictureLabel(client);
  palettePicture->setObjectName("Image2");
  palettePicture->setGeometry(336, 8, rules::kSheetWidth, rules::kSheetHeight);
  palettePicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  palettePicture->onPress = [this](MouseButton button, int x, int y,
                                   Qt::KeyboardModifiers modifiers) {
    const int px = viewToPicture(x, view_.zoom), py = viewToPicture(y, view_.zoom);
    if (button == MouseButton::Left && (modifiers & Qt::AltModifier)) {
      pickFromPalette(px, py);
      return;
    }
    Image2MouseDown(button, px, py);
  };
  palettePicture->installEventFilter(this);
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
      levelChanged();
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
  buildSelectionFrame();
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
  Datei1->addSeparator();
  recentMenu_ = Datei1->addMenu(QStringLiteral("Zuletzt geöffnet"));
  recentMenu_->setObjectName("recentMenu");
  connect(recentMenu_, &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
  fillRecentMenu();
  restoreAction_ = Datei1->addAction(QStringLiteral("Letzte Sitzung wiederherstellen"));
  restoreAction_->setObjectName("restoreSession");
  connect(restoreAction_, &QAction::triggered, this, [this] { restoreLastSession(); });
  connect(Datei1, &QMenu::aboutToShow, this,
          [this] { restoreAction_->setEnabled(recoveryOffered()); });
  Datei1->addSeparator();
  QAction* drive = Datei1->addAction(QStringLiteral("Probefahrt"));
  drive->setObjectName("testDrive");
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
  buildBuilderActions(edit, viewMenu);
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

// At 1x every control stands where the form puts it and the window has the
// form's size. Zoomed in, the map's area keeps its place and scrolls; the
// controls make room once for the scroll bar and for the palette at its
// largest, so that no zoom step moves them, and the window grows by that room
// once.
void TForm1::placeControls() {
  const bool zoomed = view_.zoom > 1;
  const int bar = zoomed ? scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  const int paletteGrowth = zoomed ? rules::kSheetWidth * (kMaxZoom - 1) : 0;
  const int bandGrowth = zoomed ? rules::kSheetBandHeight * (kMaxZoom - 1) : 0;
  Image2->move(336 + bar, 8);
  QSize extent(8 + kMapPixels + bar + 8, 8 + kMapPixels + 8);
  for (const auto& [widget, at] : places_) {
    const bool besidePalette = at.x() >= 366;
    const QPoint moved(at.x() + bar + (besidePalette ? paletteGrowth : 0),
                       at.y() + (besidePalette ? 0 : bandGrowth));
    widget->move(moved);
    extent = extent.expandedTo(QSize(moved.x() + widget->width() + 8, moved.y() + 24));
  }
  const Qt::ScrollBarPolicy bars = zoomed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  scroll_->setHorizontalScrollBarPolicy(bars);
  scroll_->setVerticalScrollBarPolicy(bars);
  client_->setMinimumSize(zoomed ? extent : QSize(0, 0));
  layout()->activate();  // the window's least size follows at once
  const QSize zoomedSize = (baseClientSize_ + QSize(bar + paletteGrowth, bandGrowth + bar))
                               .expandedTo(extent + QSize(0, menuBar()->height()));
  resize(zoomed ? zoomedSize : baseClientSize_);
  fitMapArea();
}

// The map's area: the map itself at 1x; zoomed in, as tall as the window
// leaves room for.
void TForm1::fitMapArea() {
  const bool zoomed = view_.zoom > 1;
  const int bar = zoomed ? scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  const int height = zoomed ? std::max(kMapPixels + bar, client_->height() - 16) : kMapPixels;
  scroll_->setGeometry(8, 8, kMapPixels + bar, height);
}

void TForm1::fitFrame() {
  if (placed_ || !windowHandle()) return;
  // The outer frame, title bar included, is 514 x 379; where the window
  // system draws a frame the client area is that much smaller.
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  placed_ = true;
  baseClientSize_ = QSize(kFormOuterWidth - frame.left() - frame.right(),
                          kFormOuterHeight - frame.top() - frame.bottom());
  placeControls();
  move(kFormLeft, kFormTop);
}

}  // namespace qv::editor
