// The keys of a computer keyboard as the host options name them: each by its
// code on the USB keyboard usage page (the phone keys past it by the codes
// that follow), with the name a settings file spells it by. The SDL host
// translates them to its scancodes; another host maps its own key codes here.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv::pc {

// Every named key: QV_KEY(enumerator, code, name). A name given twice ("Return")
// reads as the first key of that name.
// clang-format off
#define QV_HOST_KEYS(QV_KEY) \
  QV_KEY(A, 4, "A") \
  QV_KEY(B, 5, "B") \
  QV_KEY(C, 6, "C") \
  QV_KEY(D, 7, "D") \
  QV_KEY(E, 8, "E") \
  QV_KEY(F, 9, "F") \
  QV_KEY(G, 10, "G") \
  QV_KEY(H, 11, "H") \
  QV_KEY(I, 12, "I") \
  QV_KEY(J, 13, "J") \
  QV_KEY(K, 14, "K") \
  QV_KEY(L, 15, "L") \
  QV_KEY(M, 16, "M") \
  QV_KEY(N, 17, "N") \
  QV_KEY(O, 18, "O") \
  QV_KEY(P, 19, "P") \
  QV_KEY(Q, 20, "Q") \
  QV_KEY(R, 21, "R") \
  QV_KEY(S, 22, "S") \
  QV_KEY(T, 23, "T") \
  QV_KEY(U, 24, "U") \
  QV_KEY(V, 25, "V") \
  QV_KEY(W, 26, "W") \
  QV_KEY(X, 27, "X") \
  QV_KEY(Y, 28, "Y") \
  QV_KEY(Z, 29, "Z") \
  QV_KEY(D1, 30, "1") \
  QV_KEY(D2, 31, "2") \
  QV_KEY(D3, 32, "3") \
  QV_KEY(D4, 33, "4") \
  QV_KEY(D5, 34, "5") \
  QV_KEY(D6, 35, "6") \
  QV_KEY(D7, 36, "7") \
  QV_KEY(D8, 37, "8") \
  QV_KEY(D9, 38, "9") \
  QV_KEY(D0, 39, "0") \
  QV_KEY(Return, 40, "Return") \
  QV_KEY(Escape, 41, "Escape") \
  QV_KEY(Backspace, 42, "Backspace") \
  QV_KEY(Tab, 43, "Tab") \
  QV_KEY(Space, 44, "Space") \
  QV_KEY(Minus, 45, "-") \
  QV_KEY(Equals, 46, "=") \
  QV_KEY(LeftBracket, 47, "[") \
  QV_KEY(RightBracket, 48, "]") \
  QV_KEY(Backslash, 49, "\\") \
  QV_KEY(NonUsHash, 50, "#") \
  QV_KEY(Semicolon, 51, ";") \
  QV_KEY(Apostrophe, 52, "'") \
  QV_KEY(Grave, 53, "`") \
  QV_KEY(Comma, 54, ",") \
  QV_KEY(Period, 55, ".") \
  QV_KEY(Slash, 56, "/") \
  QV_KEY(CapsLock, 57, "CapsLock") \
  QV_KEY(F1, 58, "F1") \
  QV_KEY(F2, 59, "F2") \
  QV_KEY(F3, 60, "F3") \
  QV_KEY(F4, 61, "F4") \
  QV_KEY(F5, 62, "F5") \
  QV_KEY(F6, 63, "F6") \
  QV_KEY(F7, 64, "F7") \
  QV_KEY(F8, 65, "F8") \
  QV_KEY(F9, 66, "F9") \
  QV_KEY(F10, 67, "F10") \
  QV_KEY(F11, 68, "F11") \
  QV_KEY(F12, 69, "F12") \
  QV_KEY(PrintScreen, 70, "PrintScreen") \
  QV_KEY(ScrollLock, 71, "ScrollLock") \
  QV_KEY(Pause, 72, "Pause") \
  QV_KEY(Insert, 73, "Insert") \
  QV_KEY(Home, 74, "Home") \
  QV_KEY(PageUp, 75, "PageUp") \
  QV_KEY(Delete, 76, "Delete") \
  QV_KEY(End, 77, "End") \
  QV_KEY(PageDown, 78, "PageDown") \
  QV_KEY(Right, 79, "Right") \
  QV_KEY(Left, 80, "Left") \
  QV_KEY(Down, 81, "Down") \
  QV_KEY(Up, 82, "Up") \
  QV_KEY(Numlock, 83, "Numlock") \
  QV_KEY(KeypadDivide, 84, "Keypad /") \
  QV_KEY(KeypadMultiply, 85, "Keypad *") \
  QV_KEY(KeypadMinus, 86, "Keypad -") \
  QV_KEY(KeypadPlus, 87, "Keypad +") \
  QV_KEY(KeypadEnter, 88, "Keypad Enter") \
  QV_KEY(Keypad1, 89, "Keypad 1") \
  QV_KEY(Keypad2, 90, "Keypad 2") \
  QV_KEY(Keypad3, 91, "Keypad 3") \
  QV_KEY(Keypad4, 92, "Keypad 4") \
  QV_KEY(Keypad5, 93, "Keypad 5") \
  QV_KEY(Keypad6, 94, "Keypad 6") \
  QV_KEY(Keypad7, 95, "Keypad 7") \
  QV_KEY(Keypad8, 96, "Keypad 8") \
  QV_KEY(Keypad9, 97, "Keypad 9") \
  QV_KEY(Keypad0, 98, "Keypad 0") \
  QV_KEY(KeypadPeriod, 99, "Keypad .") \
  QV_KEY(Application, 101, "Application") \
  QV_KEY(Power, 102, "Power") \
  QV_KEY(KeypadEquals, 103, "Keypad =") \
  QV_KEY(F13, 104, "F13") \
  QV_KEY(F14, 105, "F14") \
  QV_KEY(F15, 106, "F15") \
  QV_KEY(F16, 107, "F16") \
  QV_KEY(F17, 108, "F17") \
  QV_KEY(F18, 109, "F18") \
  QV_KEY(F19, 110, "F19") \
  QV_KEY(F20, 111, "F20") \
  QV_KEY(F21, 112, "F21") \
  QV_KEY(F22, 113, "F22") \
  QV_KEY(F23, 114, "F23") \
  QV_KEY(F24, 115, "F24") \
  QV_KEY(Execute, 116, "Execute") \
  QV_KEY(Help, 117, "Help") \
  QV_KEY(Menu, 118, "Menu") \
  QV_KEY(Select, 119, "Select") \
  QV_KEY(Stop, 120, "Stop") \
  QV_KEY(Again, 121, "Again") \
  QV_KEY(Undo, 122, "Undo") \
  QV_KEY(Cut, 123, "Cut") \
  QV_KEY(Copy, 124, "Copy") \
  QV_KEY(Paste, 125, "Paste") \
  QV_KEY(Find, 126, "Find") \
  QV_KEY(Mute, 127, "Mute") \
  QV_KEY(VolumeUp, 128, "VolumeUp") \
  QV_KEY(VolumeDown, 129, "VolumeDown") \
  QV_KEY(KeypadComma, 133, "Keypad ,") \
  QV_KEY(KeypadEqualsAs400, 134, "Keypad = (AS400)") \
  QV_KEY(AltErase, 153, "AltErase") \
  QV_KEY(SysReq, 154, "SysReq") \
  QV_KEY(Cancel, 155, "Cancel") \
  QV_KEY(Clear, 156, "Clear") \
  QV_KEY(Prior, 157, "Prior") \
  QV_KEY(Return2, 158, "Return") \
  QV_KEY(Separator, 159, "Separator") \
  QV_KEY(Out, 160, "Out") \
  QV_KEY(Oper, 161, "Oper") \
  QV_KEY(ClearAgain, 162, "Clear / Again") \
  QV_KEY(CrSel, 163, "CrSel") \
  QV_KEY(ExSel, 164, "ExSel") \
  QV_KEY(Keypad00, 176, "Keypad 00") \
  QV_KEY(Keypad000, 177, "Keypad 000") \
  QV_KEY(ThousandsSeparator, 178, "ThousandsSeparator") \
  QV_KEY(DecimalSeparator, 179, "DecimalSeparator") \
  QV_KEY(CurrencyUnit, 180, "CurrencyUnit") \
  QV_KEY(CurrencySubUnit, 181, "CurrencySubUnit") \
  QV_KEY(KeypadLeftParen, 182, "Keypad (") \
  QV_KEY(KeypadRightParen, 183, "Keypad )") \
  QV_KEY(KeypadLeftBrace, 184, "Keypad {") \
  QV_KEY(KeypadRightBrace, 185, "Keypad }") \
  QV_KEY(KeypadTab, 186, "Keypad Tab") \
  QV_KEY(KeypadBackspace, 187, "Keypad Backspace") \
  QV_KEY(KeypadA, 188, "Keypad A") \
  QV_KEY(KeypadB, 189, "Keypad B") \
  QV_KEY(KeypadC, 190, "Keypad C") \
  QV_KEY(KeypadD, 191, "Keypad D") \
  QV_KEY(KeypadE, 192, "Keypad E") \
  QV_KEY(KeypadF, 193, "Keypad F") \
  QV_KEY(KeypadXOR, 194, "Keypad XOR") \
  QV_KEY(KeypadPower, 195, "Keypad ^") \
  QV_KEY(KeypadPercent, 196, "Keypad %") \
  QV_KEY(KeypadLess, 197, "Keypad <") \
  QV_KEY(KeypadGreater, 198, "Keypad >") \
  QV_KEY(KeypadAmpersand, 199, "Keypad &") \
  QV_KEY(KeypadDoubleAmpersand, 200, "Keypad &&") \
  QV_KEY(KeypadVerticalBar, 201, "Keypad |") \
  QV_KEY(KeypadDoubleVerticalBar, 202, "Keypad ||") \
  QV_KEY(KeypadColon, 203, "Keypad :") \
  QV_KEY(KeypadHash, 204, "Keypad #") \
  QV_KEY(KeypadSpace, 205, "Keypad Space") \
  QV_KEY(KeypadAt, 206, "Keypad @") \
  QV_KEY(KeypadExclam, 207, "Keypad !") \
  QV_KEY(KeypadMemStore, 208, "Keypad MemStore") \
  QV_KEY(KeypadMemRecall, 209, "Keypad MemRecall") \
  QV_KEY(KeypadMemClear, 210, "Keypad MemClear") \
  QV_KEY(KeypadMemAdd, 211, "Keypad MemAdd") \
  QV_KEY(KeypadMemSubtract, 212, "Keypad MemSubtract") \
  QV_KEY(KeypadMemMultiply, 213, "Keypad MemMultiply") \
  QV_KEY(KeypadMemDivide, 214, "Keypad MemDivide") \
  QV_KEY(KeypadPlusMinus, 215, "Keypad +/-") \
  QV_KEY(KeypadClear, 216, "Keypad Clear") \
  QV_KEY(KeypadClearEntry, 217, "Keypad ClearEntry") \
  QV_KEY(KeypadBinary, 218, "Keypad Binary") \
  QV_KEY(KeypadOctal, 219, "Keypad Octal") \
  QV_KEY(KeypadDecimal, 220, "Keypad Decimal") \
  QV_KEY(KeypadHexadecimal, 221, "Keypad Hexadecimal") \
  QV_KEY(LeftCtrl, 224, "Left Ctrl") \
  QV_KEY(LeftShift, 225, "Left Shift") \
  QV_KEY(LeftAlt, 226, "Left Alt") \
  QV_KEY(LeftGUI, 227, "Left GUI") \
  QV_KEY(RightCtrl, 228, "Right Ctrl") \
  QV_KEY(RightShift, 229, "Right Shift") \
  QV_KEY(RightAlt, 230, "Right Alt") \
  QV_KEY(RightGUI, 231, "Right GUI") \
  QV_KEY(ModeSwitch, 257, "ModeSwitch") \
  QV_KEY(AudioNext, 258, "AudioNext") \
  QV_KEY(AudioPrev, 259, "AudioPrev") \
  QV_KEY(AudioStop, 260, "AudioStop") \
  QV_KEY(AudioPlay, 261, "AudioPlay") \
  QV_KEY(AudioMute, 262, "AudioMute") \
  QV_KEY(MediaSelect, 263, "MediaSelect") \
  QV_KEY(WWW, 264, "WWW") \
  QV_KEY(Mail, 265, "Mail") \
  QV_KEY(Calculator, 266, "Calculator") \
  QV_KEY(Computer, 267, "Computer") \
  QV_KEY(ACSearch, 268, "AC Search") \
  QV_KEY(ACHome, 269, "AC Home") \
  QV_KEY(ACBack, 270, "AC Back") \
  QV_KEY(ACForward, 271, "AC Forward") \
  QV_KEY(ACStop, 272, "AC Stop") \
  QV_KEY(ACRefresh, 273, "AC Refresh") \
  QV_KEY(ACBookmarks, 274, "AC Bookmarks") \
  QV_KEY(BrightnessDown, 275, "BrightnessDown") \
  QV_KEY(BrightnessUp, 276, "BrightnessUp") \
  QV_KEY(DisplaySwitch, 277, "DisplaySwitch") \
  QV_KEY(KBDIllumToggle, 278, "KBDIllumToggle") \
  QV_KEY(KBDIllumDown, 279, "KBDIllumDown") \
  QV_KEY(KBDIllumUp, 280, "KBDIllumUp") \
  QV_KEY(Eject, 281, "Eject") \
  QV_KEY(Sleep, 282, "Sleep") \
  QV_KEY(App1, 283, "App1") \
  QV_KEY(App2, 284, "App2") \
  QV_KEY(AudioRewind, 285, "AudioRewind") \
  QV_KEY(AudioFastForward, 286, "AudioFastForward") \
  QV_KEY(SoftLeft, 287, "SoftLeft") \
  QV_KEY(SoftRight, 288, "SoftRight") \
  QV_KEY(Call, 289, "Call") \
  QV_KEY(EndCall, 290, "EndCall")
