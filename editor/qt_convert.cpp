/*
 * Translates between Qt and the editor core: names become paths, key events become the core's key
 * codes, and pixels change between the two colour orders. No function keeps state between calls.
 * Loading the tile sheet chains several steps: the name becomes a path, the opened descriptor goes
 * to Qt for decoding, and the picture is converted into the caller's bitmap.
 */
#include "editor/qt_convert.h"

#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <algorithm>

#include "files/plain_file.h"

namespace qv::editor {

std::filesystem::path toPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 x11Keycode) {
  // X keycodes 10 .. 19 are the digit row's keys "1" .. "9", "0".
  constexpr quint32 kDigitRowFirst = 10, kDigitRowLast = 19;
  // The keycode is tested before qtKey because Shift or another layout changes qtKey but not the
  // keycode. Keycode 12 gives kDigit1 + 2, the key for 3; 19 has its own case since 0 ends the
  // row. A keycode of 0 lies below the range and falls through.
  if (!(modifiers & Qt::KeypadModifier) && x11Keycode >= kDigitRowFirst &&
      x11Keycode <= kDigitRowLast) {
    return x11Keycode == kDigitRowLast
               ? key::kDigit0
               : key::kDigit1 + static_cast<int>(x11Keycode - kDigitRowFirst);
  }
  // Must precede the general digit and sign tests: Qt gives both blocks the same key values and
  // only the modifier tells them apart. Key_7 yields kKeypad0 + 7 here, but kDigit0 + 7 further
  // down.
  if (modifiers & Qt::KeypadModifier) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return key::kKeypad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
      case Qt::Key_Asterisk:
        return key::kKeypadMultiply;
      case Qt::Key_Plus:
        return key::kKeypadAdd;
      case Qt::Key_Minus:
        return key::kKeypadSubtract;
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return key::kKeypadDecimal;
      case Qt::Key_Slash:
        return key::kKeypadDivide;
      default:
        break;  // keypad arrows, Enter and the rest are the ordinary keys
    }
  }
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return key::kDigit0 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return key::kLetterA + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return key::kF1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace:
      return key::kBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return key::kTab;
    case Qt::Key_Clear:
      return key::kClear;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return key::kEnter;
    case Qt::Key_Shift:
      return key::kShift;
    case Qt::Key_Control:
      return key::kControl;
    case Qt::Key_Alt:
      return key::kAlt;
    case Qt::Key_Pause:
      return key::kPause;
    case Qt::Key_CapsLock:
      return key::kCapsLock;
    case Qt::Key_Escape:
      return key::kEscape;
    case Qt::Key_Space:
      return key::kSpace;
    case Qt::Key_PageUp:
      return key::kPageUp;
    case Qt::Key_PageDown:
      return key::kPageDown;
    case Qt::Key_End:
      return key::kEnd;
    case Qt::Key_Home:
      return key::kHome;
    case Qt::Key_Left:
      return key::kLeft;
    case Qt::Key_Up:
      return key::kUp;
    case Qt::Key_Right:
      return key::kRight;
    case Qt::Key_Down:
      return key::kDown;
    case Qt::Key_Print:
      return key::kPrintScreen;
    case Qt::Key_Insert:
      return key::kInsert;
    case Qt::Key_Delete:
      return key::kDelete;
    case Qt::Key_Meta:
      return key::kSystem;
    case Qt::Key_Menu:
      return key::kMenu;
    case Qt::Key_NumLock:
      return key::kNumLock;
    case Qt::Key_ScrollLock:
      return key::kScrollLock;
    case Qt::Key_Plus:
      return key::kPlus;
    case Qt::Key_Comma:
      return key::kComma;
    case Qt::Key_Minus:
      return key::kMinus;
    case Qt::Key_Period:
      return key::kPeriod;
    default:
      return 0;
  }
}

Bitmap toBitmap(const QImage& image) {
  // With 32 bits a pixel guaranteed, the scan lines can be read as QRgb whatever format came in.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  Bitmap bitmap(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = line[x];
      // Red moves from bits 16 to 23 down to bits 0 to 7 and alpha is dropped: 0xFF123456 becomes
      // 0x00563412.
      bitmap.set(x, y,
                 static_cast<std::uint32_t>(qRed(p)) | static_cast<std::uint32_t>(qGreen(p)) << 8 |
                     static_cast<std::uint32_t>(qBlue(p)) << 16);
    }
  }
  return bitmap;
}

QImage toImage(const Bitmap& bitmap, int height) {
  // A request for more rows than the bitmap has is cut, so the loop stays inside it.
  height = std::clamp(height, 0, bitmap.height);
  QImage image(bitmap.width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint32_t p = bitmap.at(x, y);
      line[x] = qRgb(static_cast<int>(p & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                     static_cast<int>(p >> 16 & 0xFF));
    }
  }
  return image;
}

std::string loadTileSheet(const QString& path, Bitmap& sheet) {
  // Only a plain file is read: a pipe or a device must not hold up start-up.
  int error = 0;
  const int fd = files::openPlainFile(toPath(path), error);
  if (fd < 0) return kCannotOpenSheet;
  QFile file;
  // Once this succeeds the QFile owns the descriptor and closes it on leaving scope; after a
  // failure it is closed by hand.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return kCannotOpenSheet;
  }
  // Only a BMP picture counts as the sheet, whatever else Qt could read.
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (image.isNull()) return kSheetNotValid;
  // Assigned only after a successful decode, so a failed load leaves the caller's sheet as it was.
  sheet = toBitmap(image);
  return "";
}

}  // namespace qv::editor
