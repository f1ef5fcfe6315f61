// The track editor program: one window, the message loop until it closes.
#include <QApplication>

#include "editor/window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(qv::editor::kProgramTitle);
  qv::editor::TForm1 form;
  qv::editor::Form1 = &form;
  form.show();
  const int result = QApplication::exec();
  qv::editor::Form1 = nullptr;
  return result;
}
