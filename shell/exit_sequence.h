#pragma once
// The end of apply: the screen fades out, the standard glyphs go back, the
// credits fade in and the program ends, exit status 0.  Menu item 4 starts
// it, and Alt-X wherever a key is read while Exit_Key_Hook is installed.
#include "screen/screen_image.h"

namespace shell {

// The credits left on the screen when the program has ended: rows 1-13 on
// black (a dotted edge in column 10, emblems top left and at the right, the
// banner, the product's name and version, the credits, the board to upload
// to), rows 14-25 blank.  Built from closing_screen.screen.
extern const screen::ScreenImage ClosingScreen;

}  // namespace shell
