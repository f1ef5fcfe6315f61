// The SDL host's keyboard and gamepads: the one table from SDL's scancodes to
// the PC's keys, the keys bound to actions, the gamepads and their hot-plug,
// the queue of set-1 codes behind the keyboard port and the typed-key buffer.
#include <algorithm>
#include <string>

#include "kit/kit.h"
#include "pc/sdl_host.h"

namespace qv::pc {

namespace {

// Where a key's typed character comes from.
enum class Typing {
  Host,       // the host types keyText(key): Esc, Enter, the arrows, F1, ...
  Layout,     // SDL's text input, from the keyboard layout
  NumLayout,  // the layout's text with Num Lock on, else the host's
  Nothing,    // Shift, Ctrl, Alt and the lock keys type nothing
};

// A row ties one physical key to the codes it sends to the port (through `key`) and to the route
// its text takes. Rows may share a `key`, as both Enter keys do, because lookups go by scancode.
struct KeyEntry {
  SDL_Scancode scancode;
  Key key;
  Typing typing;
};

// Every key of the PC keyboard. Extended keys (arrows, Home, the right Ctrl,
// ...) give the base code of their twin, as the port shows it without the
// 0xE0 prefix.
constexpr KeyEntry kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, Key::Esc, Typing::Host},
    {SDL_SCANCODE_1, Key::D1, Typing::Layout},
    {SDL_SCANCODE_2, Key::D2, Typing::Layout},
    {SDL_SCANCODE_3, Key::D3, Typing::Layout},
    {SDL_SCANCODE_4, Key::D4, Typing::Layout},
    {SDL_SCANCODE_5, Key::D5, Typing::Layout},
    {SDL_SCANCODE_6, Key::D6, Typing::Layout},
    {SDL_SCANCODE_7, Key::D7, Typing::Layout},
    {SDL_SCANCODE_8, Key::D8, Typing::Layout},
    {SDL_SCANCODE_9, Key::D9, Typing::Layout},
    {SDL_SCANCODE_0, Key::D0, Typing::Layout},
    {SDL_SCANCODE_MINUS, Key::Minus, Typing::Layout},
    {SDL_SCANCODE_EQUALS, Key::Equals, Typing::Layout},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace, Typing::Host},
    {SDL_SCANCODE_TAB, Key::Tab, Typing::Host},
    {SDL_SCANCODE_Q, Key::Q, Typing::Layout},
    {SDL_SCANCODE_W, Key::W, Typing::Layout},
    {SDL_SCANCODE_E, Key::E, Typing::Layout},
    {SDL_SCANCODE_R, Key::R, Typing::Layout},
    {SDL_SCANCODE_T, Key::T, Typing::Layout},
    {SDL_SCANCODE_Y, Key::Y, Typing::Layout},
    {SDL_SCANCODE_U, Key::U, Typing::Layout},
    {SDL_SCANCODE_I, Key::I, Typing::Layout},
    {SDL_SCANCODE_O, Key::O, Typing::Layout},
    {SDL_SCANCODE_P, Key::P, Typing::Layout},
    {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket, Typing::Layout},
    {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket, Typing::Layout},
    {SDL_SCANCODE_RETURN, Key::Enter, Typing::Host},
    {SDL_SCANCODE_KP_ENTER, Key::Enter, Typing::Host},
    {SDL_SCANCODE_LCTRL, Key::Ctrl, Typing::Nothing},
    {SDL_SCANCODE_RCTRL, Key::Ctrl, Typing::Nothing},
    {SDL_SCANCODE_A, Key::A, Typing::Layout},
    {SDL_SCANCODE_S, Key::S, Typing::Layout},
    {SDL_SCANCODE_D, Key::D, Typing::Layout},
    {SDL_SCANCODE_F, Key::F, Typing::Layout},
    {SDL_SCANCODE_G, Key::G, Typing::Layout},
    {SDL_SCANCODE_H, Key::H, Typing::Layout},
    {SDL_SCANCODE_J, Key::J, Typing::Layout},
    {SDL_SCANCODE_K, Key::K, Typing::Layout},
    {SDL_SCANCODE_L, Key::L, Typing::Layout},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon, Typing::Layout},
    {SDL_SCANCODE_APOSTROPHE, Key::Apostrophe, Typing::Layout},
    {SDL_SCANCODE_GRAVE, Key::Grave, Typing::Layout},
    {SDL_SCANCODE_LSHIFT, Key::LeftShift, Typing::Nothing},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash, Typing::Layout},
    {SDL_SCANCODE_NONUSHASH, Key::Backslash, Typing::Layout},
    {SDL_SCANCODE_Z, Key::Z, Typing::Layout},
    {SDL_SCANCODE_X, Key::X, Typing::Layout},
    {SDL_SCANCODE_C, Key::C, Typing::Layout},
    {SDL_SCANCODE_V, Key::V, Typing::Layout},
    {SDL_SCANCODE_B, Key::B, Typing::Layout},
    {SDL_SCANCODE_N, Key::N, Typing::Layout},
    {SDL_SCANCODE_M, Key::M, Typing::Layout},
    {SDL_SCANCODE_COMMA, Key::Comma, Typing::Layout},
    {SDL_SCANCODE_PERIOD, Key::Period, Typing::Layout},
    {SDL_SCANCODE_SLASH, Key::Slash, Typing::Layout},
    {SDL_SCANCODE_KP_DIVIDE, Key::Slash, Typing::Layout},
    {SDL_SCANCODE_RSHIFT, Key::RightShift, Typing::Nothing},
    {SDL_SCANCODE_KP_MULTIPLY, Key::KeypadStar, Typing::Layout},
    {SDL_SCANCODE_LALT, Key::Alt, Typing::Nothing},
    {SDL_SCANCODE_RALT, Key::Alt, Typing::Nothing},
    {SDL_SCANCODE_SPACE, Key::Space, Typing::Layout},
    {SDL_SCANCODE_CAPSLOCK, Key::CapsLock, Typing::Nothing},
    {SDL_SCANCODE_F1, Key::F1, Typing::Host},
    {SDL_SCANCODE_F2, Key::F2, Typing::Host},
    {SDL_SCANCODE_F3, Key::F3, Typing::Host},
    {SDL_SCANCODE_F4, Key::F4, Typing::Host},
    {SDL_SCANCODE_F5, Key::F5, Typing::Host},
    {SDL_SCANCODE_F6, Key::F6, Typing::Host},
    {SDL_SCANCODE_F7, Key::F7, Typing::Host},
    {SDL_SCANCODE_F8, Key::F8, Typing::Host},
    {SDL_SCANCODE_F9, Key::F9, Typing::Host},
    {SDL_SCANCODE_F10, Key::F10, Typing::Host},
    {SDL_SCANCODE_NUMLOCKCLEAR, Key::NumLock, Typing::Nothing},
    {SDL_SCANCODE_SCROLLLOCK, Key::ScrollLock, Typing::Nothing},
    {SDL_SCANCODE_KP_7, Key::Home, Typing::NumLayout},
    {SDL_SCANCODE_HOME, Key::Home, Typing::Host},
    {SDL_SCANCODE_KP_8, Key::Up, Typing::NumLayout},
    {SDL_SCANCODE_UP, Key::Up, Typing::Host},
    {SDL_SCANCODE_KP_9, Key::PageUp, Typing::NumLayout},
    {SDL_SCANCODE_PAGEUP, Key::PageUp, Typing::Host},
    {SDL_SCANCODE_KP_MINUS, Key::KeypadMinus, Typing::Layout},
    {SDL_SCANCODE_KP_4, Key::Left, Typing::NumLayout},
    {SDL_SCANCODE_LEFT, Key::Left, Typing::Host},
    {SDL_SCANCODE_KP_5, Key::Keypad5, Typing::NumLayout},
    {SDL_SCANCODE_KP_6, Key::Right, Typing::NumLayout},
    {SDL_SCANCODE_RIGHT, Key::Right, Typing::Host},
    {SDL_SCANCODE_KP_PLUS, Key::KeypadPlus, Typing::Layout},
    {SDL_SCANCODE_KP_1, Key::End, Typing::NumLayout},
    {SDL_SCANCODE_END, Key::End, Typing::Host},
    {SDL_SCANCODE_KP_2, Key::Down, Typing::NumLayout},
    {SDL_SCANCODE_DOWN, Key::Down, Typing::Host},
    {SDL_SCANCODE_KP_3, Key::PageDown, Typing::NumLayout},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown, Typing::Host},
    {SDL_SCANCODE_KP_0, Key::Insert, Typing::NumLayout},
    {SDL_SCANCODE_INSERT, Key::Insert, Typing::Host},
    {SDL_SCANCODE_KP_PERIOD, Key::Delete, Typing::NumLayout},
    {SDL_SCANCODE_DELETE, Key::Delete, Typing::Host},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::NonUsBackslash, Typing::Layout},
    {SDL_SCANCODE_F11, Key::F11, Typing::Host},
    {SDL_SCANCODE_F12, Key::F12, Typing::Host},
    {SDL_SCANCODE_LGUI, Key::LeftWindows, Typing::Host},
    {SDL_SCANCODE_RGUI, Key::RightWindows, Typing::Host},
    {SDL_SCANCODE_APPLICATION, Key::Menu, Typing::Host},
};

