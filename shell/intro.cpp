/*
 * Checks the display adapter, then plays a timed text animation through the console layer. Without
 * an EGA or VGA, control goes to the fatal screen and never comes back. Each coloured fragment
 * continues where the console cursor stopped, so the order of the writes builds the line.
 */
#include "shell/intro.h"

#include "platform/pc/interrupt_registers.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"
#include "screen/video.h"
#include "vga/char_set.h"

namespace shell {
namespace {

void Set_Bios_Cursor_Shape(std::uint16_t shape) {
    platform::InterruptRegisters regs;
    regs.Set_AH(0x01);
    regs.CX = shape;
    screen::Call_Interrupt(0x10, regs);
}

// Writes Text at the console cursor in console colour Colour.
void Write_In(std::uint8_t colour, const char* text) {
    platform::Set_Text_Colour(colour);
    platform::Write_Text(text);
}

[[noreturn]] void Show_Fatal_Screen() {
    platform::Clear_Screen();
    screen::Show_Screen_Image(FatalScreen);
    screen::Move_Cursor(16, 4);
    platform::Set_Text_Colour(15);
    platform::Write_Text("Requires EGA/VGA Graphics :>");
    // Starting on row 4, the two line ends leave the cursor on row 6, below the frame, before it
    // is made visible again and the program halts.
    platform::Write_Line_End();
    platform::Write_Line_End();
    Show_Cursor();
    platform::Halt(0);
}

}  // namespace

void Hide_Cursor() { Set_Bios_Cursor_Shape(HiddenCursorShape); }

void Show_Cursor() { Set_Bios_Cursor_Shape(ShownCursorShape); }

void Run_Intro() {
    if (!screen::Has_Ega_Or_Vga()) Show_Fatal_Screen();

    platform::Clear_Screen();
    screen::Move_Cursor(1, 7);
    Write_In(8, "iNiTiALiZi");
    Write_In(11, "N");
    Write_In(3, "G...");
    platform::Delay(IntroStepDelay);

    screen::Move_Cursor(1, 9);
    Write_In(7, "E");
    Write_In(15, "GA/VGA");
    Write_In(7, " S");
    Write_In(15, "ystem");
    Write_In(7, " D");
    Write_In(15, "etected..");
    platform::Delay(IntroStepDelay);

    vga::Load_Char_Set("ZEPHROKS");
}

}  // namespace shell
