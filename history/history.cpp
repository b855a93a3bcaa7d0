#include "history/history.h"

#include "platform/pc/interrupt_registers.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"
#include "vga/palette.h"

namespace history {

namespace {

constexpr std::uint16_t TextSegment = 0xB800;

// The image straight into text video memory at B800:0000, all 4000 bytes.
void Show_History_Screen() {
    platform::Bus& bus = platform::The_Bus();
    for (std::size_t i = 0; i < HistoryScreen.size(); ++i) {
        bus.Poke(TextSegment, static_cast<std::uint16_t>(i), HistoryScreen[i]);
    }
}

void Set_Cursor_Shape(std::uint16_t shape) {
    platform::InterruptRegisters r;
    r.Set_AH(0x01);
    r.CX = shape;
    platform::The_Bus().Call_Interrupt(0x10, r);
}

}  // namespace

void History_Main() {
    // The run time and the console have started by now.  What is on the
    // screen at this moment (normally the prompt) sets the colours the
    // fade-in returns to.
    vga::Palette_Start_Up();
    vga::Fade_Out(FadeStepDelay);
    Show_History_Screen();
    vga::Fade_In(FadeStepDelay);
    platform::Go_To_XY(1, 25);
    Set_Cursor_Shape(NormalCursorShape);
}

}  // namespace history