// Scans the table in order. The pointer stays valid, as the table is constant; null means the key
// has no row, as for Print Screen.
const KeyEntry* findKey(SDL_Scancode s) {
  for (const KeyEntry& k : kKeyTable) {
    if (k.scancode == s) return &k;
  }
  return nullptr;
}

// The PC key an action of the car stands for, and what it types.
struct ActionKey {
  Key key;
  KeyText typed;
};
// Bound keys and gamepads both get their key here, so either way of giving an action sends the
// same codes and text. handleKey takes Screenshot and Fullscreen out before asking, and
// padsChanged asks only for the six actions with a case of their own.
ActionKey actionKey(Action a) {
  switch (a) {
    case Action::SteerLeft:
      return {Key::Left, keyText(Key::Left)};
    case Action::SteerRight:
      return {Key::Right, keyText(Key::Right)};
    case Action::Accelerate:
      return {Key::Up, keyText(Key::Up)};
    case Action::Brake:
      return {Key::Down, keyText(Key::Down)};
    case Action::Handbrake:
      return {Key::Space, keyText(Key::Space)};
    case Action::Sound:
      return {Key::S, keyText(Key::S, true)};
    default:
      return {Key::Esc, {}};
  }
}

// A stick or trigger counts as pressed past half way and as released below
// three eighths of the way, so that a hand resting near the edge does not
// flicker the key.
constexpr Sint16 kPressAt = 16384;
constexpr Sint16 kReleaseAt = 12288;

}  // namespace

