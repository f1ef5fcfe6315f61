// Draws the README's picture of the editor: the first track opened, zoomed to
// 2x with the track overlay and its checked route. Run in the run folder
// (select.bmp, dat/level1.lvl); writes the PNG named on the command line.
#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "editor/window.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The recent files and the recovery file of this run are its own.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  qputenv("XDG_STATE_HOME", home.filePath("state").toLocal8Bit());
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: editor_picture OUT.png\n");
    return 2;
  }
  QString said;
  qv::editor::TForm1 form(
      nullptr, [&](QMessageBox::Icon, const QString&, const QString& text) { said = text; });
  form.show();
  form.openFile(QStringLiteral("dat/level1.lvl"));
  form.setZoom(2);
  form.checkTrack();
  std::printf("%s\n", said.toLocal8Bit().constData());
  QApplication::processEvents();
  return form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
