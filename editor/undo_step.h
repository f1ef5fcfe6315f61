// The undo stack's steps: a command's level state before and after it, and the
// names the steps show in the menu.
#pragma once

#include <QString>
#include <QUndoCommand>
#include <functional>
#include <optional>
#include <string>

#include "editor/editor_core.h"

namespace qv::editor {

// What a step gives back: the level, and for the commands that take in a
// whole level (new, open, the last session) the file name the caption shows.
struct StepState {
  LevelState level;
  std::optional<std::string> fileName;
  bool operator==(const StepState&) const = default;
};

// One undo step: the state before and after a command.
// Keys typed one after another into the start fields merge into one step.
class LevelStep : public QUndoCommand {
 public:
  LevelStep(std::function<void(const StepState&)> restore, StepState before, StepState after,
            const QString& name, bool typing)
      : QUndoCommand(name),
        restore_(std::move(restore)),
        before_(std::move(before)),
        after_(std::move(after)),
        typing_(typing) {}
  int id() const override { return typing_ ? 1 : -1; }
  bool mergeWith(const QUndoCommand* next) override {
    after_ = static_cast<const LevelStep*>(next)->after_;
    return true;
  }
  void undo() override { restore_(before_); }
  // The command itself has already run when its step is pushed.
  void redo() override {
    if (done_) restore_(after_);
    done_ = true;
  }

 private:
  std::function<void(const StepState&)> restore_;
  StepState before_, after_;
  bool typing_;
  bool done_ = false;
};

// The undo names of the commands.
inline const QString kPlaceTile = QStringLiteral("Kachel setzen");
inline const QString kFill = QStringLiteral("Auswahl füllen");
inline const QString kRotate = QStringLiteral("Drehung");
inline const QString kShift = QStringLiteral("Verschieben");
inline const QString kPaint = QStringLiteral("Malen");
inline const QString kTyping = QStringLiteral("Eingabe");
inline const QString kNewLevel = QStringLiteral("Level neu erstellen");
inline const QString kOpenLevel = QStringLiteral("Level öffnen");
inline const QString kRestoreSession = QStringLiteral("Letzte Sitzung wiederherstellen");

// The commands that take in a whole level, file name and all.
inline bool takesInALevel(const QString& undoName) {
  return undoName == kNewLevel || undoName == kOpenLevel || undoName == kRestoreSession;
}

}  // namespace qv::editor