SDL_Scancode SdlHost::scancodeOf(HostKey key) {
  // SDL's scancodes are the codes of the USB keyboard usage page, and its
  // phone keys follow them as the host keys do.
  return static_cast<SDL_Scancode>(key);
}

// Looks at the table alone, not at the options' bindings: both Ctrl keys give the same code, and
// Print Screen gives 0.
std::uint8_t SdlHost::setOneCode(SDL_Scancode scancode) {
  const KeyEntry* k = findKey(scancode);
  return k == nullptr ? 0 : makeCode(k->key);
}

// Serves bound keys and gamepads. While a bound key repeats, ports_ drops each make code equal to
// its last one, but the text is offered to keys_ every time. With runGame the window's side
// already holds inputMutex_ here, so locking it again would deadlock.
void SdlHost::pressKey(Key key, bool down, KeyText typed) {
  ports_.push(down ? makeCode(key) : breakCode(key));
  if (down) keys_.push(typed);
}

// A key passes three stages, each ending in a return: the options' bindings, the built-in
// shortcuts, then the table. The order lets a binding override what the key would otherwise do.
void SdlHost::handleKey(const SDL_KeyboardEvent& e) {
  const SDL_Scancode s = e.keysym.scancode;
  const bool down = e.type == SDL_KEYDOWN;
  // Tells whether the options give an action a key of its own, in which case its built-in shortcut
  // below is given up.
  const auto bound = [this](Action a) {
    return options_.keys[static_cast<std::size_t>(a)] != HostKey::None;
  };
  // If two actions name the same key, the one with the lower number takes it. An unbound slot is
  // skipped before its value can be turned into a scancode.
  for (std::size_t i = 0; i < kActionCount; ++i) {
    if (options_.keys[i] == HostKey::None || scancodeOf(options_.keys[i]) != s) continue;
    const auto a = static_cast<Action>(i);
    if (a == Action::Screenshot) {
      // Held keys send further SDL_KEYDOWN events with `repeat` set; without the test, holding the
      // key would save a picture for each of them.
      if (down && e.repeat == 0) saveScreenshot();
    } else if (a == Action::Fullscreen) {
      if (down && e.repeat == 0) toggleFullscreen();
    } else {
      const ActionKey k = actionKey(a);
      pressKey(k.key, down, k.typed);
      // SDL sends a letter's text as a separate event after its press. With A bound to SteerLeft,
      // this keeps "a" from being typed on top of the left arrow. handleEvent clears the flag at
      // the next event that is not text, or after dropping one text.
      dropText_ = down;
    }
    // Releases and repeats end here too, so the game sees the action's codes and none of the bound
    // key's own.
    return;
  }
  // When Screenshot has another key, F12 goes on to the table and reaches the game as an ordinary
  // key, while Print Screen has no row there and does nothing.
  if (!bound(Action::Screenshot) && (s == SDL_SCANCODE_F12 || s == SDL_SCANCODE_PRINTSCREEN)) {
    if (down && e.repeat == 0) saveScreenshot();
    return;
  }
  // Only Enter is withheld from the game; Alt arrives as an event of its own and takes the usual
  // way to the port.
  if (!bound(Action::Fullscreen) && (s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER) &&
      (e.keysym.mod & KMOD_ALT)) {
    if (down && e.repeat == 0) toggleFullscreen();
    return;
  }
  const KeyEntry* k = findKey(s);
  if (k == nullptr) return;
  // The port gets both press and release, even of keys that type nothing such as Shift. Typing
  // concerns presses alone, hence the return after it.
  ports_.push(down ? makeCode(k->key) : breakCode(k->key));
  if (!down) return;
  // Keypad 7 with Num Lock on leaves its text to the layout; with it off, it types what Home
  // types. The port gets Home's code in both cases.
  const bool layoutTypes = k->typing == Typing::Layout ||
                           (k->typing == Typing::NumLayout && (e.keysym.mod & KMOD_NUM) != 0);
  if (layoutTypes) {
    // Ctrl with a letter gives its control character, as the PC's keyboard
    // routine does; no text input comes for it.
    if ((e.keysym.mod & KMOD_CTRL) && s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
      // SDL numbers the scancodes A to Z in sequence, so Ctrl+C gives 1 + 2 = 3. Scancodes name
      // positions, so the letter is the one a US keyboard has there, whatever the layout.
      keys_.push(KeyText::of(static_cast<char>(1 + (s - SDL_SCANCODE_A))));
    }
    // The character itself comes later as SDL_TEXTINPUT and is queued by handleText; queuing it
    // here as well would type it twice.
    return;
  }
  if (k->typing != Typing::Nothing) keys_.push(keyText(k->key));
}

