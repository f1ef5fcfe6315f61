// A real editor process for the recovery tests: the window as the program
// opens it, with the program's handling of SIGTERM and SIGHUP. It opens FILE,
// changes a tile and a start field through the widgets, writes the level as
// it then stands to EXPECTED, says "edited" on its standard output and runs
// until it is ended. Run in a folder with select.bmp.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <fstream>

#include "editor/window.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: editor_session AUTOSAVE_MS FILE EXPECTED\n");
    return 2;
  }
  qv::editor::TForm1 form;
  qv::editor::saveRecoveryOnTerminationSignals(form);
  form.setAutosaveDelay(std::atoi(argv[1]));
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.openFile(QString::fromLocal8Bit(argv[2]));
  auto* palette = form.findChild<QWidget*>("Image2");
  auto* field = form.findChild<QLineEdit*>("Edit2");
  if (!palette || !field) return 1;
  QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(27, 22));  // kind 30 at the cursor
  field->setText("17");
  qv::editor::StartFields fields = form.core().startFields();
  std::ofstream(argv[3], std::ios::binary)
      << qv::editor::formatLevel(form.core().kinds(), form.core().rotations(), fields);
  std::printf("edited\n");
  std::fflush(stdout);
  return QApplication::exec();
}
