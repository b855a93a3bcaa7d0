/*
 * Builds the lists that pair a terminal's byte strings with BIOS words. Key_Strings_From filters
 * name and value pairs and joins them by name with the table in Key_Capabilities;
 * Syncterm_Key_Strings is a fixed list. Both get their words from Pc_Key through String_Of, so a
 * matched string gives the same word as the key decoded any other way through Pc_Key.
 */
#include "platform/front_ends/terminal/key_strings.h"

#include "platform/front_ends/terminal/key_mapping.h"
#include "platform/pc/physical_keys.h"

namespace platform::terminal {

namespace {

constexpr std::uint16_t F(int n) { return usage::Function_Key(n); }

// Pc_Key gives an event of kind Key, so scan and character are all that has to be kept.
KeyString String_Of(std::string bytes, std::uint16_t key, bool shift = false) {
    const InputEvent word = Pc_Key(key, shift ? kShift : Mods{});
    return {std::move(bytes), word.scan, word.character};
}

}  // namespace

const std::vector<KeyCapability>& Key_Capabilities() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<KeyCapability> table = {
        {"kcuu1", usage::Up},
        {"kcud1", usage::Down},
        {"kcub1", usage::Left},
        {"kcuf1", usage::Right},
        {"khome", usage::Home},
        {"kend", usage::End},
        {"kpp", usage::PageUp},
        {"knp", usage::PageDown},
        {"kich1", usage::Insert},
        {"kdch1", usage::Delete},
        {"kbs", usage::Backspace},
        {"kcbt", usage::Tab, true},
        {"kf1", F(1)},
        {"kf2", F(2)},
        {"kf3", F(3)},
        {"kf4", F(4)},
        {"kf5", F(5)},
        {"kf6", F(6)},
        {"kf7", F(7)},
        {"kf8", F(8)},
        {"kf9", F(9)},
        {"kf10", F(10)},
        {"kf11", F(11)},
        {"kf12", F(12)},
    };
    return table;
}

KeyStrings Key_Strings_From(const std::vector<std::pair<std::string, std::string>>& capabilities) {
    KeyStrings keys;
    for (const auto& [name, value] : capabilities) {
        if (value.empty()) continue;
        // Read as unsigned so that bytes from 80h up count as 20h or more and are left out; as a
        // negative char they would pass for control bytes.
        unsigned char first = static_cast<unsigned char>(value[0]);
        if (value.size() == 1 && first >= 0x20 && first != 0x7F) continue;
        if (first >= 0x20 && first != 0x7F) continue;
        // Names not in the table add nothing. A name given twice adds two entries, in the order
        // given.
        for (const KeyCapability& k : Key_Capabilities())
            if (name == k.name) keys.push_back(String_Of(value, k.usage, k.shift));
    }
    return keys;
}

const KeyStrings& Syncterm_Key_Strings() {
    static const KeyStrings table = {
        String_Of("\x1b[K", usage::End),    String_Of("\x1b[V", usage::PageUp), String_Of("\x1b[U", usage::PageDown),
        String_Of("\x1b[@", usage::Insert), String_Of("\x7f", usage::Delete),   String_Of("\x08", usage::Backspace),
        String_Of("\x1b[H", usage::Home),
    };
    return table;
}

}  // namespace platform::terminal
