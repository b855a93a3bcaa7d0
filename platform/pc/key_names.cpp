#include "platform/pc/key_names.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {

namespace {
// Scan codes of the US keyboard for the unshifted and shifted characters.
struct CharacterKey {
    char plain, shifted;
    std::uint8_t scan;
};
constexpr std::array<CharacterKey, 47> kCharacterKeys = {{
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
}};

struct NamedKey {
    std::string_view name;
    BiosKey key;
};
constexpr std::array<NamedKey, 30> kNamedKeys = {{
    {"Esc", {0x01, 0x1B}},       {"Backspace", {0x0E, 0x08}}, {"Tab", {0x0F, 0x09}},
    {"Shift-Tab", {0x0F, 0x00}}, {"Enter", {0x1C, 0x0D}},     {"Space", {0x39, 0x20}},
    {"Home", {0x47, 0}},         {"Up", {0x48, 0}},           {"PgUp", {0x49, 0}},
    {"Left", {0x4B, 0}},         {"Right", {0x4D, 0}},        {"End", {0x4F, 0}},
    {"Down", {0x50, 0}},         {"PgDn", {0x51, 0}},         {"Ins", {0x52, 0}},
    {"Del", {0x53, 0}},          {"Ctrl-Left", {0x73, 0}},    {"Ctrl-Right", {0x74, 0}},
    {"Ctrl-End", {0x75, 0}},     {"Ctrl-PgDn", {0x76, 0}},    {"Ctrl-Home", {0x77, 0}},
    {"Ctrl-PgUp", {0x84, 0}},    {"Alt--", {0x82, 0}},        {"Alt-=", {0x83, 0}},
    {"Ctrl-Enter", {0x1C, 0x0A}}, {"Shift-Enter", {0x1C, 0x0D}}, {"Ctrl-Backspace", {0x0E, 0x7F}},
    {"Ctrl-Break", {0x00, 0x00}}, {"Delete", {0x53, 0}}, {"Insert", {0x52, 0}},
}};

std::optional<int> Function_Key_Number(std::string_view rest) {
    if (rest.size() < 2 || rest[0] != 'F') return std::nullopt;
    int n = 0;
    for (char c : rest.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 12) return std::nullopt;
    return n;
}

// Modifier 0 none, 1 Shift, 2 Ctrl, 3 Alt.
std::optional<BiosKey> Function_Key(int n, int modifier) {
    static constexpr std::uint8_t kF1to10[4] = {0x3B, 0x54, 0x5E, 0x68};
    static constexpr std::uint8_t kF11[4] = {0x85, 0x87, 0x89, 0x8B};
    if (n <= 10) return BiosKey{std::uint8_t(kF1to10[modifier] + n - 1), 0};
    return BiosKey{std::uint8_t(kF11[modifier] + (n - 11)), 0};
}
}  // namespace

BiosKey Key_For_Character(std::uint8_t character) {
    if (character >= 1 && character <= 26) {
        // Ctrl-letters.
        BiosKey letter = Key_For_Character(std::uint8_t('a' + character - 1));
        return {letter.scan, character};
    }
    if (character == 0x0D) return {0x1C, 0x0D};
    if (character == 0x1B) return {0x01, 0x1B};
    if (character == ' ') return {0x39, ' '};
    for (const auto& k : kCharacterKeys)
        if (k.plain == char(character) || k.shifted == char(character)) return {k.scan, character};
    return {0, character};
}

std::optional<BiosKey> Key_By_Name(std::string_view name) {
    if (name.size() == 1) return Key_For_Character(std::uint8_t(name[0]));
    for (const auto& k : kNamedKeys)
        if (k.name == name) return k.key;
    int modifier = 0;
    std::string_view rest = name;
    if (rest.starts_with("Shift-")) { modifier = 1; rest.remove_prefix(6); }
    else if (rest.starts_with("Ctrl-")) { modifier = 2; rest.remove_prefix(5); }
    else if (rest.starts_with("Alt-")) { modifier = 3; rest.remove_prefix(4); }
    if (auto n = Function_Key_Number(rest)) return Function_Key(*n, modifier);
    if (rest.size() == 1) {
        char c = rest[0];
        if (modifier == 3) {
            if (c >= '1' && c <= '9') return BiosKey{std::uint8_t(0x78 + (c - '1')), 0};
            if (c == '0') return BiosKey{0x81, 0};
            BiosKey key = Key_For_Character(std::uint8_t(std::tolower(static_cast<unsigned char>(c))));
            if (std::isalpha(static_cast<unsigned char>(c))) return BiosKey{key.scan, 0};
        }
        if (modifier == 2 && std::isalpha(static_cast<unsigned char>(c))) {
            BiosKey key = Key_For_Character(std::uint8_t(std::tolower(static_cast<unsigned char>(c))));
            return BiosKey{key.scan, std::uint8_t(std::tolower(static_cast<unsigned char>(c)) - 'a' + 1)};
        }
        if (modifier == 1) return Key_For_Character(std::uint8_t(std::toupper(static_cast<unsigned char>(c))));
    }
    return std::nullopt;
}

}  // namespace platform
