// The browser's key places and typed characters for the web host.
#include "pc/web_keys.h"

#include "kit/kit.h"

namespace qv::pc {

namespace {

// Turns a browser key event into a PC key and into what that key types. A fixed table, searched by
// exact code string, gives the key. The typing step then takes that key with the event's text and
// the Ctrl state, and tries a control character first, then a single code page 437 byte, then the
// key's own text. Nothing is kept between calls.
struct CodeEntry {
  std::string_view code;
  Key key;
};

// clang-format off
constexpr CodeEntry kCodes[] = {
  {"Escape", Key::Esc}, {"Digit1", Key::D1}, {"Digit2", Key::D2}, {"Digit3", Key::D3},
  {"Digit4", Key::D4}, {"Digit5", Key::D5}, {"Digit6", Key::D6}, {"Digit7", Key::D7},
  {"Digit8", Key::D8}, {"Digit9", Key::D9}, {"Digit0", Key::D0}, {"Minus", Key::Minus},
  {"Equal", Key::Equals}, {"Backspace", Key::Backspace}, {"Tab", Key::Tab},
  {"KeyQ", Key::Q}, {"KeyW", Key::W}, {"KeyE", Key::E}, {"KeyR", Key::R}, {"KeyT", Key::T},
  {"KeyY", Key::Y}, {"KeyU", Key::U}, {"KeyI", Key::I}, {"KeyO", Key::O}, {"KeyP", Key::P},
  {"BracketLeft", Key::LeftBracket}, {"BracketRight", Key::RightBracket},
  {"Enter", Key::Enter}, {"NumpadEnter", Key::Enter},
  {"ControlLeft", Key::Ctrl}, {"ControlRight", Key::Ctrl},
  {"KeyA", Key::A}, {"KeyS", Key::S}, {"KeyD", Key::D}, {"KeyF", Key::F}, {"KeyG", Key::G},
  {"KeyH", Key::H}, {"KeyJ", Key::J}, {"KeyK", Key::K}, {"KeyL", Key::L},
  {"Semicolon", Key::Semicolon}, {"Quote", Key::Apostrophe}, {"Backquote", Key::Grave},
  {"ShiftLeft", Key::LeftShift}, {"Backslash", Key::Backslash},
  {"KeyZ", Key::Z}, {"KeyX", Key::X}, {"KeyC", Key::C}, {"KeyV", Key::V}, {"KeyB", Key::B},
  {"KeyN", Key::N}, {"KeyM", Key::M}, {"Comma", Key::Comma}, {"Period", Key::Period},
  {"Slash", Key::Slash}, {"NumpadDivide", Key::Slash}, {"ShiftRight", Key::RightShift},
  {"NumpadMultiply", Key::KeypadStar}, {"AltLeft", Key::Alt}, {"AltRight", Key::Alt},
  {"Space", Key::Space}, {"CapsLock", Key::CapsLock},
  {"F1", Key::F1}, {"F2", Key::F2}, {"F3", Key::F3}, {"F4", Key::F4}, {"F5", Key::F5},
  {"F6", Key::F6}, {"F7", Key::F7}, {"F8", Key::F8}, {"F9", Key::F9}, {"F10", Key::F10},
  {"NumLock", Key::NumLock}, {"ScrollLock", Key::ScrollLock},
  {"Home", Key::Home}, {"Numpad7", Key::Home}, {"ArrowUp", Key::Up}, {"Numpad8", Key::Up},
  {"PageUp", Key::PageUp}, {"Numpad9", Key::PageUp}, {"NumpadSubtract", Key::KeypadMinus},
  {"ArrowLeft", Key::Left}, {"Numpad4", Key::Left}, {"Numpad5", Key::Keypad5},
  {"ArrowRight", Key::Right}, {"Numpad6", Key::Right}, {"NumpadAdd", Key::KeypadPlus},
  {"End", Key::End}, {"Numpad1", Key::End}, {"ArrowDown", Key::Down}, {"Numpad2", Key::Down},
  {"PageDown", Key::PageDown}, {"Numpad3", Key::PageDown},
  {"Insert", Key::Insert}, {"Numpad0", Key::Insert},
  {"Delete", Key::Delete}, {"NumpadDecimal", Key::Delete},
  {"IntlBackslash", Key::NonUsBackslash}, {"F11", Key::F11}, {"F12", Key::F12},
  {"MetaLeft", Key::LeftWindows}, {"MetaRight", Key::RightWindows}, {"ContextMenu", Key::Menu},
};
// clang-format on

// The length of the UTF-8 sequence that starts with `lead`.
std::size_t sequenceLength(unsigned char lead) {
  // Tested from the highest range down, since each test has only a lower bound: 0xE2 fails here
  // and gives 3 on the next line.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::optional<Key> keyOfCode(std::string_view code) {
  for (const CodeEntry& e : kCodes) {
    // Several codes may share a key: "Enter" and "NumpadEnter" both give Key::Enter. The numpad
    // digits give the navigation keys, with no regard to NumLock.
    if (e.code == code) return e.key;
  }
  return std::nullopt;
}

KeyText typedByKey(Key key, std::string_view keyText, bool ctrl) {
  const std::uint8_t code = makeCode(key);
  // The range only narrows the choice, as keys that are not letters lie between Q and M too; the
  // test of the plain character below decides.
  if (ctrl && code >= makeCode(Key::Q) && code <= makeCode(Key::M)) {
    // Ctrl with a letter gives its control character, as the PC's keyboard
    // routine does.
    const KeyText plain = pc::keyText(key);
    if (plain.size == 1 && plain.ch[0] >= 'a' && plain.ch[0] <= 'z') {
      // Counted from the key's plain letter, not from the layout's text: 'a' gives 1, 'c' gives 1
      // + 2 = 3, 'z' gives 26.
      return KeyText::of(static_cast<char>(1 + (plain.ch[0] - 'a')));
    }
  }
  // True only for exactly one character: "é" starts with 0xC3 and has 2 bytes, so it passes;
  // "Enter" starts with a 1-byte character but has 5, so it falls to the last return.
  if (!keyText.empty() &&
      sequenceLength(static_cast<unsigned char>(keyText[0])) == keyText.size()) {
    const std::string cp437 = kit::toCp437(keyText);
    // A '?' counts only when it was really typed; otherwise it marks a character without a code
    // page 437 byte.
    if (cp437.size() == 1 && (cp437[0] != '?' || keyText == "?")) return KeyText::of(cp437[0]);
    // Stops here so that the key's own text is not typed in place of the layout's character.
    return {};
  }
  return pc::keyText(key);
}

}  // namespace qv::pc
