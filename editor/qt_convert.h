// Between Qt and the editor core: file names, key events and pictures in the
// core's terms, and the tile sheet read into the core's bitmap.
#pragma once

#include <QImage>
#include <QString>
#include <filesystem>
#include <string>

#include "editor/editor_core.h"

namespace qv::editor {

// A file name as the file system takes it.
std::filesystem::path toPath(const QString& name);

// The window system's virtual key code (key::...) for a Qt key event, 0 for a
// key that has none. `x11Keycode` is the event's X keycode where the platform
// gives one (0 otherwise): a key of the main keyboard's digit row is its digit
// whatever the Shift state or the layout puts on it, as with virtual keys.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 x11Keycode = 0);

// Converts between Qt's pictures and the core's 0x00BBGGRR bitmaps.
Bitmap toBitmap(const QImage& image);
QImage toImage(const Bitmap& bitmap, int height);

// Loads the tile sheet at `path` as a BMP picture. Returns "" and fills
// `sheet`, or the start-up failure's message.
std::string loadTileSheet(const QString& path, Bitmap& sheet);

}  // namespace qv::editor
