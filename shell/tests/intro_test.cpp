#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/font/standard_font.h"
#include "platform/pc/interrupt_registers.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"
#include "shell/apply.h"
#include "shell/intro.h"
#include "vga/char_set.h"

namespace shell {
namespace {

using platform::AdapterKind;
using platform::HeadlessFrontEnd;
using platform::MachineConfig;
using platform::ScreenSnapshot;

const std::string Row7 = "iNiTiALiZiNG...";
const std::string Row9 = "EGA/VGA System Detected..";
const std::string FatalMessage = "Requires EGA/VGA Graphics :>";

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
}

using Glyph = std::array<std::uint8_t, 16>;

Glyph Plane_Glyph(const platform::Vga& vga, int code) {
    Glyph g{};
    for (int r = 0; r < 16; ++r) g[r] = vga.Glyph_Row(static_cast<std::uint8_t>(code), r);
    return g;
}

Glyph Table_Glyph(const std::uint8_t* rows) {
    Glyph g{};
    std::copy(rows, rows + 16, g.begin());
    return g;
}

Glyph Standard_Glyph(int code) { return Table_Glyph(platform::StandardFont8x16.data() + code * 16); }

// A shape no glyph set has, written into the character generator early in
// the intro so that the moment the intro's glyph load replaces it shows.
constexpr Glyph Marker{0xFF, 0x81, 0x81, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xAA, 0x55, 0xAA, 0x55, 0x00, 0x00, 0xFF, 0x18};
constexpr int MarkerCode = 'A';

// The CRTC cursor lines the BIOS sets for the shape word Cx on Config's
// adapter (a VGA BIOS scales the lines to its 16-line cells).
std::pair<int, int> Crtc_Lines_For(std::uint16_t cx, const MachineConfig& config) {
    HeadlessFrontEnd fe;
    fe.Run(
        [cx] {
            platform::InterruptRegisters regs;
            regs.AX = 0x0100;
            regs.CX = cx;
            platform::The_Machine().Call_Interrupt(0x10, regs);
        },
        config);
    return {fe.Final_Screen().cursor_start, fe.Final_Screen().cursor_end};
}

// apply's start-up and main block up to the main menu, which would clear
// the intro away at once.
void Up_To_The_Menu() {
    Start_Up_Services();
    Hide_Cursor();
    Run_Intro();
    Show_Cursor();
}

TEST(Intro, FirstLineAloneForThreeQuartersOfASecondThenTheSecondThenTheGlyphs) {
    HeadlessFrontEnd fe;
    Glyph marker_at_1499{};
    bool cursor_hidden_in_intro = false;
    fe.Call_At(1, [](platform::Machine&) { vga::Load_Glyph(MarkerCode, Marker.data()); });
    fe.Call_At(1499, [&](platform::Machine& m) {
        marker_at_1499 = Plane_Glyph(m.Display(), MarkerCode);
        cursor_hidden_in_intro = m.Display().crtc.Cursor_Disabled();
    });
    platform::ProgramResult result = fe.Run(Up_To_The_Menu, MachineConfig{AdapterKind::Vga});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.input_exhausted);

    // Row 9 appears exactly 750 ms after row 7, and not a moment before.
    bool row7_seen = false;
    for (const ScreenSnapshot& s : fe.Timeline()) {
        std::string row7 = Trimmed(s.Row(7)), row9 = Trimmed(s.Row(9));
        if (s.time_us < 750000) {
            EXPECT_TRUE(row9.empty()) << "row 9 at " << s.time_us << " us: " << row9;
            if (row7 == Row7) row7_seen = true;
        } else {
            EXPECT_EQ(row7, Row7) << s.time_us;
            EXPECT_EQ(row9, Row9) << s.time_us;
        }
    }
    EXPECT_TRUE(row7_seen);
    EXPECT_EQ(Trimmed(fe.Screen_At(749.9).Row(9)), "");
    EXPECT_EQ(Trimmed(fe.Screen_At(750).Row(9)), Row9);

    // The glyphs change 750 ms after row 9, with the text still on screen;
    // until then the character generator holds what it held.
    EXPECT_EQ(marker_at_1499, Marker);
    EXPECT_TRUE(cursor_hidden_in_intro);
    EXPECT_DOUBLE_EQ(fe.Now_Ms(), 1500.0);
    const platform::Vga& display = fe.Final_Display();
    EXPECT_EQ(Plane_Glyph(display, MarkerCode), Table_Glyph(vga::Glyph_Of(vga::CustomGlyphs, MarkerCode)));
    for (int code : {33, 179, 219, 254, 255}) {
        EXPECT_EQ(Plane_Glyph(display, code), Table_Glyph(vga::Glyph_Of(vga::CustomGlyphs, code))) << code;
    }
    for (int code : {0, 1, 32}) EXPECT_EQ(Plane_Glyph(display, code), Standard_Glyph(code)) << code;
    EXPECT_EQ(Trimmed(fe.Final_Screen().Row(7)), Row7);
    EXPECT_EQ(Trimmed(fe.Final_Screen().Row(9)), Row9);
}

