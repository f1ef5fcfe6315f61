/*
 * Runs the game as a separate process on a temporary copy of the level and follows it until it
 * ends. TForm1::testDrive finds the program and lets TestDrive::start write the folder and spawn
 * the game; from then on watchTestDrive polls ended(), which reaps the process, gathers its error
 * text and removes the folder. The folder on disk is the state shared with later editors: its name
 * carries the editor's process id and game.pid the game's, and removeDeadTestDriveFolders judges
 * by these two.
 */
#include "editor/test_drive.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/qt_convert.h"
#include "editor/window.h"
#include "text/printable.h"

extern char** environ;

namespace qv::editor {

namespace {

const QString kFolderPrefix = QStringLiteral("trackedit-");
const QString kLevelName = QStringLiteral("probefahrt.lvl");
const QString kPidName = QStringLiteral("game.pid");
const QString kErrorName = QStringLiteral("game.err");
// The end of the game's standard error that a box shows.
constexpr qint64 kShownErrorBytes = 4000;

// Signal 0 delivers nothing and only checks that the process exists; EPERM means it exists but
// belongs to another user. Zero and negative ids are ruled out first because kill would take them
// as process groups, and 0 is what an unreadable game.pid yields.
bool runs(pid_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Starts the game in a session of its own (a hang-up or Ctrl+C at the
// editor's terminal does not reach it), its standard error into `errors`.
pid_t spawnGame(const QByteArray& game, const std::vector<QByteArray>& arguments,
                const QByteArray& errors) {
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors.constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  sigset_t none, handled;
  sigemptyset(&none);
  sigemptyset(&handled);
  sigaddset(&handled, SIGTERM);
  sigaddset(&handled, SIGHUP);
  // A spawned process inherits the caller's signal mask and its ignored signals. The empty mask
  // and the default action for SIGTERM and SIGHUP let both end the game whatever the editor has
  // set for itself.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &handled);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // argv only borrows the byte arrays' characters, so game and arguments must stay alive until
  // posix_spawn returns. The list has to end with a null pointer.
  std::vector<char*> argv{const_cast<char*>(game.constData())};
  for (const QByteArray& a : arguments) argv.push_back(const_cast<char*>(a.constData()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, and 0 for success.
  const int failed = posix_spawn(&pid, game.constData(), &files, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  return failed == 0 ? pid : -1;
}

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
  // The 0 asks for the atom to be created if it is missing, so XCB_ATOM_NONE comes back only when
  // the request fails.
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x, cookie, nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return found;
}

// The 32-bit values of a window's property.
std::vector<std::uint32_t> property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name,
                                    xcb_atom_t type) {
  // The limit of 4096 counts 32-bit units, whereas the value length below is in bytes, hence the
  // division by 4. A missing property or one of another type gives an empty list.
  const xcb_get_property_cookie_t cookie = xcb_get_property(x, 0, window, name, type, 0, 4096);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(x, cookie, nullptr);
  std::vector<std::uint32_t> values;
  if (reply && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

}  // namespace

QString findGameProgram() {
  const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(kGameProgram));
  if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
  return QStandardPaths::findExecutable(kGameProgram);
}

std::unique_ptr<TestDrive> TestDrive::start(const QString& game, const EditorCore& core,
                                            std::string& error) {
  // A folder of its own for the drive's level: never the user's file.
  QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + kFolderPrefix +
                       QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
  // Until setAutoRemove(false) below, each early return deletes the folder along with folder.
  if (!folder.isValid()) {
    error = "File access denied";
    return nullptr;
  }
  const QString level = folder.filePath(kLevelName);
  StartFields fields = core.startFields();
  if (error = writeLevelFile(toPath(level), core.kinds(), core.rotations(), fields);
      !error.empty()) {
    return nullptr;
  }
  // Started directly (no shell), in the editor's working folder where the
  // game's data files are.
  const pid_t pid =
      spawnGame(QFile::encodeName(game), {"--skip-intro", "--no-records", QFile::encodeName(level)},
                QFile::encodeName(folder.filePath(kErrorName)));
  // error is empty here, since the level was written; testDrive takes that as the game failing to
  // start.
  if (pid < 0) return nullptr;
  QFile pidFile(folder.filePath(kPidName));
  if (pidFile.open(QIODevice::WriteOnly)) pidFile.write(QByteArray::number(pid));
  pidFile.close();
  // From here the folder must outlive this function: ended() removes it, or a later editor does.
  folder.setAutoRemove(false);
  return std::unique_ptr<TestDrive>(new TestDrive(folder.path(), pid));
}

bool TestDrive::ended() {
  int status = 0;
  // WNOHANG returns 0 while the game runs. Once it has ended, this call reaps it, so ended() gives
  // true a single time and the drive should then be dropped.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  QFile errors(QDir(folder_).filePath(kErrorName));
  QByteArray text;
  if (errors.open(QIODevice::ReadOnly)) {
    // Keeps the tail: of 10000 bytes, reading starts at 6000.
    if (errors.size() > kShownErrorBytes) errors.seek(errors.size() - kShownErrorBytes);
    text = errors.read(kShownErrorBytes).trimmed();
  }
  // What the game said reaches the editor's terminal too, as it always did.
  if (!text.isEmpty()) {
    std::fprintf(
        stderr, "%s\n",
        qv::text::printable(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())), true)
            .c_str());
  }
  // Exit status 0 counts as success even if the game wrote to its standard error. Otherwise that
  // text comes first, and without it the box gets, say, "Status 3" or "Signal 11".
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    failure_.reset();
  } else if (!text.isEmpty()) {
    failure_ = QString::fromUtf8(text);
  } else if (WIFEXITED(status)) {
    failure_ = QStringLiteral("Status %1").arg(WEXITSTATUS(status));
  } else {
    failure_ = QStringLiteral("Signal %1").arg(WTERMSIG(status));
  }
  QDir(folder_).removeRecursively();
  return true;
}

void removeDeadTestDriveFolders() {
  const QDir temp(QDir::tempPath());
  const QFileInfoList folders =
      temp.entryInfoList({kFolderPrefix + QStringLiteral("*-*")}, QDir::Dirs | QDir::NoSymLinks);
  for (const QFileInfo& folder : folders) {
    if (folder.ownerId() != ::getuid()) continue;
    bool number = false;
    // Section 1 between the hyphens is the editor's id: trackedit-4711-Ab12Cd gives 4711. A name
    // without a number there is left alone.
    const pid_t editor = folder.fileName().section(QLatin1Char('-'), 1, 1).toInt(&number);
    if (!number || runs(editor)) continue;
    QFile pidFile(QDir(folder.filePath()).filePath(kPidName));
    // Without a readable game.pid the id is 0, which counts as not running.
    const pid_t game = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().toInt() : 0;
    if (runs(game)) continue;
    QDir(folder.filePath()).removeRecursively();
  }
}

void raiseWindowOf(pid_t pid) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* x = x11 ? x11->connection() : nullptr;
  if (!x) return;
  // Only the first screen's root window is searched.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const xcb_atom_t clients = atom(x, "_NET_CLIENT_LIST"), wmPid = atom(x, "_NET_WM_PID"),
                   active = atom(x, "_NET_ACTIVE_WINDOW");
  for (const std::uint32_t window : property(x, root, clients, XCB_ATOM_WINDOW)) {
    const std::vector<std::uint32_t> owner = property(x, window, wmPid, XCB_ATOM_CARDINAL);
    if (owner.empty() || owner.front() != static_cast<std::uint32_t>(pid)) continue;
    // Asked of the window manager as a pager would: such a request is granted.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = active;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with the substructure masks, the message reaches the window manager,
    // which listens there, and not the game itself.
    xcb_send_event(x, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests; without the flush the message could wait until some later one.
    xcb_flush(x);
    return;
  }
}

void TForm1::testDrive() {
  // One drive at a time: F5 again brings its window forward.
  if (drive_) {
    raiseWindowOf(drive_->pid());
    return;
  }
  const QString game = findGameProgram();
  if (game.isEmpty()) {
    messageBox_(QMessageBox::Critical, kProgramTitle,
                QStringLiteral("Das Spiel %1 wurde nicht gefunden.").arg(kGameProgram));
    return;
  }
  std::string error;
  drive_ = TestDrive::start(game, core_, error);
  if (!drive_) {
    if (!error.empty()) {
      showError(error);
    } else {
      messageBox_(QMessageBox::Critical, kProgramTitle,
                  QStringLiteral("Das Spiel %1 ließ sich nicht starten.").arg(game));
    }
    return;
  }
  // Runs on until watchTestDrive sees the game end.
  driveWatch_.start();
}

void TForm1::watchTestDrive() {
  if (!drive_ || !drive_->ended()) return;
  driveWatch_.stop();
  // Copied, because failure() refers into the drive that the next line destroys. The drive is gone
  // before the box opens, so nothing handled meanwhile finds an ended one.
  const std::optional<QString> failure = drive_->failure();
  drive_.reset();
  if (failure) {
    messageBox_(QMessageBox::Critical, kProgramTitle,
                QStringLiteral("Die Probefahrt endete mit einem Fehler:\n%1").arg(*failure));
  }
}

}  // namespace qv::editor
