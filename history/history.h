#pragma once
// history: the revision history of apply on one screen.  The screen that
// was there fades out, the history screen is put up while everything is
// black, it fades in, and the program ends with the screen left on display
// and the cursor on the bottom row for the prompt that follows.
#include <array>
#include <cstdint>

namespace history {

// 80x25 (character, attribute) cells, every attribute 0Fh: the title on
// row 1, the table of releases on rows 3-21 and the key to its kind marks
// on row 23.  Built from history_screen.screen.
extern const std::array<std::uint8_t, 4000> HistoryScreen;

// Milliseconds between the steps of both fades.
constexpr std::uint16_t FadeStepDelay = 5;
// The normal underline cursor for BIOS video function 01h: start line 5,
// end line 6.
constexpr std::uint16_t NormalCursorShape = 0x0506;

// The whole program; it returns when the program is done (exit status 0).
void History_Main();

}  // namespace history
