// The recovery file: the level as it stands, written a few seconds after each
// change that is not saved, when the window closes and when the program is
// told to end (SIGTERM, SIGHUP), so that a crash or a kill loses at most the
// last few seconds. Beside it a note of the level's file name and whether the
// level had been saved under that name; "Letzte Sitzung wiederherstellen"
// reads both back.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "editor/editor_core.h"

namespace qv::editor {

// The quiet time after the last change before the level is written.
inline constexpr int kAutosaveDelayMs = 3000;

// $XDG_STATE_HOME/quarvel2002/recovery.lvl, or under ~/.local/state when the
// variable is unset or not an absolute path.
QString recoveryFilePath();
// The note beside it: recovery.json.
QString recoveryNotePath();

struct RecoveryNote {
  std::string fileName;  // the level's file name, as the caption shows it
  bool saved = false;    // the level had been opened from or saved to that file
  qint64 written = 0;    // when, in milliseconds since 1970
};

// Writes the level, then the note, each whole or not at all. Returns "" or
// the failure's message.
std::string writeRecovery(const EditorCore& core, const RecoveryNote& note);
// The note, if there is one that reads.
std::optional<RecoveryNote> readRecoveryNote();
void removeRecovery();

// Remembers that a level was saved now: a recovery from before is not offered.
void noteLevelSaved();
// A recovery file exists and was written after the last save.
bool recoveryOffered();

class TForm1;

// When the process gets SIGTERM or SIGHUP, the window writes its recovery
// file (from the event loop, not the signal handler) and the program ends by
// that signal.
void saveRecoveryOnTerminationSignals(TForm1& form);

}  // namespace qv::editor
