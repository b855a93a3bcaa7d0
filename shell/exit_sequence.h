#pragma once
// The end of apply: the screen fades out, the standard glyphs go back, the
// credits fade in and the program ends, exit status 0.  Menu item 4 starts
// it, and Alt-X wherever a key is read while Exit_Key_Hook is installed.
#include <cstdint>

#include "screen/keyboard.h"
#include "screen/screen_image.h"

namespace shell {

// The credits left on the screen when the program has ended: rows 1-13 on
// black (a dotted edge in column 10, emblems top left and at the right, the
// banner, the product's name and version, the credits, the board to upload
// to), rows 14-25 blank.  Built from closing_screen.screen.
extern const screen::ScreenImage ClosingScreen;

// Milliseconds per step of the fade-out and of the fade-in.
constexpr std::uint16_t ExitFadeStepDelay = 5;
// Where the cursor waits after the credits, for the shell's prompt.
constexpr std::uint8_t ClosingCursorColumn = 1;
constexpr std::uint8_t ClosingCursorRow = 15;
// The key code of Alt-X (128 + its scan code 2Dh).
constexpr screen::KeyCode AltX = 173;

// Fade-out, console clear, the system glyphs, the closing screen drawn
// while the palette is black, the cursor under it, fade-in (cut short by a
// waiting key, which stays waiting), the cursor shown, exit status 0.
// Ends the program from wherever it is called.
[[noreturn]] void Exit_Sequence();

// The key hook of the menu and of the forms that keep it: Alt-X runs
// Exit_Sequence; every other code passes unchanged.
void Exit_Key_Hook(screen::KeyCode& code);

}  // namespace shell
