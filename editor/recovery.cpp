#include "editor/recovery.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <string>

#include "editor/qt_convert.h"
#include "editor/undo_step.h"
#include "editor/window.h"
#include "files/folders.h"

namespace qv::editor {

namespace {

const QString kLastSaveKey = QStringLiteral("lastSave");

// The signal handler's end of the pipe to the event loop, and the loop's.
int signalPipe[2] = {-1, -1};

void passSignal(int number) {
  const auto byte = static_cast<unsigned char>(number);
  // Nothing can be done here when the pipe is full: a signal is already on its way.
  if (::write(signalPipe[1], &byte, 1) < 0) return;
}

}  // namespace

QString recoveryFilePath() {
  const std::filesystem::path folder =
      files::xdgFolder(files::Xdg::State, toPath(QDir::homePath()));
  return QFile::decodeName(QByteArray::fromStdString((folder / "recovery.lvl").native()));
}

QString recoveryNotePath() {
  return QFileInfo(recoveryFilePath()).absolutePath() + QStringLiteral("/recovery.json");
}

std::string writeRecovery(const EditorCore& core, const RecoveryNote& note) {
  const QString path = recoveryFilePath();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return "File access denied";
  StartFields fields = core.startFields();
  if (std::string error = writeLevelFile(toPath(path), core.kinds(), core.rotations(), fields);
      !error.empty()) {
    return error;
  }
  QJsonObject json;
  json[QStringLiteral("file")] = QFile::decodeName(QByteArray::fromStdString(note.fileName));
  json[QStringLiteral("saved")] = note.saved;
  json[QStringLiteral("written")] = note.written;
  QSaveFile file(recoveryNotePath());
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson()) < 0 ||
      !file.commit()) {
    return "File access denied";
  }
  return "";
}

std::optional<RecoveryNote> readRecoveryNote() {
  QFile file(recoveryNotePath());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(file.read(1 << 16));
  const QJsonObject json = document.object();
  if (!json.value(QStringLiteral("file")).isString()) return std::nullopt;
  RecoveryNote note;
  note.fileName = QFile::encodeName(json.value(QStringLiteral("file")).toString()).toStdString();
  note.saved = json.value(QStringLiteral("saved")).toBool();
  note.written = static_cast<qint64>(json.value(QStringLiteral("written")).toDouble());
  return note;
}

void removeRecovery() {
  QFile::remove(recoveryFilePath());
  QFile::remove(recoveryNotePath());
}

void noteLevelSaved() {
  editorSettings().setValue(kLastSaveKey, QDateTime::currentMSecsSinceEpoch());
}

bool recoveryOffered() {
  const QFileInfo file(recoveryFilePath());
  if (!file.isFile()) return false;
  const std::optional<RecoveryNote> note = readRecoveryNote();
  const qint64 written = note ? note->written : file.lastModified().toMSecsSinceEpoch();
  return written > editorSettings().value(kLastSaveKey, 0).toLongLong();
}

void saveRecoveryOnTerminationSignals(TForm1& form) {
  if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &form);
  QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
    unsigned char number = 0;
    if (::read(signalPipe[0], &number, 1) != 1) return;
    form.saveRecovery();
    ::signal(number, SIG_DFL);
    ::raise(number);
  });
  struct sigaction action {};
  action.sa_handler = passSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void TForm1::levelChanged() {
  if (core_.started()) autosave_.start();
}

void TForm1::saveRecovery() {
  autosave_.stop();
  if (!core_.started()) return;
  if (changedSinceSaved()) {
    // A failure to write stops nothing: the next change tries again.
    const RecoveryNote note{core_.fileName(), core_.fileName() == savedName_,
                            QDateTime::currentMSecsSinceEpoch()};
    if (writeRecovery(core_, note).empty()) wroteRecovery_ = true;
  } else if (wroteRecovery_) {
    // Back to the saved level: this session's recovery tells nothing more.
    removeRecovery();
    wroteRecovery_ = false;
  }
}

void TForm1::restoreLastSession() {
  // The recovery file is a level file, read by the level reader; the map
  // comes back as one undo step, with the file name of its note (without a
  // note it keeps the current one).
  LevelData level;
  if (std::string error = readLevelFile(toPath(recoveryFilePath()), level); !error.empty()) {
    showError(error);
    return;
  }
  const std::optional<RecoveryNote> note = readRecoveryNote();
  run(
      [&] {
        core_.setLevel(level);
        if (note) core_.setFileName(note->fileName);
        core_.drawMap();
      },
      kRestoreSession);
  // What is saved is what the level's file holds: a close writes the
  // recovery again while the level differs from it.
  LevelData onDisk;
  if (note && note->saved && readLevelFile(note->fileName, onDisk).empty()) {
    saved_.kind = onDisk.kind;
    saved_.rotation = onDisk.rotation;
    for (std::size_t i = 0; i < saved_.fields.size(); ++i) {
      saved_.fields[i] = std::to_string(onDisk.start[i]);
    }
    savedName_ = note->fileName;
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Nothing is asked: changes never saved go silently to the recovery file,
  // and a failure to write it stops nothing.
  saveRecovery();
  QMainWindow::closeEvent(event);
}

}  // namespace qv::editor
