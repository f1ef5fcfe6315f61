// The track editor program: one window, the message loop until it closes.
// trackedit [FILE] opens FILE at start; --help and --version tell about the
// program and end it; --check FILE... checks level files without a window.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <string_view>

#include "editor/window.h"

namespace {

// The program's command line: --help and --version end the program, a FILE is
// opened at start.
struct CommandLine {
  QStringList files;
  int exitStatus = -1;  // 0 or more: end the program with this status
};

CommandLine readCommandLine(const QCoreApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Quarvel 2002 - Editor %1").arg(qv::editor::kVersion));
  parser.addHelpOption();
  // The version alone, as the Info box shows it.
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Displays version information."));
  parser.addOption(version);
  // Answered before the window opens (checkFiles); listed for --help.
  parser.addOption(QCommandLineOption(
      QStringLiteral("check"),
      QStringLiteral("Checks each level FILE, prints its verdict in one line and exits; the exit "
                     "status is 1 when a track cannot be lapped.")));
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("The level file to open at start."),
                               QStringLiteral("[FILE]"));
  parser.process(app);
  CommandLine line;
  if (parser.isSet(version)) {
    std::printf("%s\n", qv::editor::kVersion);
    line.exitStatus = 0;
    return line;
  }
  line.files = parser.positionalArguments();
  if (line.files.size() > 1) {
    std::fprintf(stderr, "%s: one FILE at most\n", qv::editor::kProgramTitle);
    line.exitStatus = 2;
  }
  return line;
}

// --help and --version need no window: they are answered without a display.
bool onlyAsksAbout(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help" || a == "--help-all" || a == "-v" || a == "--version") {
      return true;
    }
  }
  return false;
}

// trackedit --check FILE...: one line for each file; 1 when any cannot be
// lapped, 2 without a file.
int checkFiles(int argc, char** argv) {
  int status = 0, files = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--check") continue;
    ++files;
    bool lappable = false;
    std::printf("%s\n", qv::editor::checkLevelFile(argv[i], lappable).c_str());
    if (!lappable) status = 1;
  }
  if (files == 0) {
    std::fprintf(stderr, "%s: --check needs a FILE\n", qv::editor::kProgramTitle);
    return 2;
  }
  return status;
}

bool asksForCheck(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--check") return true;
  }
  return false;
}

void nameTheProgram() {
  QCoreApplication::setApplicationName(qv::editor::kProgramTitle);
  QCoreApplication::setApplicationVersion(qv::editor::kVersion);
}

}  // namespace

int main(int argc, char** argv) {
  if (asksForCheck(argc, argv) && !onlyAsksAbout(argc, argv)) return checkFiles(argc, argv);
  if (onlyAsksAbout(argc, argv)) {
    QCoreApplication app(argc, argv);
    nameTheProgram();
    const CommandLine line = readCommandLine(app);
    return line.exitStatus >= 0 ? line.exitStatus : 0;
  }
  QApplication app(argc, argv);
  nameTheProgram();
  const CommandLine line = readCommandLine(app);
  if (line.exitStatus >= 0) return line.exitStatus;
  const QStringList& files = line.files;

  qv::editor::TForm1 form;
  qv::editor::Form1 = &form;
  qv::editor::saveRecoveryOnTerminationSignals(form);
  form.show();
  if (!files.isEmpty()) form.openFile(files.first());
  const int result = QApplication::exec();
  qv::editor::Form1 = nullptr;
  return result;
}
