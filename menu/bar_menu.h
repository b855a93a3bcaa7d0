#pragma once
// The bar menu engine: up to 30 one-line items in a grid of rows and
// columns, one of them under a highlighted bar that the user moves with the
// cursor keys or the mouse, or sends straight to an item with a hot key,
// until an item is chosen or the menu is left.  The caller describes the
// whole menu in one BarMenu record; Run_Bar_Menu works on a private copy of
// it, so the labels, widening and fitting it applies never reach the
// caller's record and the same record gives the same menu every time.
// The engine keeps nothing between calls and needs no start-up.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/run_time/byte_string.h"
#include "screen/keyboard.h"

namespace menu {

using platform::ByteString;
using screen::KeyCode;

constexpr std::int16_t MaxItems = 30;
// Longest heading or item text a record holds; longer texts are cut to it.
constexpr std::size_t MenuTextLength = 40;

// The menu's own key hook: called after every key read with the key (which
// it may replace; 0 ends the menu), the number of the item under the bar,
// and a code it may set, returned as the ExitCode when it ends the menu.
// A plain procedure, like the keyboard's KeyHook.
using MenuKeyProcedure = void (*)(KeyCode& key, std::int16_t current, std::int16_t& code);

// The menu's own do-nothing hook, the one Set_Menu_Defaults installs.
void Ignore_Menu_Key(KeyCode& key, std::int16_t current, std::int16_t& code);

// The item texts, numbered 1..30 as the menu counts them.
class MenuItems {
public:
    // Item Number, 1..30.  A number outside that range is a programming
    // error; it reaches a spare text that no menu shows.
    ByteString& operator[](std::int16_t number) {
        return number >= 1 && number <= MaxItems ? texts_[std::size_t(number - 1)] : spare_;
    }
    const ByteString& operator[](std::int16_t number) const {
        return number >= 1 && number <= MaxItems ? texts_[std::size_t(number - 1)] : spare_;
    }

private:
    std::array<ByteString, MaxItems> texts_{};
    ByteString spare_;
};

namespace LabelStyles {
constexpr std::uint8_t None = 0;      // no labels
constexpr std::uint8_t Numbers = 1;   // "1 ", "2 ", ... and digit keys
constexpr std::uint8_t Letters = 2;   // "A ", "B ", ... and letter keys
constexpr std::uint8_t FKeys = 3;     // "F1 ", ... F-keys and digit keys
constexpr std::uint8_t Capitals = 4;  // no labels; an item's first capital is its hot key
}  // namespace LabelStyles

// Frame styles: 0 none; 1..4 a frame of that Draw_Frame kind; 5 a
// half-block line on top and a rule under the headings; 6..9 a frame of
// kind 1..4 with a shadow.
struct BarMenu {
    ByteString Title;     // first heading line, centred; empty: none
    ByteString Subtitle;  // second heading line, centred; empty: none
    MenuItems Items;      // Items[1]..Items[ItemCount]
    std::int16_t ItemCount = 0;
    std::uint8_t Columns = 1;     // items per row, left to right, then the next row
    std::uint8_t LabelStyle = 1;  // LabelStyles
    std::uint8_t Left = 0;        // left column of the menu area; 0: centred
    std::uint8_t Top = 0;         // top row of the menu area; 0: centred
    std::uint8_t FrameStyle = 5;
    std::uint8_t HighlightFg = 15;  // the bar's text, the headings, the hot letters
    std::uint8_t HighlightBg = 4;   // the bar's background
    std::uint8_t NormalFg = 7;      // item text
    std::uint8_t NormalBg = 1;      // background of the whole menu area
    std::uint8_t FrameFg = 12;      // the frame and the bar's marker
    std::uint8_t SideMargin = 5;    // blank columns at each side of the items
    // True: Esc and the right mouse button end the menu; false: they move
    // the bar to the last item.
    bool EscapeEndsMenu = true;
    MenuKeyProcedure MenuKeyHook = Ignore_Menu_Key;
};

// Stores the defaults: no headings, item 1 emptied (the other items are
// left as they are), no items in use, one column, number labels, centred,
// frame style 5, margin 5, Esc ends the menu, the do-nothing hook; colours
// white on red for the bar, light grey on blue for the items and light red
// for the frame on a colour display, white, black and white otherwise.
void Set_Menu_Defaults(BarMenu& menu);

// Shows Menu and runs it until an item is chosen or the menu is left.
// Choice on entry is the item under the bar first (1..ItemCount); on return
// the item the bar stands on.  ExitCode: 0 an item was chosen; 1 Esc or the
// right button ended the menu (only with EscapeEndsMenu); otherwise the
// code the menu's key hook set when it replaced the key by 0.  InWindow:
// the menu area is opened as a window and what it covered is put back when
// the menu ends; otherwise the menu stays on the screen.  Leaves the
// keyboard's MouseColumnThreshold at 2 and the cursor's shape as it found
// it.
void Run_Bar_Menu(const BarMenu& menu, bool in_window, std::int16_t& choice, std::int16_t& exit_code);

}  // namespace menu
