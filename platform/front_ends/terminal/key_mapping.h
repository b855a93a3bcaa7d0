// What a terminal's keys and characters are on the PC's keyboard: the BIOS
// word of a key the decoder has read, taken from the keyboard's table
// (platform/pc/physical_keys.h).  The decoder reads bytes; this says what
// they mean to a PC.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/front_ends/terminal/key_decoder.h"

namespace platform::terminal {

struct Mods {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

inline Mods operator|(Mods a, Mods b) { return {a.shift || b.shift, a.alt || b.alt, a.ctrl || b.ctrl}; }

inline constexpr Mods kShift{true, false, false};
inline constexpr Mods kAlt{false, true, false};
inline constexpr Mods kCtrl{false, false, true};

// The keypad's centre key (5 with Num Lock off), which terminals send
// for all that the BIOS's read of it gives no key.
inline constexpr std::uint16_t kCentreKey = 0x5D;

// The BIOS word of the key of this usage (a function, cursor or editing
// key, Tab, Enter, Backspace, Esc) with Modifiers: as on a PC, Alt takes
// precedence over Ctrl, and Ctrl over Shift.
InputEvent Pc_Key(std::uint16_t usage, Mods m);

// A character typed with modifiers, as the BIOS word of its key (Ctrl-C
// as Ctrl-Break); nothing for C1 controls; Bell for a character code page
// 437 cannot hold.
std::optional<InputEvent> Character_Key(char32_t c, Mods m);

// A key of the numeric keypad giving a character (Num Lock on): a digit,
// * - + / . , or =.
InputEvent Keypad_Key(char c);

}  // namespace platform::terminal
