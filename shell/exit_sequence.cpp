#include "shell/exit_sequence.h"

#include "platform/run_time/console.h"
#include "platform/run_time/door.h"
#include "platform/run_time/program.h"
#include "screen/video.h"
#include "shell/intro.h"
#include "vga/char_set.h"
#include "vga/palette.h"

namespace shell {

void Exit_Sequence() {
    // Once the program is on its way out, Ctrl-Break no longer cuts in: it
    // would end the program at the console clear below, with the palette
    // faded to black and the screen left dark.  The sequence runs to its
    // end, exit status 0.
    platform::Set_Break_Checking(false);
    // Nor does a door's time running out start it a second time.
    platform::Set_Time_Up_Procedure(nullptr);
    vga::Fade_Out(ExitFadeStepDelay);
    platform::Clear_Screen();
    vga::Load_Char_Set("system");
    // Drawn while the palette is black: nothing shows until the fade-in.
    screen::Show_Screen_Image(ClosingScreen);
    screen::Move_Cursor(ClosingCursorColumn, ClosingCursorRow);
    vga::Fade_In(ExitFadeStepDelay);
    Show_Cursor();
    platform::Halt(0);
}

void Exit_Key_Hook(screen::KeyCode& code) {
    if (code == AltX) Exit_Sequence();
}

}  // namespace shell