void SdlHost::handleText(const char* utf8) {
  // One typed key per character, as a code page 437 byte; characters the code
  // page lacks are not typed.
  std::string_view text(utf8);
  // One event can carry several characters; they are queued in their order, each pass cutting one
  // off the front.
  while (!text.empty()) {
    std::size_t len = 1;
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte tells the length of a UTF-8 sequence. The highest range must be tested first,
    // since each test has only a lower bound: é is C3 A9, so its lead C3 gives 2.
    if (lead >= 0xF0) {
      len = 4;
    } else if (lead >= 0xE0) {
      len = 3;
    } else if (lead >= 0xC0) {
      len = 2;
    }
    // A sequence cut short at the end would otherwise make remove_prefix take more than is left,
    // which is undefined.
    len = std::min(len, text.size());
    const std::string_view ch = text.substr(0, len);
    text.remove_prefix(len);
    if (lead < 0x80) {
      // Control characters and DEL are left out; Enter, Tab, Backspace and Esc are typed by
      // handleKey.
      if (lead >= 32 && lead != 127) keys_.push(KeyText::of(static_cast<char>(lead)));
      continue;
    }
    const std::string cp = kit::toCp437(ch);
    // A '?' here stands for a character without a code page 437 byte. A question mark really typed
    // is ASCII and was queued above, so it is not lost.
    if (cp.size() == 1 && cp[0] != '?') keys_.push(KeyText::of(cp[0]));
  }
}

// Events only update the stored state of their pad; padsChanged then works out the keys from all
// pads together. A newly added pad returns early, as its state starts with nothing held.
void SdlHost::handlePad(const SDL_Event& e) {
  const auto padOf = [this](SDL_JoystickID id) -> Pad* {
    for (Pad& p : pads_) {
      if (p.controller != nullptr && p.id == id) return &p;
    }
    return nullptr;
  };
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // For this event `which` is a device index, while the other pad events carry an instance id,
      // so the index is converted before it is compared or stored.
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
      if (padOf(id) != nullptr) return;
      // Takes the first free slot; with all eight in use the pad is ignored. If opening fails, the
      // controller stays null and the slot remains free.
      for (Pad& p : pads_) {
        if (p.controller != nullptr) continue;
        p = Pad{};
        p.controller = SDL_GameControllerOpen(e.cdevice.which);
        if (p.controller != nullptr) p.id = id;
        return;
      }
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      // Clearing the slot before padsChanged runs releases whatever this pad alone was holding;
      // otherwise a pad unplugged in mid-turn would leave its arrow key down.
      if (Pad* p = padOf(e.cdevice.which)) {
        SDL_GameControllerClose(p->controller);
        *p = Pad{};
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Events of pads that are not open, and button numbers outside the array, are ignored.
      if (Pad* p = padOf(e.cbutton.which); p != nullptr && e.cbutton.button < p->buttons.size()) {
        p->buttons[e.cbutton.button] = e.cbutton.state == SDL_PRESSED;
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* p = padOf(e.caxis.which); p != nullptr && e.caxis.axis < p->axes.size()) {
        p->axes[e.caxis.axis] = e.caxis.value;
      }
      break;
    default:
      return;
  }
  padsChanged();
}

