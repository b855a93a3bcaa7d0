#include "history/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/font/standard_font.h"
#include "platform/pc/vga_draw.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"
#include "vga/palette.h"

namespace history {
namespace {

using platform::HeadlessFrontEnd;
using platform::PaletteRecord;
using Palette = std::array<std::uint8_t, 768>;

constexpr std::uint8_t KnownBug = 237;  // the small phi of code page 437

std::uint8_t Char(int x, int y) { return HistoryScreen[std::size_t(((y - 1) * 80 + (x - 1)) * 2)]; }
std::uint8_t Attr(int x, int y) { return HistoryScreen[std::size_t(((y - 1) * 80 + (x - 1)) * 2 + 1)]; }
std::string Text(int x, int y, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(char(Char(x + i, y)));
    return s;
}
bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// A palette unlike the mode-3 one, with largest value 40: the fades must
// return to whatever was on the adapter, not to a built-in table.
Palette Odd_Palette() {
    Palette p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = std::uint8_t((i * 11 + i / 7) % 41);
    return p;
}

struct HistoryRunRecord {
    HeadlessFrontEnd front_end;
    platform::ProgramResult result;
    Palette start_palette{};
    bool key_waiting_at_end = false;
    std::uint8_t key_at_end = 0;
    std::uint16_t cursor_shape = 0;  // as the BIOS keeps it (0040:0060)

