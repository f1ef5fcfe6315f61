/*
 * Builds the form's open and save dialogs once and runs them through the replaceable chooser. Both
 * dialogs share the name filters, which are translated from the "name|patterns" string. A choice
 * travels back as an optional path, empty on cancel. buildDialogs must run before either dialog is
 * passed to chooseFile.
 */
#include "editor/file_dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>

#include "editor/window.h"

namespace qv::editor {

std::optional<QString> DialogFileChooser::choose(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

// Only the last path component is tested, so "a.b/track" becomes "a.b/track.lvl", while "track.v2"
// and a path ending in a slash stay as they are.
QString withDefaultSuffix(const QString& path, const QString& suffix) {
  if (path.isEmpty() || suffix.isEmpty()) return path;
  const QString name = QFileInfo(path).fileName();
  if (name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
  return path + QLatin1Char('.') + suffix;
}

QStringList qtNameFilters(const QString& windowsFilter) {
  const QStringList parts = windowsFilter.split(QLatin1Char('|'));
  QStringList filters;
  // Steps over whole pairs; a trailing name without patterns is dropped, and an empty filter gives
  // an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "*.*" means every file, also those without a dot in their names.
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    // "Levels|*.a;*.b" becomes "Levels (*.a *.b)", since Qt separates patterns by spaces.
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

void TForm1::buildDialogs() {
  const QStringList filters = qtNameFilters(kFileFilter);
  auto make = [&](const char* name, const QString& title, bool save) {
    // The form is the parent and deletes the dialog with itself.
    auto* dialog = new QFileDialog(this, title);
    dialog->setObjectName(name);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(kDefaultSuffix);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // When saving, the dialog itself does not ask before an existing file is chosen.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, save);
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setSizeGripEnabled(true);
    dialog->setModal(true);
    return dialog;
  };
  OpenDialog1 = make("OpenDialog1", QStringLiteral("Zorvath - Level öffnen"), false);
  SaveDialog1 = make("SaveDialog1", QStringLiteral("Zorvath - Level speichern"), true);
}

std::optional<QString> TForm1::chooseFile(QFileDialog& dialog) {
  // The result is kept first, so the popups are hidden after a cancel too.
  std::optional<QString> chosen = chooser_->choose(dialog);
  // The name field's completion list can outlive the dialog and would lie
  // over the map, taking the next click: it goes with the dialog.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (completer->popup()) completer->popup()->hide();
  }
  return chosen;
}

}  // namespace qv::editor
