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
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pc/key_names.h"

namespace platform {

struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false, num_lock = false;
};

struct PhysicalKey {
    std::uint16_t usage = 0;     // USB HID usage (page 7)
    std::string_view code;       // the browser's KeyboardEvent.code
    std::uint8_t scan = 0;       // the PC scan code of the key
};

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
