#pragma once
// Drawing text-mode pictures: VGA text cells (9 dots wide, the ninth column
// repeating the eighth for the line-drawing codes C0h..DFh), whole 80x25
// screens through the mode-3 palette, and sheets of glyphs.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/vga.h"
#include "platform/pc/vga_draw.h"
#include "tools/picture/font.h"
#include "tools/picture/image.h"

namespace picture {

constexpr int CellWidth = 9, CellHeight = 16;
constexpr int ScreenColumns = 80, ScreenRows = 25;
constexpr std::size_t ScreenImageBytes = ScreenColumns * ScreenRows * 2;  // 4000

// The colour of attribute colour 0..15 after a mode-3 set.
Rgb Text_Colour(int colour);

// One cell at pixel (X, Y), 9x16.
void Draw_Cell(Image& image, int x, int y, const Font& font, std::uint8_t code, Rgb fg, Rgb bg);

// An 80x25 screen of (character, attribute) pairs, 720x400, with the
// mode-3 attribute palette and DAC; blinking characters are drawn in their
// visible phase.  Drawn by the platform's frame function, as the window
// shows it.
Image Render_Screen(const std::uint8_t* cells, const Font& font);

// Font into plane 2 of Vga, where the frame function reads glyphs.
void Load_Font_Plane(platform::Vga& vga, const Font& font);
// A frame of the platform's frame function as a picture.
Image From_Frame(const platform::VgaPicture& frame);

// A page of text cells drawn in any fonts, for sheets.
class Sheet {
public:
    Sheet(int columns, int rows, Rgb background);
    void Text(int column, int row, const std::string& text, const Font& font, Rgb fg, Rgb bg);
    void Cell(int column, int row, std::uint8_t code, const Font& font, Rgb fg, Rgb bg);
    const Image& Picture() const { return image_; }

private:
    Image image_;
};

// Codes First..Last of Font, Per_Row a row (16, 8, 4, 2 or 1) with hex row
// labels; codes that differ from Reference (when given) on a highlighted
// background.
Image Render_Glyph_Grid(const Font& font, int first, int last, const Font* reference = nullptr, int per_row = 16);

// Two sets side by side (grids of codes 32..255, then the codes that
// differ as pairs), then each sample line drawn in each set.
Image Render_Comparison(const Font& left, const Font& right, const std::vector<std::string>& samples);

}  // namespace picture
