// The physical-key table: what the BIOS stores for a key held with
// Shift, Ctrl, Alt and Num Lock.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/physical_keys.h"

namespace platform {
namespace {

// With no modifier named, every flag is false. The constants below set just the flags they name,
// so a row that needs Num Lock has to ask for it.
constexpr KeyModifiers Plain{};
constexpr KeyModifiers Shift{.shift = true};
constexpr KeyModifiers Ctrl{.ctrl = true};
constexpr KeyModifiers Alt{.alt = true};
constexpr KeyModifiers NumLock{.num_lock = true};
constexpr KeyModifiers ShiftNumLock{.shift = true, .num_lock = true};
constexpr KeyModifiers CtrlAlt{.ctrl = true, .alt = true};

// Renders a BIOS word as int 16h returns it in AX, scan code in the high byte and character in the
// low one: scan 2Dh with 'x' (78h) gives "2D78". A key that stores nothing gives "none", which
// keeps it apart from a stored word whose character is zero, such as "0300".
std::string Word(std::optional<BiosKey> key) {
    if (!key) return "none";
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X", key->scan, key->character);
    return text;
}

// One table covers each rule for choosing the word. Ctrl with a letter keeps the low five bits of
// its ASCII code, so X (58h) gives 18h. Alt and the function keys store a zero character, and
// there the scan half tells the modifiers apart: F1 is 3Bh alone, 54h with Shift, 5Eh with Ctrl
// and 68h with Alt.
TEST(PhysicalKeys, BiosWordsByModifiers) {
    const struct {
        std::string_view code;
        KeyModifiers modifiers;
        std::string word;
    } cases[] = {
        {"KeyX", Plain, "2D78"},
        {"KeyX", Shift, "2D58"},
        {"KeyX", Ctrl, "2D18"},
        {"KeyX", Alt, "2D00"},
        {"KeyE", Alt, "1200"},
        {"KeyD", Alt, "2000"},
        {"KeyQ", Alt, "1000"},
        {"KeyM", Alt, "3200"},
        {"KeyX", CtrlAlt, "2D00"},  // Alt decides over Ctrl
        {"Digit1", Alt, "7800"},
        {"Digit0", Alt, "8100"},
        {"Minus", Alt, "8200"},
        {"Equal", Alt, "8300"},
        {"Digit2", Ctrl, "0300"},
        {"Digit6", Ctrl, "071E"},
        {"Digit3", Ctrl, "none"},
        {"Digit3", Shift, "0423"},
        {"F1", Plain, "3B00"},
        {"F1", Shift, "5400"},
        {"F1", Ctrl, "5E00"},
        {"F1", Alt, "6800"},
        {"F10", Plain, "4400"},
        {"F10", Shift, "5D00"},
        {"F10", Ctrl, "6700"},
        {"F10", Alt, "7100"},
        {"F11", Plain, "8500"},
        {"F11", Shift, "8700"},
        {"F11", Ctrl, "8900"},
        {"F11", Alt, "8B00"},
        {"F12", Plain, "8600"},
        {"F12", Shift, "8800"},
        {"F12", Ctrl, "8A00"},
        {"F12", Alt, "8C00"},
        {"ArrowLeft", Plain, "4B00"},
        {"ArrowLeft", Ctrl, "7300"},
        {"ArrowRight", Ctrl, "7400"},
        {"End", Ctrl, "7500"},
        {"PageDown", Ctrl, "7600"},
        {"Home", Ctrl, "7700"},
        {"PageUp", Ctrl, "8400"},
        {"ArrowUp", Shift, "4800"},
        {"Delete", Plain, "5300"},
        {"Insert", Plain, "5200"},
        {"Tab", Plain, "0F09"},
        {"Tab", Shift, "0F00"},
        {"Enter", Plain, "1C0D"},
        {"Enter", Ctrl, "1C0A"},
        {"Escape", Plain, "011B"},
        {"Backspace", Plain, "0E08"},
        {"Backspace", Ctrl, "0E7F"},
        {"Space", Plain, "3920"},
        {"Space", Alt, "3920"},
        // The keypad: navigation without Num Lock, digits with it, Shift
        // turning either way round; Ctrl as the cursor block.
        {"Numpad7", Plain, "4700"},
        {"Numpad7", NumLock, "4737"},
        {"Numpad7", Shift, "4737"},
        {"Numpad7", ShiftNumLock, "4700"},
        {"Numpad4", Ctrl, "7300"},
        {"Numpad6", Ctrl, "7400"},
        {"Numpad5", Plain, "none"},
        {"Numpad5", NumLock, "4C35"},
        {"Numpad0", NumLock, "5230"},
        {"NumpadDecimal", Plain, "5300"},
        {"NumpadDecimal", NumLock, "532E"},
        {"NumpadEnter", Plain, "1C0D"},
        {"NumpadSubtract", Plain, "4A2D"},
        {"NumpadAdd", Plain, "4E2B"},
        {"NumpadMultiply", Plain, "372A"},
        {"NumpadDivide", Plain, "352F"},
        {"Pause", Plain, "none"},
        {"ShiftLeft", Plain, "none"},
    };
    for (const auto& c : cases) {
        const PhysicalKey* key = Physical_Key_By_Code(c.code);
        // A code that the table lacks and a key that stores nothing under these modifiers both end
        // as "none", so a row expecting "none" does not tell which of the two happened.
        std::optional<BiosKey> bios = key ? Bios_Key_For(key->usage, c.modifiers) : std::nullopt;
        EXPECT_EQ(Word(bios), c.word) << c.code << " shift " << c.modifiers.shift << " ctrl " << c.modifiers.ctrl
                                      << " alt " << c.modifiers.alt << " num " << c.modifiers.num_lock;
    }
}

// Usages are USB HID keyboard numbers, which SDL scancodes share. The scan field is the key's own
// hardware code and not always the high byte of the BIOS word: F12 has scan 58h here, while the
// BIOS stores 8600h for it.
TEST(PhysicalKeys, UsagesAreSdlScancodesAndCodesAreTheBrowsers) {
    const struct {
        std::uint16_t usage;
        std::string_view code;
        std::uint8_t scan;
    } cases[] = {{4, "KeyA", 0x1E},       {29, "KeyZ", 0x2C},    {30, "Digit1", 0x02},
                 {40, "Enter", 0x1C},     {58, "F1", 0x3B},      {69, "F12", 0x58},
                 {80, "ArrowLeft", 0x4B}, {95, "Numpad7", 0x47}, {98, "Numpad0", 0x52}};
    for (const auto& c : cases) {
        const PhysicalKey* key = Physical_Key_By_Usage(c.usage);
        // Stops the test here on a missing entry, since the next lines dereference the pointer.
        ASSERT_NE(key, nullptr) << c.usage;
        EXPECT_EQ(key->code, c.code);
        EXPECT_EQ(key->scan, c.scan) << c.code;
        // Compares addresses, not contents: both lookups must lead to the same table entry.
        EXPECT_EQ(Physical_Key_By_Code(c.code), key);
    }
    EXPECT_EQ(Physical_Key_By_Usage(0xE1), nullptr);  // left Shift stores nothing
    EXPECT_EQ(Physical_Key_By_Code("Lang1"), nullptr);
}

// Enter and Tab store characters in their BIOS words (0Dh and 09h) and still count as keys without
// text. The keypad digit depends on Num Lock, because without it the key is navigation.
TEST(PhysicalKeys, TextComesFromTheHostForPrintableKeysOnly) {
    // The lookup result is dereferenced unchecked, so each code passed in has to be in the table.
    auto types = [](std::string_view code, KeyModifiers m) { return Types_Text(Physical_Key_By_Code(code)->usage, m); };
    EXPECT_TRUE(types("KeyA", Plain));
    EXPECT_TRUE(types("KeyA", Shift));
    EXPECT_TRUE(types("Space", Plain));
    EXPECT_TRUE(types("Slash", Shift));
    EXPECT_TRUE(types("Numpad7", NumLock));
    EXPECT_FALSE(types("Numpad7", Plain));
    EXPECT_FALSE(types("KeyA", Ctrl));
    EXPECT_FALSE(types("KeyA", Alt));
    EXPECT_FALSE(types("Enter", Plain));
    EXPECT_FALSE(types("Tab", Plain));
    EXPECT_FALSE(types("F1", Plain));
}

// The reverse direction, from a character to a key. Where several keys could give the character,
// one choice is fixed: '*' is Shift+8 and not the keypad key, 08h is Ctrl+H and not Backspace, 0Dh
// is Ctrl+M and not Enter, but 1Bh is Escape itself.
TEST(PhysicalKeys, EachCharacterComesFromTheMainBlockKeyThatTypesIt) {
    const struct {
        std::uint8_t character;
        const char* code;
        bool shift, ctrl;
    } cases[] = {
        {'a', "KeyA", false, false},      {'A', "KeyA", true, false},        {'*', "Digit8", true, false},
        {'/', "Slash", false, false},     {'\\', "Backslash", false, false}, {' ', "Space", false, false},
        {0x08, "KeyH", false, true},      {0x0D, "KeyM", false, true},       {0x1B, "Escape", false, false},
        {0x00, "Digit2", false, true},    {0x1C, "Backslash", false, true},  {0x1E, "Digit6", false, true},
        {0x7F, "Backspace", false, true},
    };
    for (const auto& c : cases) {
        // The cast makes the trace print a number. A std::uint8_t would print as a character,
        // unreadable for the control codes.
        SCOPED_TRACE(int(c.character));
        const std::optional<KeyTyping> key = Key_Typing(c.character);
        ASSERT_TRUE(key);
        EXPECT_EQ(Physical_Key_By_Usage(key->usage)->code, c.code);
        EXPECT_EQ(key->shift, c.shift);
        EXPECT_EQ(key->ctrl, c.ctrl);
    }
    EXPECT_FALSE(Key_Typing(0x84));  // a letter of the code page no US key types
}

// Ctrl is required and Alt cancels it, in line with Alt deciding over Ctrl in the BIOS words:
// Ctrl+Alt+C is no break.
TEST(PhysicalKeys, CtrlBreakAndCtrlCAreTheBreak) {
    auto brk = [](std::string_view code, KeyModifiers m) { return Is_Break(Physical_Key_By_Code(code)->usage, m); };
    EXPECT_TRUE(brk("Pause", Ctrl));
    EXPECT_TRUE(brk("ScrollLock", Ctrl));
    EXPECT_TRUE(brk("KeyC", Ctrl));
    EXPECT_FALSE(brk("KeyC", Plain));
    EXPECT_FALSE(brk("KeyC", CtrlAlt));
    EXPECT_FALSE(brk("Pause", Plain));
}

// Digits pressed while Alt is held build a decimal number, and releasing Alt delivers it modulo
// 256: 3, 0, 0 makes 300, which types 300 - 256 = 44. A result of zero types nothing, just as when
// no digit was pressed.
TEST(PhysicalKeys, AltWithKeypadDigitsComposesACode) {
    // HID usages indexed by digit. The keypad's 0 comes after its 9 in that numbering, so kp[0] is
    // the highest value and the digit cannot be found by a plain subtraction from kp[0].
    const std::uint16_t kp[10] = {0x62, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61};
    const struct {
        std::vector<int> digits;
        std::optional<std::uint8_t> typed;
    } cases[] = {
        {{1, 9, 6}, 196}, {{6, 5}, 65},   {{2, 5, 5}, 255},   {{2, 5, 6}, std::nullopt},  // 256 is 0: nothing
        {{3, 0, 0}, 44},  {{0, 0, 7}, 7}, {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so no digits carry over from the one before.
        AltKeypadCode code;
        // A true result means the key was taken as part of the code.
        for (int d : c.digits) EXPECT_TRUE(code.Key_Down(kp[d], Alt));
        std::optional<BiosKey> key = code.Alt_Up();
        // Both sides must agree on whether anything was typed before the value is read. The
        // message gives the number of digits pressed.
        ASSERT_EQ(key.has_value(), c.typed.has_value()) << c.digits.size();
        if (key) {
            EXPECT_EQ(key->character, *c.typed);
            // A composed character has no key of its own, so its scan half is zero.
            EXPECT_EQ(key->scan, 0);
        }
    }
    // Without Alt, or for the digit row, the keys are ordinary keys.
    AltKeypadCode code;
    EXPECT_FALSE(code.Key_Down(kp[1], NumLock));
    EXPECT_FALSE(code.Key_Down(Physical_Key_By_Code("Digit1")->usage, Alt));
    // The two refused keys must leave nothing behind for the release of Alt to deliver.
    EXPECT_FALSE(code.Alt_Up().has_value());
}

}  // namespace
}  // namespace platform
