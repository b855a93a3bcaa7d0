#pragma once
// The main menu of apply: the menu screen with the group's logo, the status
// line, the six application kinds on a bar menu, and the loop that runs
// what the user picks for the rest of the program's life.
#include "screen/screen_image.h"

namespace shell {

// Behind the menu: the title line with the program's name and version on
// row 1, shaded side borders in columns 1 and 80 down to row 18, the logo
// on rows 3-15 running on into the bars in columns 18 and 64 on rows
// 16-20, rows 21-25 blank.  Built from menu_screen.screen.
extern const screen::ScreenImage MenuScreen;

}  // namespace shell
