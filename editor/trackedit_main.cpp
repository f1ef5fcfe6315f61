// The track editor program: one window, the message loop until it closes.
// trackedit [FILE] opens FILE at start; --help and --version tell about the
// program and end it.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "editor/window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(qv::editor::kProgramTitle);
  QApplication::setApplicationVersion(qv::editor::kVersion);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Quarvel 2002 - Editor %1").arg(qv::editor::kVersion));
  parser.addHelpOption();
  // The version alone, as the Info box shows it.
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Displays version information."));
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("The level file to open at start."),
                               QStringLiteral("[FILE]"));
  parser.process(app);
  if (parser.isSet(version)) {
    std::printf("%s\n", qv::editor::kVersion);
    return 0;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fprintf(stderr, "%s: one FILE at most\n", qv::editor::kProgramTitle);
    return 2;
  }

  qv::editor::TForm1 form;
  qv::editor::Form1 = &form;
  form.show();
  if (!files.isEmpty()) form.openFile(files.first());
  const int result = QApplication::exec();
  qv::editor::Form1 = nullptr;
  return result;
}
