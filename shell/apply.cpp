#include "shell/apply.h"

#include "fields/fields.h"
#include "platform/run_time/door.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/exit_sequence.h"
#include "shell/intro.h"
#include "shell/main_menu.h"
#include "vga/palette.h"

namespace shell {

void Start_Up_Services() {
    // The language run time and the console services have started by now.
    screen::Video_Start_Up();
    screen::Keyboard_Start_Up();
    screen::Windows_Start_Up();
    fields::Fields_Start_Up();
    // The palette fade comes last: it captures the palette in force now,
    // the target of every later fade-in.
    vga::Palette_Start_Up();
}

void Apply_Main() {
    Start_Up_Services();
    // A door's caller whose time runs out is shown the closing sequence,
    // wherever the program is.
    platform::Set_Time_Up_Procedure(Exit_Sequence);
    Hide_Cursor();
    Run_Intro();
    Show_Cursor();
    Main_Menu_Loop();
}

}  // namespace shell
