#include "editor/test_drive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "editor/qt_convert.h"
#include "editor/window.h"

namespace qv::editor {

QString findGameProgram() {
  const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(kGameProgram));
  if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
  return QStandardPaths::findExecutable(kGameProgram);
}

TForm1::~TForm1() {
  for (TestDrive& drive : drives_) {
    drive.process->disconnect(this);
    drive.process->kill();
    drive.process->waitForFinished(3000);
  }
}

void TForm1::testDrive() {
  const QString game = findGameProgram();
  if (game.isEmpty()) {
    messageBox_(QMessageBox::Critical, kProgramTitle,
                QStringLiteral("Das Spiel %1 wurde nicht gefunden.").arg(kGameProgram));
    return;
  }
  // A folder of its own for the drive's level: never the user's file.
  auto folder =
      std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/trackedit-XXXXXX"));
  if (!folder->isValid()) {
    showError("File access denied");
    return;
  }
  const QString level = folder->filePath(QStringLiteral("probefahrt.lvl"));
  StartFields fields = core_.startFields();  // ruled for the drive only
  if (std::string error = writeLevelFile(toPath(level), core_.kinds(), core_.rotations(), fields);
      !error.empty()) {
    showError(error);
    return;
  }
  // The game runs beside the editor, started directly (no shell), in the
  // editor's working folder where its data files are.
  auto* process = new QProcess(this);
  process->setProgram(game);
  process->setArguments({QStringLiteral("--skip-intro"), level});
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  drives_.push_back({process, std::move(folder)});
  auto end = [this, process] {
    // The drive's folder and level go when the game has ended.
    drives_.remove_if([process](const TestDrive& drive) { return drive.process == process; });
    process->deleteLater();
  };
  connect(process, &QProcess::finished, this, end);
  connect(process, &QProcess::errorOccurred, this, [this, process, end](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    end();
    messageBox_(QMessageBox::Critical, kProgramTitle,
                QStringLiteral("Das Spiel %1 ließ sich nicht starten.").arg(process->program()));
  });
  process->start();
}

}  // namespace qv::editor