// Foreground per column of the two lines; the background is the console's.
const std::vector<int> Row7_Colours = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 11, 3, 3, 3, 3};
const std::vector<int> Row9_Colours = {7, 15, 15, 15, 15, 15, 15,                   // EGA/VGA
                                       7, 7,  15, 15, 15, 15, 15,                   // " System"
                                       7, 7,  15, 15, 15, 15, 15, 15, 15, 15, 15};  // " Detected.."

struct BackgroundCase {
    const char* name;
    std::uint8_t console_attribute;  // set before the intro runs; 0: as the console started
};

class IntroColours : public testing::TestWithParam<BackgroundCase> {};

TEST_P(IntroColours, EachPieceInItsColourOnTheConsoleBackground) {
    const BackgroundCase& c = GetParam();
    HeadlessFrontEnd fe;
    std::uint8_t attribute = 0;
    fe.Run([&] {
        if (c.console_attribute != 0) platform::Set_Text_Attribute(c.console_attribute);
        attribute = platform::Text_Attribute();
        Up_To_The_Menu();
    });
    const ScreenSnapshot& s = fe.Final_Screen();
    const int background = attribute & 0xF0;
    ASSERT_EQ(s.Text(1, 7, 15), Row7);
    ASSERT_EQ(s.Text(1, 9, 25), Row9);
    for (int x = 1; x <= 15; ++x) EXPECT_EQ(s.Attr(x, 7), background | Row7_Colours[x - 1]) << "row 7 column " << x;
    for (int x = 1; x <= 25; ++x) EXPECT_EQ(s.Attr(x, 9), background | Row9_Colours[x - 1]) << "row 9 column " << x;
    // The cleared screen around them is in the console attribute.
    EXPECT_EQ(s.Char(16, 7), ' ');
    EXPECT_EQ(s.Attr(16, 7), attribute);
    EXPECT_EQ(s.Attr(1, 8), attribute);
    // The cursor is shown with lines 5..6 after the intro, right after the text.
    EXPECT_TRUE(s.cursor_visible);
    EXPECT_EQ(std::make_pair(s.cursor_start, s.cursor_end), Crtc_Lines_For(0x0506, MachineConfig{}));
    EXPECT_EQ(s.cursor_column, 26);
    EXPECT_EQ(s.cursor_row, 9);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, IntroColours,
                         testing::Values(BackgroundCase{"AsStarted", 0}, BackgroundCase{"Blue", 0x1E}),
                         [](const testing::TestParamInfo<BackgroundCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Intro, WithoutEgaOrVgaTheFatalScreenEndsTheProgram) {
    HeadlessFrontEnd fe;
    platform::ProgramResult result = fe.Run(Apply_Main, MachineConfig{AdapterKind::Cga});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.input_exhausted);

    const ScreenSnapshot& s = fe.Final_Screen();
    // Every cell is the fatal screen's, except the message on row 4.
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            if (y == 4 && x >= 16 && x < 16 + int(FatalMessage.size())) continue;
            std::size_t at = std::size_t(((y - 1) * 80 + (x - 1)) * 2);
            ASSERT_EQ(s.Char(x, y), FatalScreen[at]) << x << "," << y;
            ASSERT_EQ(s.Attr(x, y), FatalScreen[at + 1]) << x << "," << y;
        }
    }
    EXPECT_EQ(s.Text(16, 4, int(FatalMessage.size())), FatalMessage);
    for (int x = 16; x < 16 + int(FatalMessage.size()); ++x) EXPECT_EQ(s.Attr(x, 4) & 0x0F, 15) << x;
    EXPECT_TRUE(s.cursor_visible);
    EXPECT_EQ(std::make_pair(s.cursor_start, s.cursor_end), Crtc_Lines_For(0x0506, MachineConfig{AdapterKind::Cga}));
    EXPECT_EQ(s.cursor_column, 1);
    EXPECT_EQ(s.cursor_row, 6);
    // Nothing of the intro ran: no animation, no palette, no glyphs.
    for (const ScreenSnapshot& shot : fe.Timeline()) EXPECT_EQ(Trimmed(shot.Row(7)), "");
    EXPECT_TRUE(fe.Palette_Writes().empty());
    platform::Vga standard;
    standard.Load_Standard_Dac();
    standard.Load_Standard_Font();
    standard.Load_Nine_Dot_Alternates();
    EXPECT_EQ(fe.Final_Display().dac.rgb, standard.dac.rgb);
    EXPECT_TRUE(fe.Final_Display().planes[2] == standard.planes[2]);
}

TEST(Intro, StartedFromAGraphicsModeItRunsInColourTextMode) {
    HeadlessFrontEnd fe;
    platform::ProgramResult result = fe.Run(Up_To_The_Menu, MachineConfig{AdapterKind::Vga, 0x12});
    EXPECT_EQ(result.exit_status, 0);
    const ScreenSnapshot& s = fe.Final_Screen();
    EXPECT_EQ(s.video_mode, 3);
    EXPECT_FALSE(fe.Final_Display().gc.Graphics_Mode());
    EXPECT_EQ(s.Text(1, 7, 15), Row7);
    EXPECT_EQ(s.Text(1, 9, 25), Row9);
}

}  // namespace
}  // namespace shell
