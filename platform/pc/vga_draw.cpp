/*
 * Turns the text screen held by a Vga into RGB bytes. Each function first takes a TextFrame from
 * the adapter; the two that paint hand it to Draw_Cells, which writes the pixels for the whole
 * screen or for one cell at a time. The blink phases follow from the frame number alone, so
 * nothing is remembered between calls. Draw_Frame sizes the picture, while Draw_Blinking_Cells
 * repaints inside one that already has the right size, so a full draw must come first.
 */
#include "platform/pc/vga_draw.h"

#include <algorithm>

namespace platform {

namespace {

// With line graphics on, these codes repeat their eighth dot in the ninth, so that horizontal box
// lines join across 9-dot cells.
bool Line_Drawing_Code(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

}  // namespace

namespace {

// Draws the cells Columns x Rows from First_Column, First_Row of Text into
// Into, which has the picture's size.
void Draw_Cells(const Vga& vga, const TextFrame& text, std::uint64_t frame, VgaPicture& into, int first_column,
                int first_row, int columns, int rows) {
    const int cell_width = vga.seq.Nine_Dot_Cells() ? 9 : 8;
    const int cell_height = text.cell_height;
    const bool line_graphics = vga.attr.Line_Graphics();
    const bool text_shown = Blinking_Text_Shown_In(frame);
    const bool cursor_drawn = text.cursor.visible && Cursor_Shown_In(frame);
    // Three bytes a pixel, with no padding between rows.
    const std::size_t stride = std::size_t(into.width) * 3;

    for (int row = first_row; row < first_row + rows; ++row) {
        for (int column = first_column; column < first_column + columns; ++column) {
            const FrameCell& cell = text.At(column, row);
            // In the hidden phase a blinking character is drawn in its
            // background colour.
            const Rgb fg = cell.blink && !text_shown ? cell.bg : cell.fg;
            const Rgb bg = cell.bg;
            const bool ninth_repeats = line_graphics && Line_Drawing_Code(cell.character);
            const bool cursor_here = cursor_drawn && column == text.cursor.column && row == text.cursor.row;
            for (int line = 0; line < cell_height; ++line) {
                // Lines past 31 have no glyph row to fetch and come out as background.
                const std::uint8_t bits = line < 32 ? vga.Glyph_Row(cell.character, line) : 0;
                // A cursor line is foreground across the whole cell.
                const bool cursor_line = cursor_here && line >= text.cursor.start_line && line <= text.cursor.end_line;
                std::uint8_t* p =
                    &into.rgb[std::size_t(row * cell_height + line) * stride + std::size_t(column * cell_width) * 3];
                for (int dot = 0; dot < cell_width; ++dot, p += 3) {
                    // Bit 7 is the leftmost dot. Dot 8 has no bit of its own: it copies bit 0 for
                    // line-drawing characters and is background for the others.
                    bool set = cursor_line || (dot < 8 ? (bits & (0x80 >> dot)) != 0 : ninth_repeats && (bits & 0x01));
                    const Rgb& c = set ? fg : bg;
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                }
            }
        }
    }
}

}  // namespace

void Draw_Frame(const Vga& vga, std::uint64_t frame, VgaPicture& into) {
    const TextFrame text = Draw_Text_Frame(vga);
    const int cell_width = vga.seq.Nine_Dot_Cells() ? 9 : 8;
    into.width = TextFrame::Columns * cell_width;
    into.height = TextFrame::Rows * text.cell_height;
    // Bytes of an earlier picture may survive the resize; they do no harm because the call below
    // paints every cell.
    into.rgb.resize(std::size_t(into.width) * std::size_t(into.height) * 3);
    Draw_Cells(vga, text, frame, into, 0, 0, TextFrame::Columns, TextFrame::Rows);
}

bool Draw_Blinking_Cells(const Vga& vga, std::uint64_t frame, VgaPicture& into, bool cursor, bool text,
                         CellBox& drawn) {
    const TextFrame frame_text = Draw_Text_Frame(vga);
    const int cell_width = vga.seq.Nine_Dot_Cells() ? 9 : 8;
    // A change of cell width or height since the last full draw ends here, with Drawn left as it
    // was; the caller then needs Draw_Frame.
    if (into.width != TextFrame::Columns * cell_width || into.height != TextFrame::Rows * frame_text.cell_height)
        return false;
    // Starts as an inside-out box, so the first cell taken sets all four edges and right stays -1
    // when none is.
    int left = TextFrame::Columns, right = -1, top = TextFrame::Rows, bottom = -1;
    const auto take = [&](int column, int row) {
        Draw_Cells(vga, frame_text, frame, into, column, row, 1, 1);
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    };
    const FrameCursor& c = frame_text.cursor;
    // The cursor can stand off the screen, where it has no cell to read or paint.
    const bool cursor_shows =
        c.visible && c.column >= 0 && c.column < TextFrame::Columns && c.row >= 0 && c.row < TextFrame::Rows;
    if (cursor && cursor_shows) take(c.column, c.row);
    if (text) {
        for (int row = 0; row < TextFrame::Rows; ++row)
            for (int column = 0; column < TextFrame::Columns; ++column)
                if (frame_text.At(column, row).blink) take(column, row);
    }
    // Cells (3, 2) and (10, 5) give column 3, row 2, 8 columns, 4 rows; the box may also span
    // cells that were not repainted.
    drawn = right < 0 ? CellBox{} : CellBox{left, top, right - left + 1, bottom - top + 1};
    return true;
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
