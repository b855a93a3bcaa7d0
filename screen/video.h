#pragma once
// Direct video output and the text cursor: (character, attribute) cells
// stored straight into text video memory, frames and blank areas, the
// adapter test, and the BIOS cursor services.  Coordinates are 1-based,
// column X 1..80, row Y 1..25.
#include <cstdint>

#include "platform/pc/interrupt_registers.h"
#include "platform/run_time/byte_string.h"

namespace screen {

using platform::ByteString;
using platform::InterruptRegisters;

// A far address in the virtual PC.
struct FarAddress {
    std::uint16_t segment = 0, offset = 0;
    friend bool operator==(const FarAddress&, const FarAddress&) = default;
};

using FrameKind = std::int16_t;

// Set by Video_Start_Up.
extern FarAddress VideoBase;
extern FarAddress ScreenTarget;
extern bool SnowCheck;
extern bool ColourDisplay;

std::uint8_t Colour_Byte(std::uint8_t fg, std::uint8_t bg);
void Put_Text(std::uint8_t x, std::uint8_t y, std::uint8_t attr, const ByteString& text);
void Put_Coloured_Text(std::uint8_t x, std::uint8_t y, std::uint8_t fg, std::uint8_t bg, const ByteString& text);
void Put_Centred_Text(std::uint8_t x1, std::uint8_t x2, std::uint8_t y, std::uint8_t fg, std::uint8_t bg,
                      const ByteString& text);
// Count is taken modulo 256, as the callers' integer expressions are.
ByteString Repeat_Char(int count, std::uint8_t ch);
void Blank_Area(int x1, int y1, int x2, int y2, int fg, int bg);
void Draw_Frame(int x1, int y1, int x2, int y2, int fg, int bg, int kind);
void Draw_Filled_Frame(int x1, int y1, int x2, int y2, int fg, int bg, int kind);
bool Has_Ega_Or_Vga();
std::uint8_t Current_Video_Mode();
void Select_Video_Memory();
void Video_Start_Up();
void Call_Interrupt(std::uint8_t int_no, InterruptRegisters& regs);

void Move_Cursor(std::uint8_t x, std::uint8_t y);
void Read_Cursor(std::uint8_t& x, std::uint8_t& y, std::uint8_t& top, std::uint8_t& bottom);
void Set_Cursor_Position(std::uint8_t x, std::uint8_t y);
void Set_Cursor_Shape(std::uint8_t top, std::uint8_t bottom);
void Block_Cursor();
void Line_Cursor();
void No_Cursor();

// Stores one cell (attribute high, character low) at byte Offset from
// ScreenTarget, timed to the retrace when SnowCheck is on; offsets of 4000
// and beyond are not written.  Shared with the screen copies of the window
// service.
void Store_Cell(std::uint32_t offset, std::uint16_t cell);
// The wait that keeps a CGA free of snow: until a vertical retrace, or the
// start of the next horizontal one, on status port 3DAh.  Called with
// interrupts off.
void Wait_For_Retrace();

}  // namespace screen
