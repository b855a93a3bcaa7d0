/*
 * Turns a physical key and the modifiers held with it into the word the BIOS would put in its
 * keyboard buffer, and finds the key that types a given character. Both directions read one
 * constant table, whose rows hold a key's identity and its words for each modifier. Lookups scan
 * it from the top, so row order decides which key wins when several type the same character. Break
 * combinations and Alt codes from the keypad are judged by usage alone, outside the table; the Alt
 * code is the only state kept between calls.
 */
#include "platform/pc/physical_keys.h"

#include <array>

namespace platform {

namespace {

// Absence needs a word of its own because a zero character is a real result: Ctrl with 2 stores
// 0300h.
constexpr std::uint16_t None = 0xFFFF;

// One key: its BIOS words plain, with Shift, with Ctrl and with Alt
// (scan code in the high byte, character in the low byte; None when the
// BIOS stores nothing).  Keypad keys give Keypad_Num with Num Lock in
// effect (Num Lock on and no Shift, or off with Shift) instead of Plain.
struct KeyRow {
    PhysicalKey key;
    std::uint16_t plain, shift, ctrl, alt;
    // Also the mark of a keypad digit key: a row that leaves it at None is handled by plain and
    // shift alone.
    std::uint16_t keypad_num = None;
};

// Builds a letter's four words from its scan code. For 'a' with scan 1Eh: plain 1E61h, Shift
// 1E41h, Ctrl 1E01h (the letter's place in the alphabet) and Alt 1E00h, which has no character.
// Lower must be 'a' to 'z' for the arithmetic to hold.
constexpr KeyRow Letter(std::uint16_t usage, std::string_view code, std::uint8_t scan, char lower) {
    const std::uint16_t s = std::uint16_t(scan << 8);
    return {{usage, code, scan},
            std::uint16_t(s | std::uint8_t(lower)),
            std::uint16_t(s | std::uint8_t(lower - 'a' + 'A')),
            std::uint16_t(s | std::uint8_t(lower - 'a' + 1)),
            s};
}

// Keep the main block above the keypad: Key_Typing takes the first match, so '-' gives Minus and
// not NumpadSubtract, and '/' gives Slash and not NumpadDivide. Usages must stay unique, or the
// later row could not be reached by usage.
constexpr std::array kKeys = {
    Letter(0x04, "KeyA", 0x1E, 'a'),
    Letter(0x05, "KeyB", 0x30, 'b'),
    Letter(0x06, "KeyC", 0x2E, 'c'),
    Letter(0x07, "KeyD", 0x20, 'd'),
    Letter(0x08, "KeyE", 0x12, 'e'),
    Letter(0x09, "KeyF", 0x21, 'f'),
    Letter(0x0A, "KeyG", 0x22, 'g'),
    Letter(0x0B, "KeyH", 0x23, 'h'),
    Letter(0x0C, "KeyI", 0x17, 'i'),
    Letter(0x0D, "KeyJ", 0x24, 'j'),
    Letter(0x0E, "KeyK", 0x25, 'k'),
    Letter(0x0F, "KeyL", 0x26, 'l'),
    Letter(0x10, "KeyM", 0x32, 'm'),
    Letter(0x11, "KeyN", 0x31, 'n'),
    Letter(0x12, "KeyO", 0x18, 'o'),
    Letter(0x13, "KeyP", 0x19, 'p'),
    Letter(0x14, "KeyQ", 0x10, 'q'),
    Letter(0x15, "KeyR", 0x13, 'r'),
    Letter(0x16, "KeyS", 0x1F, 's'),
    Letter(0x17, "KeyT", 0x14, 't'),
    Letter(0x18, "KeyU", 0x16, 'u'),
    Letter(0x19, "KeyV", 0x2F, 'v'),
    Letter(0x1A, "KeyW", 0x11, 'w'),
    Letter(0x1B, "KeyX", 0x2D, 'x'),
    Letter(0x1C, "KeyY", 0x15, 'y'),
    Letter(0x1D, "KeyZ", 0x2C, 'z'),
    // The digit row: Ctrl gives codes only on 2 (NUL) and 6 (RS).
    KeyRow{{0x1E, "Digit1", 0x02}, 0x0231, 0x0221, None, 0x7800},
    KeyRow{{0x1F, "Digit2", 0x03}, 0x0332, 0x0340, 0x0300, 0x7900},
    KeyRow{{0x20, "Digit3", 0x04}, 0x0433, 0x0423, None, 0x7A00},
    KeyRow{{0x21, "Digit4", 0x05}, 0x0534, 0x0524, None, 0x7B00},
    KeyRow{{0x22, "Digit5", 0x06}, 0x0635, 0x0625, None, 0x7C00},
    KeyRow{{0x23, "Digit6", 0x07}, 0x0736, 0x075E, 0x071E, 0x7D00},
    KeyRow{{0x24, "Digit7", 0x08}, 0x0837, 0x0826, None, 0x7E00},
    KeyRow{{0x25, "Digit8", 0x09}, 0x0938, 0x092A, None, 0x7F00},
    KeyRow{{0x26, "Digit9", 0x0A}, 0x0A39, 0x0A28, None, 0x8000},
    KeyRow{{0x27, "Digit0", 0x0B}, 0x0B30, 0x0B29, None, 0x8100},
    KeyRow{{0x28, "Enter", 0x1C}, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    KeyRow{{0x29, "Escape", 0x01}, 0x011B, 0x011B, 0x011B, 0x0100},
    KeyRow{{0x2A, "Backspace", 0x0E}, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    KeyRow{{0x2B, "Tab", 0x0F}, 0x0F09, 0x0F00, 0x9400, 0xA500},
    KeyRow{{0x2C, "Space", 0x39}, 0x3920, 0x3920, 0x3920, 0x3920},
    KeyRow{{0x2D, "Minus", 0x0C}, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    KeyRow{{0x2E, "Equal", 0x0D}, 0x0D3D, 0x0D2B, None, 0x8300},
    KeyRow{{0x2F, "BracketLeft", 0x1A}, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    KeyRow{{0x30, "BracketRight", 0x1B}, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    KeyRow{{0x31, "Backslash", 0x2B}, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    KeyRow{{0x33, "Semicolon", 0x27}, 0x273B, 0x273A, None, 0x2700},
    KeyRow{{0x34, "Quote", 0x28}, 0x2827, 0x2822, None, 0x2800},
    KeyRow{{0x35, "Backquote", 0x29}, 0x2960, 0x297E, None, 0x2900},
    KeyRow{{0x36, "Comma", 0x33}, 0x332C, 0x333C, None, 0x3300},
    KeyRow{{0x37, "Period", 0x34}, 0x342E, 0x343E, None, 0x3400},
    KeyRow{{0x38, "Slash", 0x35}, 0x352F, 0x353F, None, 0x3500},
    KeyRow{{0x64, "IntlBackslash", 0x56}, 0x565C, 0x567C, None, None},
    // Function keys.
    KeyRow{{0x3A, "F1", 0x3B}, 0x3B00, 0x5400, 0x5E00, 0x6800},
    KeyRow{{0x3B, "F2", 0x3C}, 0x3C00, 0x5500, 0x5F00, 0x6900},
    KeyRow{{0x3C, "F3", 0x3D}, 0x3D00, 0x5600, 0x6000, 0x6A00},
    KeyRow{{0x3D, "F4", 0x3E}, 0x3E00, 0x5700, 0x6100, 0x6B00},
    KeyRow{{0x3E, "F5", 0x3F}, 0x3F00, 0x5800, 0x6200, 0x6C00},
    KeyRow{{0x3F, "F6", 0x40}, 0x4000, 0x5900, 0x6300, 0x6D00},
    KeyRow{{0x40, "F7", 0x41}, 0x4100, 0x5A00, 0x6400, 0x6E00},
    KeyRow{{0x41, "F8", 0x42}, 0x4200, 0x5B00, 0x6500, 0x6F00},
    KeyRow{{0x42, "F9", 0x43}, 0x4300, 0x5C00, 0x6600, 0x7000},
    KeyRow{{0x43, "F10", 0x44}, 0x4400, 0x5D00, 0x6700, 0x7100},
    KeyRow{{0x44, "F11", 0x57}, 0x8500, 0x8700, 0x8900, 0x8B00},
    KeyRow{{0x45, "F12", 0x58}, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The cursor block (the BIOS's read that programs use gives its keys a
    // zero character, as the keypad's).
    KeyRow{{0x49, "Insert", 0x52}, 0x5200, 0x5200, 0x9200, 0xA200},
    KeyRow{{0x4A, "Home", 0x47}, 0x4700, 0x4700, 0x7700, 0x9700},
    KeyRow{{0x4B, "PageUp", 0x49}, 0x4900, 0x4900, 0x8400, 0x9900},
    KeyRow{{0x4C, "Delete", 0x53}, 0x5300, 0x5300, 0x9300, 0xA300},
    KeyRow{{0x4D, "End", 0x4F}, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    KeyRow{{0x4E, "PageDown", 0x51}, 0x5100, 0x5100, 0x7600, 0xA100},
    KeyRow{{0x4F, "ArrowRight", 0x4D}, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    KeyRow{{0x50, "ArrowLeft", 0x4B}, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    KeyRow{{0x51, "ArrowDown", 0x50}, 0x5000, 0x5000, 0x9100, 0xA000},
    KeyRow{{0x52, "ArrowUp", 0x48}, 0x4800, 0x4800, 0x8D00, 0x9800},
    // The keypad.  Alt with its digits composes a code (AltKeypadCode).
    KeyRow{{0x54, "NumpadDivide", 0x35}, 0x352F, 0x352F, 0x9500, 0xA400},
    KeyRow{{0x55, "NumpadMultiply", 0x37}, 0x372A, 0x372A, 0x9600, 0x3700},
    KeyRow{{0x56, "NumpadSubtract", 0x4A}, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    KeyRow{{0x57, "NumpadAdd", 0x4E}, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    KeyRow{{0x58, "NumpadEnter", 0x1C}, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
    KeyRow{{0x59, "Numpad1", 0x4F}, 0x4F00, 0x4F31, 0x7500, None, 0x4F31},
    KeyRow{{0x5A, "Numpad2", 0x50}, 0x5000, 0x5032, 0x9100, None, 0x5032},
    KeyRow{{0x5B, "Numpad3", 0x51}, 0x5100, 0x5133, 0x7600, None, 0x5133},
    KeyRow{{0x5C, "Numpad4", 0x4B}, 0x4B00, 0x4B34, 0x7300, None, 0x4B34},
    KeyRow{{0x5D, "Numpad5", 0x4C}, None, 0x4C35, 0x8F00, None, 0x4C35},
    KeyRow{{0x5E, "Numpad6", 0x4D}, 0x4D00, 0x4D36, 0x7400, None, 0x4D36},
    KeyRow{{0x5F, "Numpad7", 0x47}, 0x4700, 0x4737, 0x7700, None, 0x4737},
    KeyRow{{0x60, "Numpad8", 0x48}, 0x4800, 0x4838, 0x8D00, None, 0x4838},
    KeyRow{{0x61, "Numpad9", 0x49}, 0x4900, 0x4939, 0x8400, None, 0x4939},
    KeyRow{{0x62, "Numpad0", 0x52}, 0x5200, 0x5230, 0x9200, None, 0x5230},
    KeyRow{{0x63, "NumpadDecimal", 0x53}, 0x5300, 0x532E, 0x9300, None, 0x532E},
    // Keys that store nothing themselves but take part in Ctrl-Break.
    KeyRow{{0x47, "ScrollLock", 0x46}, None, None, None, None},
    KeyRow{{0x48, "Pause", 0x45}, None, None, None, None},
};

// The pointer leads into the constant table, so it stays valid for the whole run.
const KeyRow* Row_By_Usage(std::uint16_t usage) {
    for (const KeyRow& row : kKeys)
        if (row.key.usage == usage) return &row;
    return nullptr;
}

// The decimal point counts as one too, since Num Lock switches it between Delete and '.'.
bool Is_Keypad_Digit_Key(const KeyRow& row) { return row.keypad_num != None; }

// The keypad's digit keys give their digits with Num Lock in effect.
bool Num_Lock_In_Effect(KeyModifiers m) { return m.num_lock != m.shift; }

// Usages run 1 to 9 and then 0, so 59h..61h map by subtraction (5Fh gives 7) and 62h needs its own
// case. The decimal point, 63h, is no digit and can't take part in an Alt code.
std::optional<std::uint8_t> Keypad_Digit(std::uint16_t usage) {
    if (usage >= 0x59 && usage <= 0x61) return std::uint8_t(usage - 0x59 + 1);
    if (usage == 0x62) return std::uint8_t(0);
    return std::nullopt;
}

}  // namespace

const PhysicalKey* Physical_Key_By_Usage(std::uint16_t usage) {
    const KeyRow* row = Row_By_Usage(usage);
    return row ? &row->key : nullptr;
}

// The comparison is exact, case included: "KeyA" is found, "keya" is not.
const PhysicalKey* Physical_Key_By_Code(std::string_view code) {
    for (const KeyRow& row : kKeys)
        if (row.key.code == code) return &row.key;
    return nullptr;
}

std::optional<BiosKey> Bios_Key_For(std::uint16_t usage, KeyModifiers m) {
    const KeyRow* row = Row_By_Usage(usage);
    if (!row) return std::nullopt;
    std::uint16_t word;
    // The first modifier that applies picks the column, and its None is final: Ctrl with 1 stores
    // nothing and does not fall back to the plain word.
    if (m.alt) {
        word = row->alt;
    } else if (m.ctrl) {
        word = row->ctrl;
    } else if (Is_Keypad_Digit_Key(*row)) {
        // Shift reverses Num Lock. Numpad7 gives 4737h with either one alone, but 4700h (Home)
        // with both or neither. The row's shift word is not used here; only Key_Typing reads it.
        word = Num_Lock_In_Effect(m) ? row->keypad_num : row->plain;
    } else {
        word = m.shift ? row->shift : row->plain;
    }
    // Reached, for example, by Numpad5 without Num Lock, and by Alt with a keypad digit, which
    // AltKeypadCode collects instead.
    if (word == None) return std::nullopt;
    return BiosKey{std::uint8_t(word >> 8), std::uint8_t(word & 0xFF)};
}

std::optional<KeyTyping> Key_Typing(std::uint8_t character) {
    // The None test matters because its low byte is FFh: without it, character 255 would match the
    // first empty entry, Ctrl with 1. Alt words are not tried, as KeyTyping can't express Alt.
    const auto types = [character](std::uint16_t word) { return word != None && (word & 0xFF) == character; };
    // All three words of a row are tried before the next row, so an early Ctrl form beats a later
    // plain one: 0Dh gives Ctrl-M, not Enter. Character 0 gives Ctrl with 2, the first word whose
    // low byte is zero.
    for (const KeyRow& row : kKeys) {
        if (types(row.plain)) return KeyTyping{row.key.usage, false, false};
        if (types(row.shift)) return KeyTyping{row.key.usage, true, false};
        if (types(row.ctrl)) return KeyTyping{row.key.usage, false, true};
    }
    return std::nullopt;
}

bool Types_Text(std::uint16_t usage, KeyModifiers m) {
    // The range test below would not be enough: Ctrl or Alt with Space still stores 3920h, a
    // printable character.
    if (m.ctrl || m.alt) return false;
    std::optional<BiosKey> key = Bios_Key_For(usage, m);
    // Enter, Tab, Esc and Backspace fall below 20h, and cursor keys have character 0, so none of
    // them count as text.
    return key && key->character >= 0x20 && key->character < 0x7F;
}

bool Is_Break(std::uint16_t usage, KeyModifiers m) {
    // Shift and Num Lock don't matter, but Alt rules a break out. Ctrl-C also has a word in
    // Bios_Key_For (2E03h), while Pause and Scroll Lock have none, so a caller that asks both
    // functions gets two answers for Ctrl-C.
    if (!m.ctrl || m.alt) return false;
    return usage == 0x48 || usage == 0x47 || usage == 0x06;  // Pause/Break, Scroll Lock, C
}

bool AltKeypadCode::Key_Down(std::uint16_t usage, KeyModifiers m) {
    if (!m.alt) return false;
    std::optional<std::uint8_t> digit = Keypad_Digit(usage);
    // Any other key pressed during the Alt hold is left to the caller, and the digits typed so far
    // are kept.
    if (!digit) return false;
    // Reducing at each digit gives the same result as reducing the whole number, and keeps value_
    // from overflowing however many digits come: 3, 0, 0 runs 3, 30, 300 and ends as 44.
    value_ = (value_ * 10 + *digit) % 256;
    digits_ = true;
    return true;
}

std::optional<BiosKey> AltKeypadCode::Alt_Up() {
    const bool typed = digits_;
    const int value = value_;
    // Cleared before the test, so every release of Alt starts the next code afresh. A release that
    // isn't reported here would let the old digits run into the next code.
    value_ = 0;
    digits_ = false;
    // Zero after the reduction counts as zero: 2, 5, 6 types nothing.
    if (!typed || value == 0) return std::nullopt;
    // Scan code 0, because the character comes from several keys and not from one.
    return BiosKey{0, std::uint8_t(value)};
}

}  // namespace platform
