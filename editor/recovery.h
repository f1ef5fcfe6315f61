// The recovery file: where changes never saved go when the window closes, and
// where "Letzte Sitzung wiederherstellen" reads them back.
#pragma once

#include <QString>

namespace qv::editor {

// $XDG_STATE_HOME/quarvel2002/recovery.lvl, or under ~/.local/state when the
// variable is unset or not an absolute path.
QString recoveryFilePath();

}  // namespace qv::editor
