// The frame function, pixel by pixel, from small fixtures: one or two cells
// on an otherwise blank mode-3 adapter.
#include <gtest/gtest.h>

#include "platform/pc/vga_draw.h"
#include "test_support/headless_helpers.h"

namespace platform {
namespace {

using testing::Raise;

constexpr Rgb Black{0x00, 0x00, 0x00};
constexpr Rgb Blue{0x00, 0x00, 0xAA};
constexpr Rgb LightGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb Yellow{0xFF, 0xFF, 0x55};
constexpr Rgb White{0xFF, 0xFF, 0xFF};

// A mode-3 adapter with every cell a space in grey on black and no cursor.
Vga Blank_Adapter() {
    Vga vga;
    vga.Set_Mode_3_Registers();
    vga.Load_Standard_Dac();
    vga.Load_Standard_Font();
    for (std::uint32_t i = 0; i < 80 * 25; ++i) {
        vga.planes[0][2 * i] = ' ';
        vga.planes[1][2 * i] = 0x07;
    }
    vga.crtc.reg[0x0A] = 0x20;
    return vga;
}

void Put(Vga& vga, int column, int row, std::uint8_t code, std::uint8_t attribute) {
    vga.planes[0][std::size_t(row * 80 + column) * 2] = code;
    vga.planes[1][std::size_t(row * 80 + column) * 2] = attribute;
}

void Set_Glyph(Vga& vga, std::uint8_t code, std::uint8_t row_bits) {
    for (int r = 0; r < 16; ++r) vga.planes[2][code * 32 + r] = row_bits;
}

// The 9x16 dots of cell (Column, Row) as 16 strings: '#' for Fg, '.' for
// Bg, '?' for anything else.
std::vector<std::string> Cell_Dots(const VgaPicture& p, int column, int row, Rgb fg, Rgb bg) {
    std::vector<std::string> lines;
    for (int y = 0; y < 16; ++y) {
        std::string line;
        for (int x = 0; x < 9; ++x) {
            Rgb c = p.Pixel(column * 9 + x, row * 16 + y);
            line += c == fg ? '#' : c == bg ? '.' : '?';
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(FrameFunction, PictureIs720By400AndGlyphRowsComeFromPlaneTwo) {
    Vga vga = Blank_Adapter();
    // A glyph of our own for 'A', rows differing so that an off-by-one
    // row or a mirrored bit shows.
    const std::uint8_t rows[16] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01,
                                   0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x00, 0x81, 0x3C};
    for (int r = 0; r < 16; ++r) vga.planes[2]['A' * 32 + r] = rows[r];
    Put(vga, 3, 2, 'A', 0x1E);
    const VgaPicture p = Draw_Frame(vga, 0);
    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 400);
    const std::vector<std::string> expected = {
        "#........", ".#.......", "..#......", "...#.....", "....#....", ".....#...", "......#..", ".......#.",
        "####.....", "....####.", "#.#.#.#..", ".#.#.#.#.", "########.", ".........", "#......#.", "..####...",
    };
    EXPECT_EQ(Cell_Dots(p, 3, 2, Yellow, Blue), expected);
    // The cells around are untouched black.
    EXPECT_EQ(p.Pixel(3 * 9 - 1, 2 * 16), Black);
    EXPECT_EQ(p.Pixel(4 * 9, 2 * 16 + 15), Black);
}

TEST(FrameFunction, NinthColumnRepeatsTheEighthOnlyForC0ToDF) {
    const struct {
        std::uint8_t code;
        bool repeats;
    } cases[] = {{0xBF, false}, {0xC0, true}, {0xDF, true}, {0xE0, false}};
    for (bool line_graphics : {true, false}) {
        Vga vga = Blank_Adapter();
        if (!line_graphics) vga.attr.reg[0x10] &= ~0x04;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            Set_Glyph(vga, cases[i].code, 0x01);  // only the eighth dot
            Put(vga, int(i), 0, cases[i].code, 0x0F);
        }
        const VgaPicture p = Draw_Frame(vga, 0);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const bool repeats = cases[i].repeats && line_graphics;
            for (int y = 0; y < 16; ++y) {
                EXPECT_EQ(p.Pixel(int(i) * 9 + 7, y), White) << std::hex << int(cases[i].code);
                EXPECT_EQ(p.Pixel(int(i) * 9 + 8, y), repeats ? White : Black)
                    << std::hex << int(cases[i].code) << " line graphics " << line_graphics << " row " << y;
            }
        }
    }
}

TEST(FrameFunction, ColoursGoThroughTheAttributePaletteAndTheDac) {
    Vga vga = Blank_Adapter();
    Set_Glyph(vga, 0xDB, 0xFF);
    Put(vga, 0, 0, 0xDB, 0x01);  // colour 1
    Put(vga, 1, 0, 0xDB, 0x06);  // colour 6: palette 14h, brown, not DAC 6
    Put(vga, 2, 0, 0xDB, 0x0C);  // colour 12: palette 3Ch
    // Colour 1 now shows DAC entry 3Fh, and DAC 3Ch is changed.
    vga.attr.reg[0x01] = 0x3F;
    vga.dac.rgb[0x3C * 3 + 0] = 11;  // 6-bit 11 widens to 2Ch by bit replication
    vga.dac.rgb[0x3C * 3 + 1] = 63;
    vga.dac.rgb[0x3C * 3 + 2] = 1;
    const VgaPicture p = Draw_Frame(vga, 0);
    EXPECT_EQ(p.Pixel(4, 4), White);
    EXPECT_EQ(p.Pixel(9 + 4, 4), (Rgb{0xAA, 0x55, 0x00}));
    EXPECT_EQ(p.Pixel(18 + 4, 4), (Rgb{0x2C, 0xFF, 0x04}));
    // The PEL mask applies to the DAC index.
    vga.dac.pel_mask = 0x0F;  // 3Fh becomes entry 0Fh
    vga.dac.rgb[0x0F * 3 + 0] = vga.dac.rgb[0x0F * 3 + 1] = vga.dac.rgb[0x0F * 3 + 2] = 32;
    EXPECT_EQ(Draw_Frame(vga, 0).Pixel(4, 4), (Rgb{0x82, 0x82, 0x82}));
}

TEST(FrameFunction, HalfFadedDacDimsEveryColour) {
    Vga vga = Blank_Adapter();
    Put(vga, 0, 0, 'A', 0x1F);
    for (auto& v : vga.dac.rgb) v = std::uint8_t(v / 2);
    const VgaPicture p = Draw_Frame(vga, 0);
    // White 3Fh -> 1Fh -> 7Dh; blue 2Ah -> 15h -> 55h; grey space on black.
    EXPECT_EQ(Cell_Dots(p, 0, 0, Rgb{0x7D, 0x7D, 0x7D}, Rgb{0x00, 0x00, 0x55})[7], "#######..");
    EXPECT_EQ(p.Pixel(9, 0), Black);
}

// The cursor through the BIOS: shape CX set with int 10h AH=01h, then the
// lines the picture shows in cell (Column, Row).
std::vector<int> Cursor_Lines_After(std::uint16_t shape, std::uint64_t frame) {
    HeadlessFrontEnd fe;
    std::vector<int> lines;
    fe.Run([&] {
        InterruptRegisters r;
        r.Set_AH(0x02);
        r.DX = 0x0305;  // row 3, column 5
        Raise(0x10, r);
        r = {};
        r.Set_AH(0x01);
        r.CX = shape;
        Raise(0x10, r);
        Machine& m = The_Machine();
        m.Poke_Word(0xB800, (3 * 80 + 5) * 2, 0x1E20);  // a space, yellow on blue
        const VgaPicture p = Draw_Frame(m.Display(), frame);
        for (int y = 0; y < 16; ++y) {
            bool all_fg = true;
            for (int x = 0; x < 9; ++x) all_fg = all_fg && p.Pixel(5 * 9 + x, 3 * 16 + y) == Yellow;
            if (all_fg)
                lines.push_back(y);
            else
                EXPECT_EQ(p.Pixel(5 * 9, 3 * 16 + y), Blue) << "line " << y;
        }
    });
    return lines;
}

TEST(FrameFunction, CursorShapesAndHiding) {
    const struct {
        std::uint16_t shape;
        std::vector<int> lines;
    } cases[] = {
        {0x0506, {13, 14}},  // an 8-line shape, the BIOS's underline in the 16-line cell
        {0x0607, {13, 14}},  // the mode-set shape
        {0x000F, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {0x2000, {}},  // hidden by the disable bit
        {0x2607, {}},
        {0x0E0D, {}},  // start after end: none
    };
    for (const auto& c : cases) EXPECT_EQ(Cursor_Lines_After(c.shape, 0), c.lines) << std::hex << c.shape;
}

TEST(FrameFunction, CursorBlinksEightFramesOnEightOff) {
    for (std::uint64_t frame : {0, 7, 16, 23, 160})
        EXPECT_EQ(Cursor_Lines_After(0x0607, frame), (std::vector<int>{13, 14})) << frame;
    for (std::uint64_t frame : {8, 15, 24, 31}) EXPECT_TRUE(Cursor_Lines_After(0x0607, frame).empty()) << frame;
}

TEST(FrameFunction, BlinkingCellHidesItsCharacterSixteenFramesOfThirtyTwo) {
    Vga vga = Blank_Adapter();
    Put(vga, 0, 0, 'A', 0x9E);  // blinking yellow on blue
    Put(vga, 1, 0, 'A', 0x1E);  // the same, not blinking
    const auto shown = Cell_Dots(Draw_Frame(vga, 0), 0, 0, Yellow, Blue);
    EXPECT_EQ(shown[7], "#######..");
    for (std::uint64_t frame : {0, 15, 32, 47}) {
        const VgaPicture p = Draw_Frame(vga, frame);
        EXPECT_EQ(Cell_Dots(p, 0, 0, Yellow, Blue), shown) << frame;
    }
    for (std::uint64_t frame : {16, 31, 48}) {
        const VgaPicture p = Draw_Frame(vga, frame);
        EXPECT_EQ(Cell_Dots(p, 0, 0, Yellow, Blue), std::vector<std::string>(16, ".........")) << frame;
        EXPECT_EQ(Cell_Dots(p, 1, 0, Yellow, Blue), shown) << frame;
    }
    // With blink off, bit 7 is a bright background and nothing blinks.
    vga.attr.reg[0x10] &= ~0x08;
    EXPECT_EQ(Cell_Dots(Draw_Frame(vga, 16), 0, 0, Yellow, Rgb{0x55, 0x55, 0xFF})[7], "#######..");
    EXPECT_FALSE(Blink_Dependence(vga).text);
}

TEST(FrameFunction, FrameCounterRunsAt70HzAndSaysWhichPhasesMatter) {
    EXPECT_EQ(Frame_At_Us(0), 0u);
    EXPECT_EQ(Frame_At_Us(14285), 0u);
    EXPECT_EQ(Frame_At_Us(14286), 1u);
    EXPECT_EQ(Frame_At_Us(1000000), 70u);
    EXPECT_EQ(Frame_At_Us(Frame_Start_Us(8)), 8u);
    EXPECT_EQ(Frame_At_Us(Frame_Start_Us(8) - 1), 7u);

    Vga vga = Blank_Adapter();
    EXPECT_FALSE(Blink_Dependence(vga).cursor);
    EXPECT_FALSE(Blink_Dependence(vga).text);
    vga.crtc.reg[0x0A] = 0x0D;
    vga.crtc.reg[0x0B] = 0x0E;
    EXPECT_TRUE(Blink_Dependence(vga).cursor);
    Put(vga, 0, 0, 'x', 0x87);
    EXPECT_TRUE(Blink_Dependence(vga).text);
}

// A blink draws only the cells it changes, and they come out as the whole
// frame function draws them.
TEST(FrameFunction, BlinkingCellsDrawnAloneMatchTheWholeFrame) {
    Vga vga = Blank_Adapter();
    Set_Glyph(vga, 'A', 0x5A);
    Put(vga, 10, 7, 'A', 0x9E);   // blinking
    Put(vga, 60, 20, 'A', 0xF1);  // blinking, on a bright background colour's code
    Put(vga, 30, 12, 'A', 0x1E);  // still
    vga.crtc.reg[0x0A] = 0x0D;    // cursor lines 13..14 at row 3, column 5
    vga.crtc.reg[0x0B] = 0x0E;
    vga.crtc.reg[0x0E] = (3 * 80 + 5) >> 8;
    vga.crtc.reg[0x0F] = (3 * 80 + 5) & 0xFF;
    // Frames in every pair of cursor and text phases.
    for (std::uint64_t from : {0, 8, 16, 24}) {
        for (std::uint64_t to : {0, 8, 16, 24}) {
            VgaPicture p = Draw_Frame(vga, from);
            CellBox drawn;
            ASSERT_TRUE(Draw_Blinking_Cells(vga, to, p, true, true, drawn));
            EXPECT_EQ(p.rgb, Draw_Frame(vga, to).rgb) << from << " to " << to;
            EXPECT_EQ(drawn.column, 5);
            EXPECT_EQ(drawn.row, 3);
            EXPECT_EQ(drawn.columns, 56);
            EXPECT_EQ(drawn.rows, 18);
        }
    }
    // The cursor alone: one cell.
    VgaPicture p = Draw_Frame(vga, 0);
    CellBox drawn;
    ASSERT_TRUE(Draw_Blinking_Cells(vga, 8, p, true, false, drawn));
    EXPECT_EQ(p.rgb, Draw_Frame(vga, 8).rgb);
    EXPECT_EQ((std::vector<int>{drawn.column, drawn.row, drawn.columns, drawn.rows}), (std::vector<int>{5, 3, 1, 1}));
    // Nothing blinks: nothing drawn.
    vga.crtc.reg[0x0A] = 0x20;
    ASSERT_TRUE(Draw_Blinking_Cells(vga, 8, p, true, false, drawn));
    EXPECT_EQ(drawn.columns, 0);
    // A picture of another size (8-dot cells now) is left alone.
    vga.seq.reg[1] |= 0x01;
    const std::vector<std::uint8_t> before = p.rgb;
    EXPECT_FALSE(Draw_Blinking_Cells(vga, 16, p, true, true, drawn));
    EXPECT_EQ(p.rgb, before);
}

}  // namespace
}  // namespace platform
