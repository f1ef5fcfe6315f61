// The level dialogs: the form's file filter in Qt's terms, the default
// suffix, and the chooser that runs a dialog (replaceable, so that the window
// can be driven without a user).
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv::editor {

inline constexpr const char* kDefaultSuffix = "lvl";
inline constexpr const char* kFileFilter =
    "Zorvath - Level Dateien|*.lvl|Text Dateien|*.txt|Alle Dateien|*.*";

// Runs one of the window's file dialogs; returns the chosen path, or nothing
// when the user cancelled.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual std::optional<QString> choose(QFileDialog& dialog) = 0;
};

// The real thing: shows the dialog modally.
class DialogFileChooser : public FileChooser {
 public:
  std::optional<QString> choose(QFileDialog& dialog) override;
};

// A file name without an extension gets ".<suffix>"; any other is kept.
QString withDefaultSuffix(const QString& path, const QString& suffix = kDefaultSuffix);

// The Qt name filters for a filter of "name|patterns|name|patterns" pairs;
// "*.*" stands for every file.
QStringList qtNameFilters(const QString& windowsFilter);

}  // namespace qv::editor
