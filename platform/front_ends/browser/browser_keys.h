#pragma once
// The page's keyboard events as the PC keyboard would have typed them.  A
// keydown names the physical key (KeyboardEvent.code) and the character
// the user's layout gives it (KeyboardEvent.key); the key goes through the
// platform's physical-key table, and the character is taken from the
// layout for the keys that type text.
#include <cstdint>
#include <string_view>

#include "platform/pc/key_names.h"
#include "platform/pc/physical_keys.h"

namespace platform::browser {

struct KeyAction {
    enum Kind { Nothing, Type, Break } kind = Nothing;
    BiosKey key;  // for Type
    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

class BrowserKeyboard {
public:
    // Character: the code point the key types on the user's layout, 0 when
    // it types none (a dead key, a function key).
    KeyAction Key_Down(std::string_view code, char32_t character, KeyModifiers modifiers);
    // Letting Alt go ends an Alt+keypad code.
    KeyAction Key_Up(std::string_view code);

private:
    AltKeypadCode alt_keypad_;
};

}  // namespace platform::browser
