// The window's undo: each command that changed the level becomes one step.
#include "editor/undo_step.h"

#include "editor/window.h"

namespace qv::editor {

// Without an undo name no state is taken and the command leaves no step. With one, the state must
// be copied before the command runs, for pushStep to compare.
void TForm1::run(const std::function<void()>& command, const QString& undoName) {
  std::optional<StepState> before;
  if (!undoName.isEmpty()) {
    before = StepState{core_.levelState(),
                       takesInALevel(undoName) ? std::optional(core_.fileName()) : std::nullopt};
  }
  command();
  if (before) pushStep(*before, undoName);
  // Comes after pushStep, which drops the old check, so showMap no longer draws its route.
  showCore();
}

void TForm1::pushStep(const StepState& before, const QString& name) {
  StepState after{core_.levelState(),
                  before.fileName ? std::optional(core_.fileName()) : std::nullopt};
  // The file name counts too: opening an identical level under another name still makes a step.
  if (after == before) return;
  check_.reset();  // a route checked before no longer tells of this map
  // The push calls redo() at once, which LevelStep skips the first time. Consecutive typing steps
  // merge, keeping the first one's before state.
  undoStack_.push(new LevelStep([this](const StepState& state) { restore(state); }, before,
                                std::move(after), name, name == kTyping));
  levelChanged();
}

void TForm1::restore(const StepState& state) {
  core_.restoreLevelState(state.level);
  // Other steps hold no name, so undoing a placed tile after a save keeps the current name.
  if (state.fileName) core_.setFileName(*state.fileName);
  check_.reset();
  showCore();
  levelChanged();
}

void TForm1::undo() {
  undoStack_.undo();
}

void TForm1::redo() {
  undoStack_.redo();
}

void TForm1::markSaved() {
  saved_ = core_.levelState();
  savedName_ = core_.fileName();
}

bool TForm1::changedSinceSaved() const {
  const LevelState now = core_.levelState();
  return now.kind != saved_.kind || now.rotation != saved_.rotation || now.fields != saved_.fields;
}

}  // namespace qv::editor