// clang-format on

enum class HostKey : std::uint16_t {
  // Zero is left free for None: the lowest code in the list is 4, so no key can be mistaken for
  // it. A value-initialised HostKey is therefore None, which is what makes the empty braces on
  // HostOptions::keys start every action with no key bound. The name lookup also returns None for
  // a text that matches no key, so a caller that must tell an empty setting from a misspelt one
  // has to look at the text itself. Going the other way, None has no row in the name table, and
  // hostKeyName walks to the table's end and gives an empty name.
  None = 0,
// Turns each row into an enumerator with its code written out: the row for A becomes A = 4. The
// name is unused here, but the parameter must stay because every row passes three arguments.
// Explicit codes keep the gaps, as from KeypadPeriod (99) to Application (101) or from RightGUI
// (231) to ModeSwitch (257), and let a row move without changing any key's value. Moving one can
// still change which key a shared name finds. Codes run up to 290 (EndCall), more than 8 bits
// hold, so the enum needs its 16-bit type, and storing a HostKey in a byte would turn 290 into 34.
#define QV_HOST_KEY_ENUMERATOR(id, code, name) id = code,
  // The same list fills the name table in host_keys.cpp, so one new row adds both the enumerator
  // and its name. A repeated enumerator fails to compile, but a repeated code does not: both
  // enumerators would be the same value, and hostKeyName would give the name of the earlier row.
  // Each row except the last ends in a backslash that continues the macro, so a row added after
  // EndCall needs one put on the EndCall row. The comma left after the last enumerator is allowed.
  // A number cast to HostKey need not be in the list: 100 is a valid value, with an empty name.
  QV_HOST_KEYS(QV_HOST_KEY_ENUMERATOR)
#undef QV_HOST_KEY_ENUMERATOR
};

// The key's name; empty for None and for codes without a name.
std::string_view hostKeyName(HostKey key);
// The first key of that name, in any mix of upper and lower case; None when no
// key has it (and for an empty name).
HostKey hostKeyNamed(std::string_view name);

}  // namespace qv::pc
