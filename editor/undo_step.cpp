// The window's undo: each command that changed the level becomes one step.
#include "editor/undo_step.h"

#include "editor/window.h"

namespace qv::editor {

void TForm1::run(const std::function<void()>& command, const QString& undoName) {
  const std::optional<LevelState> before =
      undoName.isEmpty() ? std::nullopt : std::optional(core_.levelState());
  command();
  if (before) pushStep(*before, undoName);
  showCore();
}

void TForm1::pushStep(const LevelState& before, const QString& name) {
  LevelState after = core_.levelState();
  if (after == before) return;
  check_.reset();  // a route checked before no longer tells of this map
  undoStack_.push(new LevelStep([this](const LevelState& state) { restore(state); }, before,
                                std::move(after), name, name == kTyping));
}

void TForm1::restore(const LevelState& state) {
  core_.restoreLevelState(state);
  check_.reset();
  showCore();
}

void TForm1::undo() {
  undoStack_.undo();
}

void TForm1::redo() {
  undoStack_.redo();
}

void TForm1::markSaved() {
  saved_ = core_.levelState();
}

bool TForm1::changedSinceSaved() const {
  const LevelState now = core_.levelState();
  return now.kind != saved_.kind || now.rotation != saved_.rotation || now.fields != saved_.fields;
}

}  // namespace qv::editor
