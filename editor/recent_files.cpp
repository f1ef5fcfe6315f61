/*
 * Keeps the recent levels in the settings and mirrors them in a menu. Reading filters the stored
 * list, remembering a file rewrites it from that filtered result, and the form then rebuilds its
 * menu from the settings, which hold the only copy.
 */
#include "editor/recent_files.h"

#include <QFileInfo>
#include <QMenu>

#include "editor/window.h"

namespace qv::editor {

namespace {

const QString kRecentKey = QStringLiteral("recentFiles");

// A file's one name: through every link to the file itself.
QString resolved(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  // The canonical path is empty for a file that does not exist, hence the fallback.
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

QSettings editorSettings() {
  return QSettings(QStringLiteral("quarvel2002"), QStringLiteral("trackedit"));
}

QStringList readRecentFiles() {
  // A file removed since is left out, and two names of one file are one.
  QStringList files;
  for (const QString& file : editorSettings().value(kRecentKey).toStringList()) {
    if (!QFileInfo(file).isFile()) continue;
    const QString name = resolved(file);
    // The first of two equal names stays, which is the newer one.
    if (!files.contains(name)) files << name;
  }
  return files.mid(0, kRecentFileCount);
}

void rememberRecentFile(const QString& path) {
  QStringList files = readRecentFiles();
  const QString name = resolved(path);
  // Removing the old entry first makes a reopened file move to the front instead of appearing
  // twice.
  files.removeAll(name);
  files.prepend(name);
  while (files.size() > kRecentFileCount) files.removeLast();
  editorSettings().setValue(kRecentKey, files);
}

void TForm1::rememberFile(const QString& path) {
  rememberRecentFile(path);
  fillRecentMenu();
}

QStringList TForm1::recentFiles() const {
  return readRecentFiles();
}

void TForm1::fillRecentMenu() {
  recentMenu_->clear();
  const QStringList files = recentFiles();
  for (qsizetype i = 0; i < files.size(); ++i) {
    QAction* action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
    action->setObjectName(QStringLiteral("recent%1").arg(i + 1));
    // The name is captured by value because the list ends with this call.
    connect(action, &QAction::triggered, this, [this, file = files[i]] { openFile(file); });
  }
  recentMenu_->setEnabled(!files.isEmpty());
}

}  // namespace qv::editor
