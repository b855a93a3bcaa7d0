#include "platform/front_ends/terminal/key_strings.h"

namespace platform::terminal {

const std::vector<KeyCapability>& Key_Capabilities() {
    static const std::vector<KeyCapability> table = {
        {"kcuu1", 0x48, 0}, {"kcud1", 0x50, 0}, {"kcub1", 0x4B, 0}, {"kcuf1", 0x4D, 0},
        {"khome", 0x47, 0}, {"kend", 0x4F, 0},  {"kpp", 0x49, 0},   {"knp", 0x51, 0},
        {"kich1", 0x52, 0}, {"kdch1", 0x53, 0}, {"kbs", 0x0E, 0x08}, {"kcbt", 0x0F, 0},
        {"kf1", 0x3B, 0},   {"kf2", 0x3C, 0},   {"kf3", 0x3D, 0},   {"kf4", 0x3E, 0},
        {"kf5", 0x3F, 0},   {"kf6", 0x40, 0},   {"kf7", 0x41, 0},   {"kf8", 0x42, 0},
        {"kf9", 0x43, 0},   {"kf10", 0x44, 0},  {"kf11", 0x85, 0},  {"kf12", 0x86, 0},
    };
    return table;
}

KeyStrings Key_Strings_From(const std::vector<std::pair<std::string, std::string>>& capabilities) {
    KeyStrings keys;
    for (const auto& [name, value] : capabilities) {
        if (value.empty()) continue;
        unsigned char first = static_cast<unsigned char>(value[0]);
        if (value.size() == 1 && first >= 0x20 && first != 0x7F) continue;
        if (first >= 0x20 && first != 0x7F) continue;
        for (const KeyCapability& k : Key_Capabilities())
            if (name == k.name) keys.push_back({value, k.scan, k.character});
    }
    return keys;
}

const KeyStrings& Syncterm_Key_Strings() {
    static const KeyStrings table = {
        {"\x1b[K", 0x4F, 0},  // End
        {"\x1b[V", 0x49, 0},  // PgUp
        {"\x1b[U", 0x51, 0},  // PgDn
        {"\x1b[@", 0x52, 0},  // Ins
        {"\x7f", 0x53, 0},    // Del
        {"\x08", 0x0E, 0x08}, // Backspace
        {"\x1b[H", 0x47, 0},  // Home
    };
    return table;
}

}  // namespace platform::terminal
