#include "editor/recovery.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>

#include "editor/qt_convert.h"
#include "editor/undo_step.h"
#include "editor/window.h"

namespace qv::editor {

QString recoveryFilePath() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/quarvel2002/recovery.lvl");
}

void TForm1::restoreLastSession() {
  // The recovery file is a level file, read by the level reader; the map
  // comes back as one undo step and keeps the current file name.
  LevelData level;
  if (std::string error = readLevelFile(toPath(recoveryFilePath()), level); !error.empty()) {
    showError(error);
    return;
  }
  run(
      [&] {
        core_.setLevel(level);
        core_.drawMap();
      },
      kRestoreSession);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Nothing is asked: changes never saved go silently to the recovery file,
  // and a failure to write it stops nothing.
  if (core_.started() && changedSinceSaved()) {
    const QString path = recoveryFilePath();
    if (QDir().mkpath(QFileInfo(path).absolutePath())) {
      StartFields fields = core_.startFields();
      writeLevelFile(toPath(path), core_.kinds(), core_.rotations(), fields);
    }
  }
  QMainWindow::closeEvent(event);
}

}  // namespace qv::editor
