// The colours a terminal gets for the PC's 16 text colours, as the BIOS
// sets them up for mode 3 (attribute palette and DAC), and for faded DAC
// values, in each colour depth: literal values, worked out from the
// 256-colour cube (levels 0 95 135 175 215 255), its grey ramp (8 + 10n)
// and the ANSI colours' order (black red green yellow blue magenta cyan
// white, then their bright forms).
#include <gtest/gtest.h>

#include <string>

#include "platform/front_ends/terminal/terminal_writer.h"
#include "platform/pc/text_frame.h"
#include "platform/pc/vga.h"

namespace platform::terminal {
namespace {

Vga Mode_3() {
    Vga vga;
    vga.Set_Mode_3_Registers();
    vga.Load_Standard_Dac();
    return vga;
}

// The SGR a terminal gets for Colour on black, with nothing set before.
std::string Sgr_On_Black(Rgb colour, ColourMode mode) {
    TerminalWriter writer(mode, 80);
    writer.Set_Pen(Pen_For(colour, Rgb{0, 0, 0}, mode));
    return writer.Out();
}

struct ColourCase {
    const char* name;
    std::uint32_t rgb;  // as the DAC's 6-bit values give it, 0xRRGGBB
    int cube;           // index of the 256-colour palette
    int ansi;           // index of the 16 ANSI colours
    const char* sgr;    // the 16-colour foreground code
};

// In attribute colour order.
constexpr ColourCase TextColours[16] = {
    {"black", 0x000000, 16, 0, "30"},        {"blue", 0x0000AA, 19, 4, "34"},
    {"green", 0x00AA00, 34, 2, "32"},        {"cyan", 0x00AAAA, 37, 6, "36"},
    {"red", 0xAA0000, 124, 1, "31"},         {"magenta", 0xAA00AA, 127, 5, "35"},
    {"brown", 0xAA5500, 130, 3, "33"},       {"light grey", 0xAAAAAA, 248, 7, "37"},
    {"dark grey", 0x555555, 240, 8, "90"},   {"light blue", 0x5555FF, 63, 12, "94"},
    {"light green", 0x55FF55, 83, 10, "92"}, {"light cyan", 0x55FFFF, 87, 14, "96"},
    {"light red", 0xFF5555, 203, 9, "91"},   {"light magenta", 0xFF55FF, 207, 13, "95"},
    {"yellow", 0xFFFF55, 227, 11, "93"},     {"white", 0xFFFFFF, 231, 15, "97"},
};

TEST(TerminalColours, TheSixteenTextColoursInEachDepth) {
    const Vga vga = Mode_3();
    for (int i = 0; i < 16; ++i) {
        const ColourCase& c = TextColours[i];
        SCOPED_TRACE(c.name);
        const Rgb colour = Attribute_Colour(vga, std::uint8_t(i));
        EXPECT_EQ(Pen_For(colour, colour, ColourMode::TrueColour).fg, c.rgb);
        EXPECT_EQ(Pen_For(colour, colour, ColourMode::Palette256).fg, std::uint32_t(c.cube));
        EXPECT_EQ(Pen_For(colour, colour, ColourMode::Ansi16).bg, std::uint32_t(c.ansi));
        EXPECT_EQ(Sgr_On_Black(colour, ColourMode::Palette256), "\x1b[0;38;5;" + std::to_string(c.cube) + ";48;5;16m");
        EXPECT_EQ(Sgr_On_Black(colour, ColourMode::Ansi16), std::string("\x1b[0;") + c.sgr + ";40m");
    }
}

// A fade halfway: every DAC value halved (42 to 21, 21 to 10, 63 to 31).
TEST(TerminalColours, TheTextColoursFadedToHalfIn256Colours) {
    Vga vga = Mode_3();
    for (std::uint8_t& v : vga.dac.rgb) v = std::uint8_t(v / 2);
    struct Faded {
        const char* name;
        std::uint32_t rgb;
        int cube;
    };
    constexpr Faded Half[16] = {
        {"black", 0x000000, 16},      {"blue", 0x000055, 17},          {"green", 0x005500, 22},
        {"cyan", 0x005555, 23},       {"red", 0x550000, 52},           {"magenta", 0x550055, 53},
        {"brown", 0x552800, 52},      {"light grey", 0x555555, 240},   {"dark grey", 0x282828, 235},
        {"light blue", 0x28287D, 18}, {"light green", 0x287D28, 28},   {"light cyan", 0x287D7D, 30},
        {"light red", 0x7D2828, 88},  {"light magenta", 0x7D287D, 90}, {"yellow", 0x7D7D28, 100},
        {"white", 0x7D7D7D, 244},
    };
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(Half[i].name);
        const Rgb colour = Attribute_Colour(vga, std::uint8_t(i));
        EXPECT_EQ(Pen_For(colour, colour, ColourMode::TrueColour).fg, Half[i].rgb);
        EXPECT_EQ(Pen_For(colour, colour, ColourMode::Palette256).fg, std::uint32_t(Half[i].cube));
    }
}

}  // namespace
}  // namespace platform::terminal
