/*
 * Checks the two steps that turn a browser key event into PC input. keyOfCode finds the key from
 * the event's code, which names a place on the keyboard; typedByKey then takes that key, the
 * event's text and the Ctrl state and gives what the key types. Both tests walk a table of cases.
 */
#include "pc/web_keys.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qv::pc {
namespace {

TEST(WebKeys, CodesNameTheirPlacesKeys) {
  struct Case {
    std::string_view code;
    Key key;
  };
  // Several codes may share a key: Numpad8 and ArrowUp both give Key::Up, so a key does not lead
  // back to one code.
  const Case cases[] = {
      {"Escape", Key::Esc},
      {"KeyA", Key::A},
      {"KeyZ", Key::Z},
      {"Digit0", Key::D0},
      {"ArrowUp", Key::Up},
      {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right},
      {"ArrowDown", Key::Down},
      {"Numpad8", Key::Up},
      {"NumpadEnter", Key::Enter},
      {"Enter", Key::Enter},
      {"Space", Key::Space},
      {"ShiftRight", Key::RightShift},
      {"AltRight", Key::Alt},
      {"F10", Key::F10},
      {"F11", Key::F11},
      {"IntlBackslash", Key::NonUsBackslash},
  };
  for (const Case& c : cases) {
    // ASSERT ends the test here on an unknown code, before the next line dereferences an empty
    // optional.
    ASSERT_TRUE(keyOfCode(c.code).has_value()) << c.code;
    EXPECT_EQ(*keyOfCode(c.code), c.key) << c.code;
  }
  EXPECT_FALSE(keyOfCode("MediaPlayPause").has_value());
  EXPECT_FALSE(keyOfCode("").has_value());
  // Codes match by exact case, so keya is not KeyA.
  EXPECT_FALSE(keyOfCode("keya").has_value());
}

TEST(WebKeys, TypedIsTheLayoutsCharacterOrThePcKeysText) {
  struct Case {
    Key key;
    std::string_view text;
    bool ctrl;
    KeyText typed;
  };
  // An empty KeyText means nothing is typed, as for Shift alone. Ctrl turns c into 3, its place in
  // the alphabet, but leaves the digit 1 as it is.
  const Case cases[] = {
      {Key::A, "a", false, KeyText::of('a')},
      {Key::Q, "A", false, KeyText::of('A')},             // the layout's character, not the place's
      {Key::D2, "\xc3\xa9", false, KeyText::of('\x82')},  // é is 0x82 in code page 437
      {Key::D3, "\xe2\x82\xac", false, {}},               // the code page has no €
      {Key::Slash, "?", false, KeyText::of('?')},
      {Key::Space, " ", false, KeyText::of(' ')},
      {Key::Esc, "Escape", false, KeyText::of(kEsc)},
      {Key::Enter, "Enter", false, KeyText::of(13)},
      {Key::Backspace, "Backspace", false, KeyText::of(8)},
      {Key::Up, "ArrowUp", false, KeyText::extended(72)},
      {Key::F1, "F1", false, KeyText::extended(59)},
      {Key::LeftShift, "Shift", false, {}},
      {Key::C, "c", true, KeyText::of(3)},  // Ctrl+C
      {Key::D1, "1", true, KeyText::of('1')},
  };
  for (const Case& c : cases) {
    const KeyText t = typedByKey(c.key, c.text, c.ctrl);
    EXPECT_EQ(t.view(), c.typed.view()) << c.text;
  }
}

}  // namespace
}  // namespace qv::pc
