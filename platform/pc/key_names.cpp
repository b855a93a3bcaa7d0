#include "platform/pc/key_names.h"

#include <array>
#include <cctype>

namespace platform {

namespace {

// The names of the keys that type no character of their own.
struct NamedKey {
    std::string_view name;
    std::uint16_t usage;
};
constexpr std::array<NamedKey, 17> kNamedKeys = {{
    {"Esc", usage::Escape},
    {"Backspace", usage::Backspace},
    {"Tab", usage::Tab},
    {"Enter", usage::Enter},
    {"Space", usage::Space},
    {"Home", usage::Home},
    {"Up", usage::Up},
    {"PgUp", usage::PageUp},
    {"Left", usage::Left},
    {"Right", usage::Right},
    {"End", usage::End},
    {"Down", usage::Down},
    {"PgDn", usage::PageDown},
    {"Ins", usage::Insert},
    {"Del", usage::Delete},
    {"Insert", usage::Insert},
    {"Delete", usage::Delete},
}};

std::optional<std::uint16_t> Named_Usage(std::string_view name) {
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return k.usage;
    if (name.size() < 2 || name[0] != 'F') return std::nullopt;
    int n = 0;
    for (char c : name.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 12) return std::nullopt;
    return usage::Function_Key(n);
}

bool Is_Letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

BiosKey Key_For_Character(std::uint8_t character) {
    // The Ctrl-letters, Esc and the printable characters; other codes come
    // from no key of their own.
    const bool typed =
        (character >= 1 && character <= 26) || character == 0x1B || (character >= 0x20 && character < 0x7F);
    if (const std::optional<KeyTyping> key = typed ? Key_Typing(character) : std::nullopt)
        if (const PhysicalKey* physical = Physical_Key_By_Usage(key->usage)) return {physical->scan, character};
    return {0, character};
}

std::optional<BiosKey> Key_By_Name(std::string_view name) {
    if (name.size() == 1) return Key_For_Character(std::uint8_t(name[0]));
    if (name == "Ctrl-Break") return BiosKey{0x00, 0x00};
    KeyModifiers m;
    std::string_view rest = name;
    if (rest.starts_with("Shift-")) {
        m.shift = true;
        rest.remove_prefix(6);
    } else if (rest.starts_with("Ctrl-")) {
        m.ctrl = true;
        rest.remove_prefix(5);
    } else if (rest.starts_with("Alt-")) {
        m.alt = true;
        rest.remove_prefix(4);
    }
    if (const std::optional<std::uint16_t> key = Named_Usage(rest)) return Bios_Key_For(*key, m);
    if (rest.size() != 1) return std::nullopt;
    const char c = rest[0];
    // A character with a modifier: the letter's key with Ctrl or Alt, any
    // key of the top row and - = with Alt, and Shift the capital letter.
    if (m.shift) return Key_For_Character(std::uint8_t(std::toupper(static_cast<unsigned char>(c))));
    if (!Is_Letter(c) && !(m.alt && (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '=')))
        return std::nullopt;
    const std::optional<KeyTyping> key = Key_Typing(std::uint8_t(std::tolower(static_cast<unsigned char>(c))));
    if (!key) return std::nullopt;
    return Bios_Key_For(key->usage, m);
}

}  // namespace platform
