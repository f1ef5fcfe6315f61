// The window system's virtual key codes, by name: the keyboard commands of
// the core react to a few of them, and the window turns its toolkit's key
// events into them.
#pragma once

namespace qv::editor::key {

inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kClear = 12;
inline constexpr int kEnter = 13;
inline constexpr int kShift = 16;
inline constexpr int kControl = 17;
inline constexpr int kAlt = 18;
inline constexpr int kPause = 19;
inline constexpr int kCapsLock = 20;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kEnd = 35;
inline constexpr int kHome = 36;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kPrintScreen = 44;
inline constexpr int kInsert = 45;
inline constexpr int kDelete = 46;
inline constexpr int kDigit0 = 48;  // the digit row's "0" .. "9": 48 .. 57
inline constexpr int kDigit1 = 49;
inline constexpr int kDigit4 = 52;
inline constexpr int kLetterA = 65;  // "A" .. "Z": 65 .. 90
inline constexpr int kSystem = 91;   // the system key beside Ctrl
inline constexpr int kMenu = 93;
inline constexpr int kKeypad0 = 96;  // the keypad's "0" .. "9": 96 .. 105
inline constexpr int kKeypadMultiply = 106;
inline constexpr int kKeypadAdd = 107;
inline constexpr int kKeypadSubtract = 109;
inline constexpr int kKeypadDecimal = 110;
inline constexpr int kKeypadDivide = 111;
inline constexpr int kF1 = 112;  // F1 .. F24: 112 .. 135
inline constexpr int kNumLock = 144;
inline constexpr int kScrollLock = 145;
inline constexpr int kPlus = 187;  // the main keyboard's punctuation keys
inline constexpr int kComma = 188;
inline constexpr int kMinus = 189;
inline constexpr int kPeriod = 190;

}  // namespace qv::editor::key
