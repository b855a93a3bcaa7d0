#pragma once
// The intro of apply: the adapter check with its fatal screen, and the
// two-line start-up animation that ends by loading the program's own glyph
// set.  The cursor is hidden while it runs.
#include "screen/screen_image.h"

namespace shell {

// Shown when the adapter is neither an EGA nor a VGA: a frame with the
// warning emblem and the heading on rows 1-5, the message written on row 4
// from column 16, rows 6-25 blank.  Built from fatal_screen.screen.
extern const screen::ScreenImage FatalScreen;

// Cursor shapes for BIOS video function 01h: start line in the high byte,
// end line in the low byte; bit 5 of the start line hides the cursor.
constexpr std::uint16_t HiddenCursorShape = 0x2607;
constexpr std::uint16_t ShownCursorShape = 0x0506;

// Milliseconds each line of the animation stays before the next step.
constexpr unsigned IntroStepDelay = 750;

void Hide_Cursor();
void Show_Cursor();

// Without an EGA or VGA: the fatal screen and the end of the program, exit
// status 0.  Otherwise the animation on rows 7 and 9, then the switch to the
// custom glyphs; the text stays on the screen.
void Run_Intro();

}  // namespace shell
