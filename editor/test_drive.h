// The test drive: the game started beside the editor on a temporary copy of
// the map.
#pragma once

#include <QString>

namespace qv::editor {

inline constexpr const char* kGameProgram = "qvrl2002";

// The game for a test drive: next to this program, else on PATH; "" if none.
QString findGameProgram();

}  // namespace qv::editor
