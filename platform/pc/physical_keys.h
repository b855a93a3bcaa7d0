#pragma once
// The PC keyboard by the place of each key: what the BIOS stores in its
// buffer for a key pressed with Shift, Ctrl, Alt and Num Lock.  Keys are
// numbered by their USB HID usage, which is what SDL calls a scancode; the
// browser names the same keys by KeyboardEvent.code ("KeyA", "F10",
// "Numpad7"), so one table serves every front end that sees physical keys.
//
// Characters of the plain and shifted letter, digit and punctuation keys
// are better taken from the host's text input, which knows the user's
// layout: Types_Text says when.  Everything else (Ctrl and Alt forms,
// function keys, cursor keys, Enter, Esc, Tab, Backspace) comes from here.
//
// Front ends that see characters rather than keys (a terminal) and the
// key names of scripts find the key from here too: Key_Typing gives the
// key and modifiers that type a character, and the usages below name the
// keys that type none.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// A word of the BIOS keyboard buffer: scan code and character.
struct BiosKey {
    std::uint8_t scan = 0;
    std::uint8_t character = 0;
    friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

// Usages of the keys that have names of their own.
namespace usage {
inline constexpr std::uint16_t Enter = 0x28, Escape = 0x29, Backspace = 0x2A, Tab = 0x2B, Space = 0x2C, Equal = 0x2E,
                               F1 = 0x3A, F11 = 0x44, Insert = 0x49, Home = 0x4A, PageUp = 0x4B, Delete = 0x4C,
                               End = 0x4D, PageDown = 0x4E, Right = 0x4F, Left = 0x50, Down = 0x51, Up = 0x52,
                               NumpadDivide = 0x54, NumpadMultiply = 0x55, NumpadSubtract = 0x56, NumpadAdd = 0x57,
                               NumpadEnter = 0x58, Numpad1 = 0x59, Numpad5 = 0x5D, Numpad0 = 0x62, NumpadDecimal = 0x63;
// F1 .. F12 by number.
constexpr std::uint16_t Function_Key(int n) { return std::uint16_t(n <= 10 ? F1 + n - 1 : F11 + n - 11); }
// The keypad's digit keys by digit.
constexpr std::uint16_t Numpad_Digit(int digit) { return std::uint16_t(digit == 0 ? Numpad0 : Numpad1 + digit - 1); }
}  // namespace usage

struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false, num_lock = false;
};

struct PhysicalKey {
    std::uint16_t usage = 0;  // USB HID usage (page 7)
    std::string_view code;    // the browser's KeyboardEvent.code
    std::uint8_t scan = 0;    // the PC scan code of the key
};

// The key that types Character (and whether with Shift or Ctrl) on a US
// keyboard: the first key whose plain, shifted or Ctrl word holds it, the
// main block before the keypad (Ctrl-H is 08h, Ctrl-M 0Dh; Esc is 1Bh).
// Nothing for codes no key types (the code-page-437 letters above 127).
struct KeyTyping {
    std::uint16_t usage = 0;
    bool shift = false, ctrl = false;
};
std::optional<KeyTyping> Key_Typing(std::uint8_t character);

// Nullptr for keys the PC keyboard lacks (or modifiers, which store nothing).
const PhysicalKey* Physical_Key_By_Usage(std::uint16_t usage);
const PhysicalKey* Physical_Key_By_Code(std::string_view code);

// The BIOS key word for Usage with Modifiers (Alt over Ctrl over Shift, as
// the BIOS decides); nullopt when the BIOS stores nothing for it.
std::optional<BiosKey> Bios_Key_For(std::uint16_t usage, KeyModifiers modifiers);

// Whether the key, so held, types a printable character (a letter, digit,
// punctuation, space, or the keypad with Num Lock in effect), which a front
// end takes from the host's text input instead.
bool Types_Text(std::uint16_t usage, KeyModifiers modifiers);

// Ctrl-Break (Ctrl with Pause/Break or Scroll Lock) and Ctrl-C.
bool Is_Break(std::uint16_t usage, KeyModifiers modifiers);

// Alt held with keypad digits types the character of that decimal code
// when Alt is let go (Alt+1,9,6 types 196), the code taken modulo 256; a
// code of 0 types nothing.
class AltKeypadCode {
public:
    // True when the key was taken as a digit of the code.
    bool Key_Down(std::uint16_t usage, KeyModifiers modifiers);
    // Alt let go: the key to store, if digits were typed.
    std::optional<BiosKey> Alt_Up();

private:
    int value_ = 0;
    bool digits_ = false;
};

}  // namespace platform
