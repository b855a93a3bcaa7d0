/*
 * Turns the adapter's planes and registers into a finished 80x25 frame that a front end can draw
 * without knowing about video memory. Draw_Text_Frame first resolves the sixteen attribute colours
 * through Attribute_Colour, then fills the cells by looking them up, and last places the cursor
 * relative to the start address. It only reads the Vga, so a changed palette or DAC shows in the
 * next frame drawn.
 */
#include "platform/pc/text_frame.h"

#include <algorithm>

namespace platform {

Rgb Attribute_Colour(const Vga& vga, std::uint8_t colour) {
    // The pel mask applies after the palette. The index is at most 255, so the last byte read is
    // 767, the end of the DAC table.
    std::uint8_t index = vga.attr.Dac_Index(colour) & vga.dac.pel_mask;
    return {Dac_To_8_Bit(vga.dac.rgb[index * 3]), Dac_To_8_Bit(vga.dac.rgb[index * 3 + 1]),
            Dac_To_8_Bit(vga.dac.rgb[index * 3 + 2])};
}

TextFrame Draw_Text_Frame(const Vga& vga) {
    TextFrame frame;
    std::uint32_t start = vga.crtc.Start_Address();
    bool blink_enabled = vga.attr.Blink_Enabled();
    std::array<Rgb, 16> colours;
    for (std::uint8_t c = 0; c < 16; ++c) colours[c] = Attribute_Colour(vga, c);
    // Read straight from the planes (as Cell_Character and Cell_Attribute
    // do): this runs for every cell of every frame.
    const std::uint8_t* const characters = vga.planes[0].data();
    const std::uint8_t* const attributes = vga.planes[1].data();
    for (int i = 0; i < TextFrame::Columns * TextFrame::Rows; ++i) {
        FrameCell& cell = frame.cells[i];
        // Character and attribute share one even address in their two planes, hence the doubling.
        // The mask wraps at the plane's end: start FFFFh with i = 1 reads address 0.
        const std::uint32_t at = (2 * (start + std::uint32_t(i))) & 0xFFFF;
        cell.character = characters[at];
        cell.attribute = attributes[at];
        cell.foreground = cell.attribute & 0x0F;
        // Attribute 9Eh gives background 1 and blink, or background 9 when blink is disabled.
        cell.background = (cell.attribute >> 4) & (blink_enabled ? 0x07 : 0x0F);
        cell.blink = blink_enabled && (cell.attribute & 0x80);
        // Channel by channel: a copy of the three-byte colour is a call
        // to the sanitizers' memcpy in their builds, twice a cell.
        const Rgb& fg = colours[cell.foreground];
        const Rgb& bg = colours[cell.background];
        cell.fg.r = fg.r, cell.fg.g = fg.g, cell.fg.b = fg.b;
        cell.bg.r = bg.r, cell.bg.g = bg.g, cell.bg.b = bg.b;
    }
    frame.cell_height = (vga.crtc.reg[0x09] & 0x1F) + 1;
    // Signed, so that a cursor before the first shown cell comes out negative and hidden, not as a
    // huge address.
    int address = int(vga.crtc.Cursor_Address()) - int(start);
    int start_line = vga.crtc.Cursor_Start(), end_line = std::min<int>(vga.crtc.Cursor_End(), frame.cell_height - 1);
    frame.cursor.visible = !vga.crtc.Cursor_Disabled() && start_line <= end_line && address >= 0 &&
                           address < TextFrame::Columns * TextFrame::Rows;
    if (address >= 0) {
        frame.cursor.column = address % TextFrame::Columns;
        // The row is clamped for a cursor past the screen: address 2000 would be row 25 and
        // becomes 24, with visible false.
        frame.cursor.row = std::min(address / TextFrame::Columns, TextFrame::Rows - 1);
    }
    frame.cursor.start_line = start_line;
    frame.cursor.end_line = end_line;
    return frame;
}

}  // namespace platform
