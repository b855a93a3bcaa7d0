/*
 * Draws text-mode characters by two routes that end in the same kind of RGB image. Draw_Cell
 * paints one glyph straight into an image; Sheet turns cell positions into pixels for it, and the
 * glyph grid and comparison pages are laid out on a Sheet. Render_Screen instead fills the memory
 * planes of a simulated adapter and lets the platform's frame function draw them. Both routes
 * start from the same mode-3 setup, so their colours agree.
 */
#include "tools/picture/draw.h"

#include <algorithm>
#include <cstdio>

#include "platform/pc/text_frame.h"
#include "platform/pc/vga.h"
#include "platform/pc/vga_draw.h"

namespace picture {

namespace {

// A text colour goes through the attribute palette and then the DAC, so both must be loaded before
// the adapter can give colours or draw. In mode 3, colour 8 selects DAC entry 38h, not entry 8.
platform::Vga Mode_3_Adapter() {
    platform::Vga vga;
    vga.Set_Mode_3_Registers();
    vga.Load_Standard_Dac();
    return vga;
}

bool Line_Drawing_Code(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

std::string Hex(int value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

const Rgb Black{0, 0, 0};
// These are computed during static initialisation; the adapter behind Text_Colour is a
// function-local static, so the first of these calls builds it.
const Rgb Label = Text_Colour(8);      // dark grey
const Rgb Heading = Text_Colour(14);   // yellow
const Rgb Ink = Text_Colour(15);       // white
const Rgb Paper = Text_Colour(1);      // blue
const Rgb Highlight = Text_Colour(4);  // red: a changed code
const Rgb Grid_Paper{24, 24, 24};

}  // namespace

Rgb Text_Colour(int colour) {
    static const platform::Vga vga = Mode_3_Adapter();
    return platform::Attribute_Colour(vga, std::uint8_t(colour & 0x0F));
}

void Draw_Cell(Image& image, int x, int y, const Font& font, std::uint8_t code, Rgb fg, Rgb bg) {
    const std::uint8_t* rows = font.Glyph(code);
    for (int r = 0; r < CellHeight; ++r) {
        for (int column = 0; column < CellWidth; ++column) {
            // Columns 0 to 7 test bits 80h down to 01h. The ninth tests bit 01h again for
            // line-drawing codes and is otherwise -1, plain background: a row of FFh fills nine
            // dots for C4h but eight for 'A'.
            int bit = column < 8 ? column : (Line_Drawing_Code(code) ? 7 : -1);
            bool set = bit >= 0 && (rows[r] & (0x80 >> bit));
            image.Set(x + column, y + r, set ? fg : bg);
        }
    }
}

// The caller must supply all ScreenImageBytes of cells, since no length is passed to check
// against.
Image Render_Screen(const std::uint8_t* cells, const Font& font) {
    platform::Vga vga = Mode_3_Adapter();
    // Character and attribute share one even offset in planes 0 and 1, the odd/even layout of text
    // modes. Cell 81 (row 1, column 1) takes bytes 162 and 163 and puts both at offset 162.
    for (std::size_t i = 0; i < ScreenImageBytes / 2; ++i) {
        vga.planes[0][2 * i] = cells[2 * i];
        vga.planes[1][2 * i] = cells[2 * i + 1];
    }
    Load_Font_Plane(vga, font);
    vga.crtc.reg[0x0A] |= 0x20;  // no cursor in a picture of a screen image
    return From_Frame(platform::Draw_Frame(vga, 0));
}

void Load_Font_Plane(platform::Vga& vga, const Font& font) {
    for (int code = 0; code < 256; ++code) {
        // Glyph slots are 32 bytes apart though only 16 rows are used, so 'A' (65) starts at 2080.
        // Clearing the upper half leaves nothing of an earlier, taller font there.
        std::copy_n(font.Glyph(code), 16, vga.planes[2].begin() + code * 32);
        std::fill_n(vga.planes[2].begin() + code * 32 + 16, 16, std::uint8_t(0));
    }
}

Image From_Frame(const platform::VgaPicture& frame) {
    Image image;
    image.width = frame.width;
    image.height = frame.height;
    image.rgb = frame.rgb;
    return image;
}

Sheet::Sheet(int columns, int rows, Rgb background) : image_(columns * CellWidth, rows * CellHeight, background) {}

void Sheet::Cell(int column, int row, std::uint8_t code, const Font& font, Rgb fg, Rgb bg) {
    Draw_Cell(image_, column * CellWidth, row * CellHeight, font, code, fg, bg);
}

// Each byte is one code in one cell, with no wrapping or control characters; cells past the edge
// vanish because Image::Set drops their pixels.
void Sheet::Text(int column, int row, const std::string& text, const Font& font, Rgb fg, Rgb bg) {
    for (std::size_t i = 0; i < text.size(); ++i) Cell(column + int(i), row, std::uint8_t(text[i]), font, fg, bg);
}

namespace {

// A grid of First..Last at (Column, Row) of Sheet, Per_Row codes a row
// (16 or a divisor of it): a hex label, then each code followed by a space.
// Returns the rows used.
int Draw_Grid(Sheet& sheet, int column, int row, const Font& font, int first, int last, const Font* reference,
              int per_row = 16) {
    // Labels use the standard font so they stay readable when the font on show has altered digits
    // or letters.
    const Font standard = Standard_Font();
    const int first_row = first / per_row, last_row = last / per_row;
    for (int line = first_row; line <= last_row; ++line) {
        const std::string label = per_row == 16 ? Hex(line, 1) + "x" : Hex(line * per_row, 2);
        sheet.Text(column, row + line - first_row, label, standard, Label, Black);
        for (int i = 0; i < per_row; ++i) {
            const int code = line * per_row + i;
            // Codes outside the range leave their cells blank, which keeps the others in their
            // proper columns.
            if (code < first || code > last) continue;
            const bool changed = reference && !font.Same_Glyph(*reference, code);
            sheet.Cell(column + 3 + 2 * i, row + line - first_row, std::uint8_t(code), font, Ink,
                       changed ? Highlight : Grid_Paper);
        }
    }
    return last_row - first_row + 1;
}

}  // namespace

Image Render_Glyph_Grid(const Font& font, int first, int last, const Font* reference, int per_row) {
    // This must match the row count in Draw_Grid. The three extra rows are the title, a gap below
    // it and a bottom margin.
    const int rows = last / per_row - first / per_row + 1;
    // The minimum of 20 leaves room for a title when per_row is small: one code a row needs only 6
    // columns.
    const int columns = std::max(4 + 2 * per_row, 20);
    Sheet sheet(columns, rows + 3, Black);
    const Font standard = Standard_Font();
    sheet.Text(1, 0, font.name.substr(0, std::size_t(columns - 2)), standard, Heading, Black);
    Draw_Grid(sheet, 1, 2, font, first, last, reference, per_row);
    return sheet.Picture();
}

Image Render_Comparison(const Font& left, const Font& right, const std::vector<std::string>& samples) {
    const Font standard = Standard_Font();
    std::vector<int> changed;
    for (int code = 0; code < 256; ++code) {
        if (!left.Same_Glyph(right, code)) changed.push_back(code);
    }
    // Each pair takes three columns from column 1, so the 26th sits at columns 76 and 77, the last
    // that fits in 80.
    const int pairs_per_row = 26;
    const int pair_rows = int((changed.size() + pairs_per_row - 1) / pairs_per_row);
    const int columns = 80;
    const int grid_rows = 14;  // codes 20h..FFh
    // This sum must follow the steps of row below, or the last lines would be clipped without an
    // error. With no differing codes and two samples it is 2 + 14 + 1 + 0 + 1 + 6 = 24.
    int rows = 2 + grid_rows + 1 + (changed.empty() ? 0 : 1 + pair_rows + 1) + 1 + int(samples.size()) * 3;
    Sheet sheet(columns, rows, Black);

    sheet.Text(1, 0, left.name.substr(0, 38), standard, Heading, Black);
    sheet.Text(41, 0, right.name.substr(0, 38), standard, Heading, Black);
    int row = 2;
    // Each grid takes the other font as its reference, so the same codes are highlighted on both
    // sides.
    Draw_Grid(sheet, 1, row, left, 32, 255, &right);
    Draw_Grid(sheet, 41, row, right, 32, 255, &left);
    row += grid_rows + 1;

    if (!changed.empty()) {
        sheet.Text(1, row, std::to_string(changed.size()) + " codes differ (left, right):", standard, Label, Black);
        ++row;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            const int column = 1 + int(i % pairs_per_row) * 3, line = row + int(i / pairs_per_row);
            const std::uint8_t code = std::uint8_t(changed[i]);
            sheet.Cell(column, line, code, left, Ink, Paper);
            sheet.Cell(column + 1, line, code, right, Ink, Grid_Paper);
        }
        row += pair_rows + 1;
    }

    ++row;
    for (const std::string& sample : samples) {
        sheet.Text(1, row, sample.substr(0, columns - 2), left, Ink, Paper);
        sheet.Text(1, row + 1, sample.substr(0, columns - 2), right, Ink, Grid_Paper);
        row += 3;
    }
    return sheet.Picture();
}

}  // namespace picture
