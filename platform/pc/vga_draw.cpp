#include "platform/pc/vga_draw.h"

#include <algorithm>

namespace platform {

namespace {

bool Line_Drawing_Code(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

}  // namespace

void Draw_Frame(const Vga& vga, std::uint64_t frame, VgaPicture& into) {
    const TextFrame text = Draw_Text_Frame(vga);
    const int cell_width = vga.seq.Nine_Dot_Cells() ? 9 : 8;
    const int cell_height = text.cell_height;
    into.width = TextFrame::Columns * cell_width;
    into.height = TextFrame::Rows * cell_height;
    into.rgb.resize(std::size_t(into.width) * std::size_t(into.height) * 3);

    const bool line_graphics = vga.attr.Line_Graphics();
    const bool text_shown = Blinking_Text_Shown_In(frame);
    const bool cursor_drawn = text.cursor.visible && Cursor_Shown_In(frame);
    const std::size_t stride = std::size_t(into.width) * 3;

    for (int row = 0; row < TextFrame::Rows; ++row) {
        for (int column = 0; column < TextFrame::Columns; ++column) {
            const FrameCell& cell = text.At(column, row);
            // In the hidden phase a blinking character is drawn in its
            // background colour.
            const Rgb fg = cell.blink && !text_shown ? cell.bg : cell.fg;
            const Rgb bg = cell.bg;
            const bool ninth_repeats = line_graphics && Line_Drawing_Code(cell.character);
            const bool cursor_here = cursor_drawn && column == text.cursor.column && row == text.cursor.row;
            for (int line = 0; line < cell_height; ++line) {
                const std::uint8_t bits = line < 32 ? vga.Glyph_Row(cell.character, line) : 0;
                // A cursor line is foreground across the whole cell.
                const bool cursor_line =
                    cursor_here && line >= text.cursor.start_line && line <= text.cursor.end_line;
                std::uint8_t* p = &into.rgb[std::size_t(row * cell_height + line) * stride +
                                            std::size_t(column * cell_width) * 3];
                for (int dot = 0; dot < cell_width; ++dot, p += 3) {
                    bool set = cursor_line ||
                               (dot < 8 ? (bits & (0x80 >> dot)) != 0 : ninth_repeats && (bits & 0x01));
                    const Rgb& c = set ? fg : bg;
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                }
            }
        }
    }
}

VgaPicture Draw_Frame(const Vga& vga, std::uint64_t frame) {
    VgaPicture picture;
    Draw_Frame(vga, frame, picture);
    return picture;
}

BlinkDependence Blink_Dependence(const Vga& vga) {
    const TextFrame text = Draw_Text_Frame(vga);
    BlinkDependence d;
    d.cursor = text.cursor.visible;
    // A blinking cell whose foreground and background look alike, or a
    // blank glyph, shows no change; any blinking cell counts here.
    d.text = std::any_of(text.cells.begin(), text.cells.end(), [](const FrameCell& c) { return c.blink; });
    return d;
}

}  // namespace platform
