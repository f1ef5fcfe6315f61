// The track editor program: one window, the message loop until it closes.
// trackedit [FILE] opens FILE at start; --help and --version tell about the
// program and end it; --check FILE... checks level files without a window. The
// command line is judged before any window: a bad one ends the program with
// status 2 and one line, with or without a display.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "editor/surroundings.h"
#include "editor/window.h"

namespace {

// Qt's own options, which QApplication takes off the command line. The
// program knows them so that it can judge the rest before Qt opens a display.
constexpr const char* kQtValueOptions[] = {"platform",      "platformpluginpath",
                                           "platformtheme", "plugin",
                                           "qmljsdebugger", "qwindowgeometry",
                                           "geometry",      "qwindowicon",
                                           "icon",          "qwindowtitle",
                                           "title",         "session",
                                           "display",       "name",
                                           "style",         "stylesheet",
                                           "visual",        "ncols",
                                           "cmap",          "im",
                                           "inputstyle"};
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// A text from the command line for the terminal: one line, no control bytes.
QByteArray printable(const QString& text) {
  QByteArray bytes = text.toLocal8Bit();
  for (char& c : bytes) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return bytes;
}

struct CommandLine {
  QStringList files;
  int exitStatus = -1;  // 0 or more: end the program with this status
  bool help = false;
  bool check = false;
};

CommandLine readCommandLine(QCommandLineParser& parser, const QStringList& arguments) {
  parser.setApplicationDescription(QString::fromLatin1(qv::rules::kEditorTitle.data()));
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Displays version information."));
  parser.addOption(version);
  // Answered before the window opens (checkFiles); listed for --help.
  const QCommandLineOption check(
      QStringLiteral("check"),
      QStringLiteral("Checks each level FILE, prints its verdict in one line and exits; the exit "
                     "status is 1 when a track cannot be lapped."));
  parser.addOption(check);
  for (const char* name : kQtValueOptions) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("The level file to open at start."),
                               QStringLiteral("[FILE]"));
  CommandLine line;
  if (!parser.parse(arguments)) {
    QString fault = parser.errorText().trimmed();
    if (fault.endsWith(QLatin1Char('.'))) fault.chop(1);
    std::fprintf(stderr, "%s: %s (try --help)\n", qv::editor::kProgramTitle,
                 printable(fault).constData());
    line.exitStatus = 2;
    return line;
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    line.help = true;
    line.exitStatus = 0;
    return line;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s (edition %s)\n", qv::editor::kProgramTitle, qv::editor::kVersion,
                QV_EDITION_VERSION);
    line.exitStatus = 0;
    return line;
  }
  line.files = parser.positionalArguments();
  if (parser.isSet(check)) {
    line.check = true;
    if (line.files.isEmpty()) {
      std::fprintf(stderr, "%s: --check needs a FILE\n", qv::editor::kProgramTitle);
      line.exitStatus = 2;
    }
    return line;
  }
  if (line.files.size() > 1) {
    std::fprintf(stderr, "%s: one FILE at most (try --help)\n", qv::editor::kProgramTitle);
    line.exitStatus = 2;
  }
  return line;
}

// trackedit --check FILE...: one line for each file; 1 when any cannot be
// lapped.
int checkFiles(const QStringList& files) {
  int status = 0;
  for (const QString& file : files) {
    bool lappable = false;
    std::printf("%s\n",
                qv::editor::checkLevelFile(file.toLocal8Bit().toStdString(), lappable).c_str());
    if (!lappable) status = 1;
  }
  return status;
}

void nameTheProgram() {
  QCoreApplication::setApplicationName(qv::editor::kProgramTitle);
  QCoreApplication::setApplicationVersion(qv::editor::kVersion);
}

}  // namespace

int main(int argc, char** argv) {
  nameTheProgram();
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  const CommandLine line = readCommandLine(parser, arguments);
  if (line.help) {
    // The usage names the program as it was started: that needs the
    // application object, which needs no display.
    QCoreApplication app(argc, argv);
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (line.exitStatus >= 0) return line.exitStatus;
  if (line.check) return checkFiles(line.files);

  QApplication app(argc, argv);
  // On Wayland the window names its desktop entry (on X11 its WM_CLASS is the
  // program's name, the entry's StartupWMClass).
  QGuiApplication::setDesktopFileName("net.quarvel2002.TrackEdit");
  qv::editor::installGermanTranslations(app);
  qv::editor::fitEveryBoxTitle(app);
  qv::editor::TForm1 form;
  qv::editor::Form1 = &form;
  qv::editor::saveRecoveryOnTerminationSignals(form);
  form.show();
  if (!line.files.isEmpty()) form.openFile(line.files.first());
  const int result = QApplication::exec();
  qv::editor::Form1 = nullptr;
  return result;
}
