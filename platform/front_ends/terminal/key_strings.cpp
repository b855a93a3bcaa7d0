#include "platform/front_ends/terminal/key_strings.h"

#include "platform/front_ends/terminal/key_mapping.h"
#include "platform/pc/physical_keys.h"

namespace platform::terminal {

namespace {

KeyString String_Of(std::string bytes, std::uint16_t key, Mods m = {}) {
    const InputEvent word = Pc_Key(key, m);
    return {std::move(bytes), word.scan, word.character};
}

}  // namespace

const std::vector<KeyCapability>& Key_Capabilities() {
    static const std::vector<KeyCapability> table = [] {
        const struct {
            const char* name;
            std::uint16_t key;
            Mods m{};
        } keys[] = {
            {"kcuu1", usage::Up},         {"kcud1", usage::Down},     {"kcub1", usage::Left},
            {"kcuf1", usage::Right},      {"khome", usage::Home},     {"kend", usage::End},
            {"kpp", usage::PageUp},       {"knp", usage::PageDown},   {"kich1", usage::Insert},
            {"kdch1", usage::Delete},     {"kbs", usage::Backspace},  {"kcbt", usage::Tab, kShift},
            {"kf1", usage::Function_Key(1)},   {"kf2", usage::Function_Key(2)},
            {"kf3", usage::Function_Key(3)},   {"kf4", usage::Function_Key(4)},
            {"kf5", usage::Function_Key(5)},   {"kf6", usage::Function_Key(6)},
            {"kf7", usage::Function_Key(7)},   {"kf8", usage::Function_Key(8)},
            {"kf9", usage::Function_Key(9)},   {"kf10", usage::Function_Key(10)},
            {"kf11", usage::Function_Key(11)}, {"kf12", usage::Function_Key(12)},
        };
        std::vector<KeyCapability> out;
        for (const auto& k : keys) {
            const InputEvent word = Pc_Key(k.key, k.m);
            out.push_back({k.name, word.scan, word.character});
        }
        return out;
    }();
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
        String_Of("\x1b[K", usage::End),      String_Of("\x1b[V", usage::PageUp),
        String_Of("\x1b[U", usage::PageDown), String_Of("\x1b[@", usage::Insert),
        String_Of("\x7f", usage::Delete),     String_Of("\x08", usage::Backspace),
        String_Of("\x1b[H", usage::Home),
    };
    return table;
}

}  // namespace platform::terminal
