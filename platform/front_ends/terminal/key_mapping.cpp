/*
 * Turns keys and typed characters into BIOS words by looking them up in the PC keyboard's table.
 * Character_Key sends the codes that have a key of their own to Pc_Key, traces other characters
 * below 7Fh back to the key that types them, and looks that key up again with the modifiers.
 * Characters from A0h up go through code page 437 instead. Nothing is kept between calls.
 */
#include "platform/front_ends/terminal/key_mapping.h"

#include "platform/pc/physical_keys.h"
#include "platform/pc/text_codec.h"

namespace platform::terminal {

namespace {

InputEvent Word(BiosKey key) { return InputEvent::Key(key.scan, key.character); }

std::optional<BiosKey> Bios_Key(std::uint16_t usage, Mods m) {
    return Bios_Key_For(usage, KeyModifiers{m.shift, m.ctrl, m.alt, false});
}

std::uint8_t Scan_Of(std::uint16_t usage) { return Physical_Key_By_Usage(usage)->scan; }

bool Is_Letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

InputEvent Pc_Key(std::uint16_t usage, Mods m) {
    if (usage == kCentreKey) {
        // The centre key has no Alt form, and no character without Num Lock.
        return InputEvent::Key(m.ctrl && !m.alt ? Bios_Key(usage, kCtrl)->scan : Scan_Of(usage), 0);
    }
    // The lookup must find a word for this key and these modifiers, as Pc_Key has no way to report
    // that there is none.
    return Word(*Bios_Key(usage, m));
}

std::optional<InputEvent> Character_Key(char32_t c, Mods m) {
    // These codes are taken before the general lookup, so 08h, 09h, 0Dh and 1Bh give the named
    // keys rather than Ctrl-H, Ctrl-I, Ctrl-M and Ctrl-[.
    switch (c) {
        case 0x08:
        case 0x7F:
            return Pc_Key(usage::Backspace, m);
        case 0x09:
            return Pc_Key(usage::Tab, m);
        case 0x0A:
        case 0x0D:
            return Pc_Key(usage::Enter, m);
        case 0x1B:
            return Pc_Key(usage::Escape, m);
        default:
            break;
    }
    if (c < 0x7F) {
        const auto ch = static_cast<std::uint8_t>(c);
        const KeyTyping key = *Key_Typing(ch);
        if (key.ctrl) {
            // A control character: the Ctrl form of its key; Alt held as well
            // takes a Ctrl-letter's character away.
            if (c == 0x03 && !m.alt) return InputEvent::Break();
            // Alt is passed on for 01h..1Ah only: 18h with Alt is looked up with Ctrl and Alt, 1Ch
            // with Alt as Ctrl alone.
            return Word(*Bios_Key(key.usage, Mods{false, m.alt && c >= 0x01 && c <= 0x1A, true}));
        }
        // Tested before Ctrl, so that Alt wins when both are held.
        if (m.alt) return Word(*Bios_Key(key.usage, kAlt));
        if (m.ctrl) {
            // Setting bit 20h folds the case: 43h and 63h both match.
            if ((ch | 0x20) == 'c') return InputEvent::Break();
            if (const std::optional<BiosKey> ctrl = Bios_Key(key.usage, kCtrl)) return Word(*ctrl);
            // No Ctrl form: the plain character.
        }
        // Shift alters letters alone: 'a' (61h) with Shift becomes 41h, while '1' with Shift stays
        // '1'.
        const bool capital = Is_Letter(c) && (key.shift || m.shift);
        return InputEvent::Key(Scan_Of(key.usage), capital ? static_cast<std::uint8_t>(ch & ~0x20) : ch);
    }
    if (c >= 0x80 && c < 0xA0) return std::nullopt;
    // No key is looked up here: the scan code is 0 and the modifiers are ignored.
    if (auto code = text::Unicode_To_Cp437(c)) return InputEvent::Key(0, *code);
    return InputEvent::Bell(c);
}

InputEvent Keypad_Key(char c) {
    if (c >= '0' && c <= '9')
        return Word(*Bios_Key_For(usage::Numpad_Digit(c - '0'), KeyModifiers{false, false, false, true}));
    switch (c) {
        case '*':
            return Pc_Key(usage::NumpadMultiply, {});
        case '-':
            return Pc_Key(usage::NumpadSubtract, {});
        case '+':
            return Pc_Key(usage::NumpadAdd, {});
        case '/':
            return Pc_Key(usage::NumpadDivide, {});
        case '=':
            return Pc_Key(usage::Equal, {});
        default:  // . and , : the decimal key with what it types
            return InputEvent::Key(Scan_Of(usage::NumpadDecimal), static_cast<std::uint8_t>(c));
    }
}

}  // namespace platform::terminal
