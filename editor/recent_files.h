// "Zuletzt geöffnet": the levels last opened or saved, kept in the editor's
// settings, newest first.
#pragma once

#include <QString>
#include <QStringList>

namespace qv::editor {

inline constexpr int kRecentFileCount = 8;

// The list as kept, at most kRecentFileCount names.
QStringList readRecentFiles();
// Puts the file's absolute name first, once, and keeps the list's length.
void rememberRecentFile(const QString& path);

}  // namespace qv::editor
