#pragma once
// What an 80x25 colour text screen shows, worked out from the adapter's
// state alone: each cell's character, its colours through the attribute
// palette and the DAC, blink, and the cursor.  Front ends draw this; they
// never interpret video memory themselves.
#include <array>
#include <cstdint>

#include "platform/pc/vga.h"

namespace platform {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct FrameCell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    std::uint8_t foreground = 7, background = 0;  // attribute colours 0..15
    Rgb fg, bg;                                   // through palette and DAC, 8 bits a channel
    bool blink = false;                           // blinks (attribute bit 7 with blink enabled)
    friend bool operator==(const FrameCell&, const FrameCell&) = default;
};

struct FrameCursor {
    bool visible = false;
    int column = 0, row = 0;           // 0-based
    int start_line = 0, end_line = 0;  // within the cell, clipped to its height
};

struct TextFrame {
    static constexpr int Columns = 80, Rows = 25;
    std::array<FrameCell, Columns * Rows> cells;
    FrameCursor cursor;
    int cell_height = 16;
    FrameCell& At(int column, int row) { return cells[row * Columns + column]; }
    const FrameCell& At(int column, int row) const { return cells[row * Columns + column]; }
};

// Attribute colour (0..15) to its displayed colour.
Rgb Attribute_Colour(const Vga& vga, std::uint8_t colour);
TextFrame Draw_Text_Frame(const Vga& vga);

}  // namespace platform
