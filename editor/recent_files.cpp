#include "editor/recent_files.h"

#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include "editor/window.h"

namespace qv::editor {

namespace {

QSettings settings() {
  return QSettings(QStringLiteral("quarvel2002"), QStringLiteral("trackedit"));
}

const QString kRecentKey = QStringLiteral("recentFiles");

}  // namespace

QStringList readRecentFiles() {
  return settings().value(kRecentKey).toStringList().mid(0, kRecentFileCount);
}

void rememberRecentFile(const QString& path) {
  QStringList files = readRecentFiles();
  const QString absolute = QFileInfo(path).absoluteFilePath();
  files.removeAll(absolute);
  files.prepend(absolute);
  while (files.size() > kRecentFileCount) files.removeLast();
  settings().setValue(kRecentKey, files);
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
    connect(action, &QAction::triggered, this, [this, file = files[i]] { openFile(file); });
  }
  recentMenu_->setEnabled(!files.isEmpty());
}

}  // namespace qv::editor
