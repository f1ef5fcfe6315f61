// "Zuletzt geöffnet": the levels last opened or saved, kept in the editor's
// settings, newest first.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

namespace qv::editor {

inline constexpr int kRecentFileCount = 8;

// The editor's settings: the recent files, the time of the last save and the
// view's choices.
QSettings editorSettings();

// The list as kept, at most kRecentFileCount names, of files that still
// exist.
QStringList readRecentFiles();
// Puts the file's name first, once, and keeps the list's length: the name
// with every link resolved when the file exists, else its absolute name.
void rememberRecentFile(const QString& path);

}  // namespace qv::editor
