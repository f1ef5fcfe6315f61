// The browser's keys on our PC: a KeyboardEvent's `code` (the key's place on
// the keyboard, whatever the layout) to its set-1 key, and what a key press
// types into the buffer. No browser needed: the web host uses it, the tests
// check it natively.
#pragma once

#include <optional>
#include <string_view>

#include "pc/pc.h"

namespace qv::pc {

// The PC key at the place a KeyboardEvent's `code` names ("KeyA", "ArrowUp",
// "NumpadEnter", ...); nothing for keys the PC keyboard lacks.
std::optional<Key> keyOfCode(std::string_view code);

// What a press of `key` types, given the event's `key` text (the character the
// layout gives, UTF-8, or a name such as "Enter") and whether Ctrl is held: a
// single character as its code page 437 byte (not typed when the code page
// lacks it), Ctrl with a letter its control character, else what the PC key
// types without a character (Esc 27, Enter 13, 0 and the code for F1, ...).
KeyText typedByKey(Key key, std::string_view keyText, bool ctrl);

}  // namespace qv::pc