    // Runs history as the program's main block, after the console start-up,
    // with Prompt on the screen first (as DOS leaves it) and Palette, when
    // given, on the adapter.
    void Go(const Palette* palette = nullptr) {
        result = front_end.Run([&] {
            if (palette) platform::The_Machine().Display_Mutable().dac.rgb = *palette;
            start_palette = platform::The_Machine().Display().dac.rgb;
            platform::Write_Text("C:\\>history");
            platform::Write_Line_End();
            History_Main();
            cursor_shape = platform::The_Machine().Peek_Word(0x40, 0x60);
            key_waiting_at_end = platform::Key_Pressed();
            if (key_waiting_at_end) key_at_end = platform::Read_Key();
        });
    }
};

// ----- the image -----

TEST(HistoryScreenImage, EveryCellIsBrightWhiteOnBlack) {
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(Attr(x, y), 0x0F) << "column " << x << " row " << y;
}

TEST(HistoryScreenImage, RowsHoldTheirRoles) {
    // Title centred: the blanks either side differ by at most one.
    const std::string title = Text(1, 1, 80);
    ASSERT_FALSE(Blank(title));
    const auto left = title.find_first_not_of(' ');
    const auto right = 79 - title.find_last_not_of(' ');
    EXPECT_LE(std::max(left, right) - std::min(left, right), 1u) << title;
    for (int y : {2, 22, 24, 25}) EXPECT_TRUE(Blank(Text(1, y, 80))) << "row " << y;
    EXPECT_EQ(Text(1, 4, 80), std::string(80, '-'));
    EXPECT_EQ(Text(1, 21, 80), std::string(79, '-') + " ");
    EXPECT_EQ(Char(22, 3), 'K');
    EXPECT_NE(Text(1, 3, 8).find("Version"), std::string::npos);
    EXPECT_NE(Text(10, 3, 10).find("Date"), std::string::npos);
}

TEST(HistoryScreenImage, TableColumnsHoldOnTheHeadingsAndEveryBodyRow) {
    const std::set<std::uint8_t> marks = {'~', '+', '-', KnownBug, '*'};
    for (int y = 3; y <= 20; ++y) {
        if (y == 4) continue;
        SCOPED_TRACE("row " + std::to_string(y));
        for (int x : {9, 20, 24, 80}) EXPECT_EQ(Char(x, y), '|') << "column " << x;
        EXPECT_EQ(Char(21, y), ' ');
        EXPECT_EQ(Char(23, y), ' ');
        EXPECT_EQ(Char(25, y), ' ') << "description indented";
        if (y == 3) continue;
        if (Char(22, y) != ' ') {
            EXPECT_TRUE(marks.count(Char(22, y))) << "kind mark " << int(Char(22, y));
        }
        const std::string version = Text(1, y, 8), date = Text(10, y, 10);
        if (y == 5) {
            EXPECT_NE(version.find("0.12a"), std::string::npos) << version;
            EXPECT_EQ(date, " 10/10/94 ");
        } else {
            EXPECT_TRUE(Blank(version)) << "continuation: " << version;
            EXPECT_TRUE(Blank(date)) << "continuation: " << date;
        }
    }
    // The release's own line is news, and it has four known bugs.
    EXPECT_EQ(Char(22, 5), '~');
    int bugs = 0;
    for (int y = 5; y <= 20; ++y) bugs += Char(22, y) == KnownBug;
    EXPECT_EQ(bugs, 4);
}

TEST(HistoryScreenImage, TheKeyLineExplainsTheFiveMarks) {
    const std::string key = Text(1, 23, 80);
    EXPECT_NE(key.find("KEY"), std::string::npos);
    for (const std::string& entry :
         {std::string("~ release news"), std::string("+ added feature"), std::string("- removed feature"),
          std::string("\xED known bug"), std::string("* bug fix")})
        EXPECT_NE(key.find(entry), std::string::npos) << entry;
}

// ----- the run -----

TEST(HistoryRun, EndsWithItsScreenAtTheStartUpPaletteAndTheCursorOnRow25) {
    const Palette odd = Odd_Palette();
    for (const Palette* palette : {static_cast<const Palette*>(nullptr), &odd}) {
        SCOPED_TRACE(palette ? "odd palette" : "mode-3 palette");
        HistoryRunRecord run;
        run.Go(palette);
        EXPECT_EQ(run.result.exit_status, 0);
        EXPECT_FALSE(run.result.input_exhausted);
        const platform::ScreenSnapshot& end = run.front_end.Final_Screen();
        EXPECT_EQ(end.cells, HistoryScreen);
        EXPECT_EQ(end.cursor_column, 1);
        EXPECT_EQ(end.cursor_row, 25);
        EXPECT_TRUE(end.cursor_visible);
        EXPECT_EQ(run.cursor_shape, 0x0506);
        // The BIOS draws the 8-line shape as the 16-line cell's underline.
        EXPECT_EQ(end.cursor_start, 13);
        EXPECT_EQ(end.cursor_end, 14);
        EXPECT_EQ(run.front_end.Final_Display().dac.rgb, run.start_palette);
        EXPECT_FALSE(run.key_waiting_at_end);
    }
}

// The last frame is drawn in the BIOS font of a 9-dot mode: the letters
// and digits redrawn for 9-dot cells ('V', 'W', 'Z', 'T', '0', ...) show
// their alternate shapes, every other cell the 8x16 glyph.
TEST(HistoryRun, TheLastFrameShowsTheNineDotAlternates) {
    HistoryRunRecord run;
    run.Go();
    // A frame in the cursor's off phase: every cell is its glyph alone.
    const platform::VgaPicture frame = platform::Draw_Frame(run.front_end.Final_Display(), 8);
    ASSERT_EQ(frame.width, 720);
    ASSERT_EQ(frame.height, 400);
    const platform::Rgb black{};
    int alternates = 0;
    std::string alternate_codes;
    for (int cell = 0; cell < 2000; ++cell) {
        const std::uint8_t code = HistoryScreen[std::size_t(cell * 2)];
        const int x0 = cell % 80 * 9, y0 = cell / 80 * 16;
        bool differs = false;
        for (int row = 0; row < 16; ++row) {
            const std::uint8_t want = platform::NineDotFont8x16[std::size_t(code * 16 + row)];
            differs = differs || want != platform::StandardFont8x16[std::size_t(code * 16 + row)];
            std::uint8_t drawn = 0;
            for (int column = 0; column < 8; ++column)
                if (frame.Pixel(x0 + column, y0 + row) != black) drawn = std::uint8_t(drawn | (0x80 >> column));
            ASSERT_EQ(drawn, want) << "cell " << cell << " code " << int(code) << " row " << row;
        }
        if (differs) {
            ++alternates;
            if (alternate_codes.find(char(code)) == std::string::npos) alternate_codes += char(code);
        }
    }
    EXPECT_GT(alternates, 0);
    for (char c : std::string("VWZT0")) EXPECT_NE(alternate_codes.find(c), std::string::npos) << c;
}

TEST(HistoryRun, TheScreenChangesOnlyWhileTheScreenIsBlack) {
    HistoryRunRecord run;
    run.Go();
    const auto& writes = run.front_end.Palette_Writes();
    // 63 steps out, 63 in, and the saved palette once more; 5 ms a step.
    ASSERT_EQ(writes.size(), 63u + 63u + 1u);
    EXPECT_EQ(writes[62].dac, Palette{});
    EXPECT_EQ(writes[62].time_us, 62u * 5000);
    EXPECT_EQ(writes[63].time_us, 63u * 5000);
    EXPECT_EQ(run.front_end.Now_Ms(), 126 * 5.0);
    // The prompt stays through the fade-out; the history screen is there
    // from the end of the last fade-out step, when everything is black.
    EXPECT_EQ(run.front_end.Screen_At(314.9).Text(1, 1, 11), "C:\\>history");
    EXPECT_EQ(run.front_end.Screen_At(315).cells, HistoryScreen);
    EXPECT_NE(run.front_end.Screen_At(0).cells, HistoryScreen);
}

TEST(HistoryRun, AKeyDuringTheFadeInEndsItAfterThatStepAndStaysWaiting) {
    // Fade-in steps start at 315, 320, 325 ms; the key comes in the third.
    HistoryRunRecord run;
    run.front_end.Key_At(327, "q");
    run.Go();
    EXPECT_EQ(run.result.exit_status, 0);
    const auto& writes = run.front_end.Palette_Writes();
    ASSERT_EQ(writes.size(), 63u + 3u + 1u);
    EXPECT_EQ(writes.back().dac, run.start_palette);
    EXPECT_EQ(run.front_end.Final_Display().dac.rgb, run.start_palette);
    EXPECT_EQ(run.front_end.Final_Screen().cells, HistoryScreen);
    EXPECT_TRUE(run.key_waiting_at_end);
    EXPECT_EQ(run.key_at_end, 'q');
}

TEST(HistoryRun, AKeyBeforeTheFadeOutStopsTheFadeInAfterItsFirstStep) {
    HistoryRunRecord run;
    run.front_end.Key_At(0, "Enter");
    run.Go();
    const auto& writes = run.front_end.Palette_Writes();
    ASSERT_EQ(writes.size(), 63u + 1u + 1u);
    EXPECT_EQ(writes[62].dac, Palette{}) << "the fade-out ran its full length";
    EXPECT_EQ(writes.back().dac, run.start_palette);
    EXPECT_TRUE(run.key_waiting_at_end);
    EXPECT_EQ(run.key_at_end, '\r');
}

}  // namespace
}  // namespace history
