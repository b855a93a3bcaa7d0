/*
 * Checks how a keydown, given as a code, a layout character and modifiers, becomes a typed key, a
 * break or nothing. A table covers single keydowns. A second test sends one keyboard a run of
 * events, because an Alt+keypad code builds up in its state until Alt is let go, so the order of
 * those calls matters.
 */
#include "platform/front_ends/browser/browser_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::browser {
namespace {

// The values fill KeyModifiers by position, so this order must follow the struct's fields.
KeyModifiers Mods(bool shift, bool ctrl, bool alt, bool num_lock = false) { return {shift, ctrl, alt, num_lock}; }

KeyAction Typed(std::uint8_t scan, std::uint8_t character) { return {KeyAction::Type, {scan, character}}; }

struct KeyCase {
    const char* what;
    const char* code;
    char32_t character;
    KeyModifiers modifiers;
    KeyAction expected;
};

TEST(BrowserKeys, KeydownsAsThePcKeyboardTypesThem) {
    // Key_Down tries the break first, then Alt+keypad, text and the other BIOS keys. So Ctrl-C is
    // a break although it arrives with 'c', and the euro sign ends in the text step with nothing
    // typed.
    const KeyCase cases[] = {
        {"a letter", "KeyA", U'a', Mods(false, false, false), Typed(0x1E, 'a')},
        {"a capital", "KeyA", U'A', Mods(true, false, false), Typed(0x1E, 'A')},
        // The layout decides the character, the key its scan code: KeyQ on
        // a French keyboard types 'a'; Shift-Digit2 on a German one types '"'.
        {"another layout's letter", "KeyQ", U'a', Mods(false, false, false), Typed(0x10, 'a')},
        {"another layout's shifted digit", "Digit2", U'"', Mods(true, false, false), Typed(0x03, '"')},
        {"a letter of code page 437", "Semicolon", U'\u00e9', Mods(false, false, false), Typed(0x27, 0x82)},
        {"a character the PC lacks", "KeyE", U'\u20ac', Mods(false, false, false), KeyAction{}},
        {"a dead key", "Quote", 0, Mods(false, false, false), KeyAction{}},
        {"space", "Space", U' ', Mods(false, false, false), Typed(0x39, ' ')},
        {"Enter", "Enter", 0, Mods(false, false, false), Typed(0x1C, 0x0D)},
        {"Esc", "Escape", 0, Mods(false, false, false), Typed(0x01, 0x1B)},
        {"Backspace", "Backspace", 0, Mods(false, false, false), Typed(0x0E, 0x08)},
        {"Tab", "Tab", 0, Mods(false, false, false), Typed(0x0F, 0x09)},
        {"Shift-Tab", "Tab", 0, Mods(true, false, false), Typed(0x0F, 0x00)},
        {"F10", "F10", 0, Mods(false, false, false), Typed(0x44, 0)},
        {"Shift-F1", "F1", 0, Mods(true, false, false), Typed(0x54, 0)},
        {"Alt-F12", "F12", 0, Mods(false, false, true), Typed(0x8C, 0)},
        {"Alt-X, whatever the layout types for it", "KeyX", U'\u2248', Mods(false, false, true), Typed(0x2D, 0)},
        {"Ctrl-A", "KeyA", U'a', Mods(false, true, false), Typed(0x1E, 0x01)},
        {"Ctrl-Left", "ArrowLeft", 0, Mods(false, true, false), Typed(0x73, 0)},
        {"Ctrl-Right", "ArrowRight", 0, Mods(false, true, false), Typed(0x74, 0)},
        {"Up", "ArrowUp", 0, Mods(false, false, false), Typed(0x48, 0)},
        {"keypad 7 with Num Lock", "Numpad7", U'7', Mods(false, false, false, true), Typed(0x47, '7')},
        {"keypad 7 without Num Lock is Home", "Numpad7", 0, Mods(false, false, false, false), Typed(0x47, 0)},
        {"Ctrl-C is the break", "KeyC", U'c', Mods(false, true, false), KeyAction{KeyAction::Break, {}}},
        {"Ctrl-Pause is the break", "Pause", 0, Mods(false, true, false), KeyAction{KeyAction::Break, {}}},
        {"a modifier alone", "ShiftLeft", 0, Mods(true, false, false), KeyAction{}},
        {"a key the PC lacks", "MetaLeft", 0, Mods(false, false, false), KeyAction{}},
        {"an unknown code", "", 0, Mods(false, false, false), KeyAction{}},
    };
    for (const KeyCase& c : cases) {
        // A new keyboard for each case, so that no keypad digits held from one can reach the next.
        BrowserKeyboard keyboard;
        EXPECT_EQ(keyboard.Key_Down(c.code, c.character, c.modifiers), c.expected) << c.what;
    }
}

TEST(BrowserKeys, AltWithKeypadDigitsTypesTheCodeWhenAltIsLetGo) {
    BrowserKeyboard keyboard;
    const KeyModifiers alt = Mods(false, false, true, true);
    // The digits add up in decimal: 1, then 19, then 196. Each keydown is taken by the keypad code
    // and so types nothing itself.
    for (const char* digit : {"Numpad1", "Numpad9", "Numpad6"})
        EXPECT_EQ(keyboard.Key_Down(digit, 0, alt), KeyAction{});
    // Key_Up returns on a code other than the two Alt keys before it touches the digits, so 196 is
    // still pending here.
    EXPECT_EQ(keyboard.Key_Up("ShiftLeft"), KeyAction{});
    EXPECT_EQ(keyboard.Key_Up("AltLeft"), Typed(0, 196));
    // Alt let go again with no digits types nothing.
    EXPECT_EQ(keyboard.Key_Up("AltRight"), KeyAction{});
    // Alt with a digit-row key is the BIOS's Alt-1, not a code.
    EXPECT_EQ(keyboard.Key_Down("Digit1", U'1', alt), Typed(0x78, 0));
    // The keypad code did not take Digit1, so there is nothing to compose.
    EXPECT_EQ(keyboard.Key_Up("AltLeft"), KeyAction{});
}

}  // namespace
}  // namespace platform::browser
