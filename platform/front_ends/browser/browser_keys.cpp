#include "platform/front_ends/browser/browser_keys.h"

#include <optional>

#include "platform/pc/text_codec.h"

namespace platform::browser {

KeyAction BrowserKeyboard::Key_Down(std::string_view code, char32_t character, KeyModifiers m) {
    const PhysicalKey* physical = Physical_Key_By_Code(code);
    if (!physical) return {};
    if (Is_Break(physical->usage, m)) return {KeyAction::Break, {}};
    if (alt_keypad_.Key_Down(physical->usage, m)) return {};
    if (Types_Text(physical->usage, m)) {
        // What the layout types, if code page 437 has it; a dead key or a
        // character the PC lacks types nothing (never the US key's letter).
        if (character == 0) return {};
        const std::optional<std::uint8_t> c = text::Unicode_To_Cp437(character);
        if (!c || *c < 0x20) return {};
        return {KeyAction::Type, {physical->scan, *c}};
    }
    if (const std::optional<BiosKey> bios = Bios_Key_For(physical->usage, m)) return {KeyAction::Type, *bios};
    return {};
}

KeyAction BrowserKeyboard::Key_Up(std::string_view code) {
    if (code != "AltLeft" && code != "AltRight") return {};
    if (const std::optional<BiosKey> composed = alt_keypad_.Alt_Up()) return {KeyAction::Type, *composed};
    return {};
}

}  // namespace platform::browser
