// The key strings a terminal says it sends: the keys of its terminfo entry
// (kcuu1, kend, kpp, kdch1 ...) and a built-in table for SyncTERM, whose
// entry Debian does not ship.  The decoder matches them before its own
// reading of a sequence, so that a terminal's own bytes for a key win over
// what the same bytes mean elsewhere (SyncTERM's 7Fh is Del, not
// Backspace; its CSI K is End).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::terminal {

struct KeyString {
    std::string bytes;
    std::uint8_t scan = 0, character = 0;  // the BIOS word the key gives
    friend bool operator==(const KeyString&, const KeyString&) = default;
};
using KeyStrings = std::vector<KeyString>;

// The terminfo capabilities of keys read, with the key of each (its USB
// usage, as the keyboard's table numbers keys; kcbt is Tab with Shift).
struct KeyCapability {
    const char* name;
    std::uint16_t usage;
    bool shift = false;
};
const std::vector<KeyCapability>& Key_Capabilities();

// The keys of a terminfo entry, given as capability name and value; values
// that are empty, a printable character alone, or that start with neither
// ESC nor a control byte are left out.
KeyStrings Key_Strings_From(const std::vector<std::pair<std::string, std::string>>& capabilities);

// SyncTERM's keys as it sends them.
const KeyStrings& Syncterm_Key_Strings();

}  // namespace platform::terminal