void SdlHost::padsChanged() {
  // Each action is held while any pad holds it; its key is pressed when the
  // first pad takes it up and released when the last lets go.
  std::array<bool, kPadActions> held{};
  // A trigger at 13000 does not press the key on its way up from rest, but keeps it pressed on its
  // way back from 20000. padHeld_ covers all pads together, so once one pad holds an action the
  // lower limit applies to the others too.
  const auto beyond = [this](PadAction a, int value) {
    return value > (padHeld_[static_cast<int>(a)] ? kReleaseAt : kPressAt);
  };
  for (const Pad& p : pads_) {
    if (p.controller == nullptr) continue;
    const auto button = [&p](SDL_GameControllerButton b) { return p.buttons[b]; };
    // Held as int because -x is needed below: the leftmost value, -32768, has no positive
    // counterpart in Sint16.
    const int x = p.axes[SDL_CONTROLLER_AXIS_LEFTX];
    const int accelerate = p.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT];
    const int brake = p.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT];
    // The order must be that of PadAction, whose values index held and padHeld_.
    const bool now[kPadActions] = {
        button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || beyond(PadAction::SteerLeft, -x),
        button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || beyond(PadAction::SteerRight, x),
        button(SDL_CONTROLLER_BUTTON_A) || beyond(PadAction::Accelerate, accelerate),
        button(SDL_CONTROLLER_BUTTON_B) || beyond(PadAction::Brake, brake),
        button(SDL_CONTROLLER_BUTTON_X),
        button(SDL_CONTROLLER_BUTTON_Y),
        button(SDL_CONTROLLER_BUTTON_START),
        button(SDL_CONTROLLER_BUTTON_BACK),
    };
    // If one pad lets go of A while another still holds it, the action stays held and no break
    // code is sent.
    for (int i = 0; i < kPadActions; ++i) held[i] = held[i] || now[i];
  }
  // These must match the first six values of PadAction in order, since the loop below uses one
  // index for both.
  static constexpr Action kCarActions[] = {Action::SteerLeft,  Action::SteerRight,
                                           Action::Accelerate, Action::Brake,
                                           Action::Handbrake,  Action::Sound};
  for (int i = 0; i < kPadActions; ++i) {
    // Only a change sends anything, so small stick movements add no codes, and a held button,
    // unlike a held key, does not repeat.
    if (held[i] == padHeld_[i]) continue;
    padHeld_[i] = held[i];
    if (i < static_cast<int>(std::size(kCarActions))) {
      const ActionKey k = actionKey(kCarActions[i]);
      pressKey(k.key, held[i], k.typed);
    } else if (static_cast<PadAction>(i) == PadAction::Start) {
      pressKey(Key::Enter, held[i], keyText(Key::Enter));
    } else {
      pressKey(Key::Esc, held[i], keyText(Key::Esc));
    }
  }
}

// Counts over all slots, because unplugging a pad can leave a gap before others still open.
int SdlHost::padCount() const {
  return static_cast<int>(std::count_if(pads_.begin(), pads_.end(),
                                        [](const Pad& p) { return p.controller != nullptr; }));
}

// enter() comes before the lock: called directly, it handles events and may draw, and it may throw
// ProgramExit. The lock then covers only the take, against the window's side filling the buffer.
KeyText SdlHost::takeKey() {
  enter();
  const std::lock_guard<std::mutex> lock(inputMutex_);
  return keys_.take();
}

// Each call uses up one waiting code, so a caller needing the same code twice must keep it. The
// lock follows enter() as in takeKey.
std::uint8_t SdlHost::readKeyboardPort() {
  enter();
  const std::lock_guard<std::mutex> lock(inputMutex_);
  return ports_.read();
}

}  // namespace qv::pc
