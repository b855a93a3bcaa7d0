/*
 * Runs the video routines on a headless machine and checks the characters, attributes and cursor
 * they leave, either in the final snapshot or by looking at memory during the run. Run_Video
 * serves the tests that need nothing but the snapshot. Video_Start_Up must come first, since it
 * picks the video memory, the target and the retrace waiting from the adapter; tests that change
 * those do so after it. Screen positions are 1-based, and a cell is a character byte followed by
 * an attribute byte.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/run_time/console.h"
#include "screen/tests/store_watch.h"
#include "screen/video.h"

namespace screen {
namespace {

using platform::AdapterKind;
using platform::HeadlessFrontEnd;
using platform::MachineConfig;
using platform::ScreenSnapshot;

// Runs Body after the video start-up on a fresh machine; returns the screen
// it leaves.
ScreenSnapshot Run_Video(const std::function<void()>& body, MachineConfig config = {}) {
    HeadlessFrontEnd fe;
    fe.Run(
        [&] {
            Video_Start_Up();
            body();
        },
        config);
    return fe.Final_Screen();
}

// Drops the blank tail of a row so that it can be compared with the written part alone.
std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// 3 * 16 + 11 = 59 = 0x3B. A foreground above 15 spills into the background half: 17 on 0 gives
// 0x11.
TEST(ColourByte, ComposesBackgroundTimesSixteenPlusForeground) {
    EXPECT_EQ(Colour_Byte(11, 3), 0x3B);
    EXPECT_EQ(Colour_Byte(15, 1), 0x1F);
    EXPECT_EQ(Colour_Byte(0, 9), 0x90);
    EXPECT_EQ(Colour_Byte(17, 0), 0x11);  // the foreground is not masked
}

TEST(PutText, WritesAtMostEightyCellsAndWrapsToTheNextRow) {
    auto s = Run_Video([] {
        // Row 25 is the last one, so a text longer than 80 cells would run off the screen here.
        Put_Coloured_Text(1, 25, 11, 3, ByteString(std::string(100, 'x')));
        // Columns 75..80 take six characters; the other four go to the start of row 2.
        Put_Text(75, 1, 0x1F, "0123456789");
        Put_Text(5, 5, 0x4E, "");
    });
    for (int x = 1; x <= 80; ++x) {
        ASSERT_EQ(s.Char(x, 25), 'x');
        ASSERT_EQ(s.Attr(x, 25), 0x3B);
    }
    EXPECT_EQ(s.Text(75, 1, 6), "012345");
    EXPECT_EQ(s.Text(1, 2, 4), "6789");
    EXPECT_EQ(s.Attr(1, 2), 0x1F);
    EXPECT_EQ(s.Char(5, 2), ' ');
    EXPECT_EQ(s.Attr(5, 5), 0x07);
}

TEST(PutText, CellsBeyondTheScreenAreNotWritten) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Video_Start_Up();
        platform::Machine& m = platform::The_Machine();
        // Offset 4000 is the first word after the 80 * 25 cells of two bytes.
        m.Poke_Word(0xB800, 4000, 0x1234);
        Put_Text(75, 25, 0x1F, "0123456789");
        EXPECT_EQ(m.Peek_Word(0xB800, 4000), 0x1234);
        // Offset 3998 is the last cell, column 80 of row 25, which takes the sixth character.
        EXPECT_EQ(m.Peek(0xB800, 3998), '5');
    });
}

// Without the CGA's retrace waits a text goes out as one block: the same
// byte stores, in the same order, as the cell-by-cell stores made with
// them, wherever the text and the target lie.
TEST(PutText, StoresTheSameBytesInOrderWithOrWithoutTheRetraceWaits) {
    struct Case {
        const char* what;
        int x, y;
        std::size_t length;
        FarAddress target;
        std::size_t bytes_stored;
    };
    // Cells outside the screen are skipped and two bytes are stored for the others. Starting at
    // column 0 of row 1 loses one of 5 cells, which leaves 8 bytes. Target offset 0xFFF1 is 15
    // bytes before the segment end, so the end falls between the two bytes of a cell.
    const Case cases[] = {
        {"a row", 1, 1, 80, {0xB800, 0}, 160},
        {"cut at the screen's end", 75, 25, 10, {0xB800, 0}, 12},
        {"begun before the screen", 0, 1, 5, {0xB800, 0}, 8},
        {"wholly before it", 1, 0, 40, {0xB800, 0}, 0},
        {"nothing", 5, 5, 0, {0xB800, 0}, 0},
        {"into a buffer", 10, 3, 30, {0x9000, 0x0100}, 60},
        {"across the target's segment end", 1, 1, 20, {0x9000, 0xFFF1}, 40},
    };
    for (const Case& c : cases) {
        auto stores_with = [&](bool snow) {
            std::vector<std::pair<std::uint32_t, std::uint8_t>> stores;
            HeadlessFrontEnd fe;
            fe.Run([&] {
                Video_Start_Up();
                // Target and snow setting are changed after the start-up, which would overwrite
                // them.
                ScreenTarget = c.target;
                SnowCheck = snow;
                platform::The_Machine().on_memory_write = [&](std::uint32_t linear, std::uint8_t value) {
                    stores.push_back({linear, value});
                };
                std::string text;
                for (std::size_t i = 0; i < c.length; ++i) text += char('A' + i % 26);
                Put_Text(std::uint8_t(c.x), std::uint8_t(c.y), 0x1E, ByteString(text));
                // The callback refers to local variables, so it is removed once the text is out.
                platform::The_Machine().on_memory_write = nullptr;
                SnowCheck = false;
            });
            return stores;
        };
        const auto cell_by_cell = stores_with(true), as_block = stores_with(false);
        EXPECT_EQ(as_block, cell_by_cell) << c.what;
        // Equal lists alone would also pass if both were empty or cut at the same wrong place.
        EXPECT_EQ(cell_by_cell.size(), c.bytes_stored) << c.what;
    }
}

TEST(PutText, DoesNotMoveTheCursor) {
    auto s = Run_Video([] {
        platform::Go_To_XY(3, 4);
        Put_Text(10, 10, 0x07, "text");
    });
    EXPECT_EQ(s.cursor_column, 3);
    EXPECT_EQ(s.cursor_row, 4);
}

TEST(RepeatChar, CountsModulo256AndOneCharacterAboveEighty) {
    struct Case {
        int count;
        std::size_t length;
    };
    // The count is first taken modulo 256, and a result above 80 then becomes 1: -1 becomes 255
    // and so 1, while -176 becomes 80 and stays.
    for (Case c :
         {Case{0, 0}, Case{1, 1}, Case{80, 80}, Case{81, 1}, Case{255, 1}, Case{256, 0}, Case{-1, 1}, Case{-176, 80}})
        EXPECT_EQ(Repeat_Char(c.count, '*').Length(), c.length) << c.count;
}

TEST(PutCentredText, OddSpareGoesRightAndLongTextsStartAtX1) {
    struct Case {
        std::size_t length;
        int x1, x2;
        int start;
    };
    // Four characters in 1..80 leave 76 spare, so 38 go before them and they start at 39; three
    // leave 77 and start there too. A text wider than the area, or an area with X2 before X1,
    // starts at X1.
    for (Case c : {Case{4, 1, 80, 39}, Case{3, 1, 80, 39}, Case{80, 1, 80, 1}, Case{90, 1, 80, 1}, Case{2, 10, 12, 10},
                   Case{5, 20, 10, 20}}) {
        auto s = Run_Video([&] {
            Put_Centred_Text(std::uint8_t(c.x1), std::uint8_t(c.x2), 3, 15, 1, ByteString(std::string(c.length, '#')));
        });
        int first = 0;
        for (int x = 1; x <= 80 && !first; ++x)
            if (s.Char(x, 3) == '#') first = x;
        EXPECT_EQ(first, c.start) << c.length << " in " << c.x1 << ".." << c.x2;
        EXPECT_EQ(s.Attr(first, 3), 0x1F);
    }
}

TEST(BlankArea, ClipsTheRightEdgeToColumnEighty) {
    auto s = Run_Video([] {
        Put_Text(1, 4, 0x07, ByteString(std::string(80, 'a')));
        // Row 4 is filled as well because a right edge left at 95 would run over into its first 15
        // columns.
        Put_Text(1, 3, 0x07, ByteString(std::string(80, 'a')));
        Blank_Area(70, 3, 95, 3, 7, 0);
        Blank_Area(1, 9, 5, 8, 7, 1);  // Y1 > Y2: nothing
    });
    EXPECT_EQ(Trim(s.Row(3)), std::string(69, 'a'));
    EXPECT_EQ(s.Row(4), std::string(80, 'a'));
    EXPECT_EQ(s.Attr(1, 8), 0x07);
}

// The text is put down before the frame, so its survival shows that the frame writes nothing but
// its border.
TEST(DrawFrame, DoubleFrameLeavesTheInside) {
    auto s = Run_Video([] {
        Put_Text(3, 3, 0x4E, "in");
        Draw_Frame(1, 1, 10, 5, 15, 1, 2);
    });
    EXPECT_EQ(s.Text(1, 1, 10), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
    for (int y = 2; y <= 4; ++y) {
        EXPECT_EQ(s.Char(1, y), 0xBA);
        EXPECT_EQ(s.Char(10, y), 0xBA);
        EXPECT_EQ(s.Attr(10, y), 0x1F);
    }
    EXPECT_EQ(s.Text(1, 5, 10), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
    EXPECT_EQ(s.Text(3, 3, 2), "in");
    EXPECT_EQ(s.Attr(3, 3), 0x4E);
}

TEST(DrawFrame, KindsAndDegenerateHeights) {
    struct Case {
        int kind;
        const char* top;
        const char* side;
    };
    // Kinds 0 to 4 here select blanks or line characters; 7 is drawn as character 7 itself. The
    // kind counts modulo 256, so 263 = 256 + 7 looks the same.
    for (Case c : {Case{0, "    ", " "}, Case{1, "\xDA\xC4\xC4\xBF", "\xB3"}, Case{3, "\xD6\xC4\xC4\xB7", "\xBA"},
                   Case{4, "\xD5\xCD\xCD\xB8", "\xB3"}, Case{7, "\x07\x07\x07\x07", "\x07"},
                   Case{263, "\x07\x07\x07\x07", "\x07"}}) {
        auto s = Run_Video([&] { Draw_Frame(1, 1, 4, 3, 7, 0, c.kind); });
        EXPECT_EQ(s.Text(1, 1, 4), c.top) << c.kind;
        EXPECT_EQ(s.Text(1, 2, 1), c.side) << c.kind;
    }
    // Y2 = Y1 + 1: no side rows.  Y2 = Y1: the bottom overwrites the top.
    auto s = Run_Video([] {
        Draw_Frame(1, 1, 4, 2, 7, 0, 1);
        Draw_Frame(1, 5, 4, 5, 7, 0, 1);
    });
    EXPECT_EQ(s.Text(1, 2, 4), "\xC0\xC4\xC4\xD9");
    EXPECT_EQ(s.Text(1, 5, 4), "\xC0\xC4\xC4\xD9");
}

TEST(DrawFilledFrame, BlanksTheInsideInTheFrameColours) {
    auto s = Run_Video([] {
        Put_Text(1, 2, 0x07, ByteString(std::string(80, 'z')));
        // The 'z' in column 7 must survive just right of the frame, while columns 2..5 are blanked
        // with attribute 4 * 16 + 14 = 0x4E.
        Draw_Filled_Frame(1, 1, 6, 3, 14, 4, 1);
    });
    EXPECT_EQ(s.Text(1, 2, 7), "\xB3    \xB3z");
    EXPECT_EQ(s.Attr(3, 2), 0x4E);
}

// What start-up should find for one adapter; the retrace waiting is expected on the CGA alone.
struct AdapterCase {
    AdapterKind kind;
    std::uint8_t mode;
    bool ega_or_vga;
    FarAddress base;
    bool snow, colour;
};

TEST(VideoStartUp, PicksVideoMemoryByModeAndAdapter) {
    for (AdapterCase c : {AdapterCase{AdapterKind::Vga, 3, true, {0xB800, 0}, false, true},
                          AdapterCase{AdapterKind::Ega, 3, true, {0xB800, 0}, false, true},
                          AdapterCase{AdapterKind::Cga, 3, false, {0xB800, 0}, true, true},
                          AdapterCase{AdapterKind::Monochrome, 7, false, {0xB000, 0}, false, false}}) {
        HeadlessFrontEnd fe;
        fe.Run(
            [&] {
                Video_Start_Up();
                EXPECT_EQ(Current_Video_Mode(), c.mode);
                EXPECT_EQ(Has_Ega_Or_Vga(), c.ega_or_vga);
                EXPECT_EQ(VideoBase, c.base);
                EXPECT_EQ(ScreenTarget, c.base);
                EXPECT_EQ(SnowCheck, c.snow);
                EXPECT_EQ(ColourDisplay, c.colour);
            },
            MachineConfig{c.kind});
    }
}

// Four characters make eight byte stores. Interrupts must be off during them and on again
// afterwards.
TEST(VideoStartUp, OnACgaEveryStoreWaitsForARetraceWithInterruptsOff) {
    HeadlessFrontEnd fe;
    testing::StoreWatch watch;
    fe.Run(
        [&] {
            Video_Start_Up();
            // Watching begins after the start-up so that its own stores are not counted.
            watch.Start();
            Put_Text(1, 1, 0x07, "snow");
            watch.Stop();
            EXPECT_TRUE(platform::The_Machine().Interrupts_Enabled());
        },
        MachineConfig{AdapterKind::Cga});
    EXPECT_EQ(watch.stores, 8);
    EXPECT_EQ(watch.with_interrupts_on, 0);
    EXPECT_EQ(watch.outside_retrace, 0);
    EXPECT_EQ(fe.Final_Screen().Text(1, 1, 4), "snow");
}

TEST(Cursor, ShapesOnColourAndMonochromeDisplays) {
    struct Case {
        AdapterKind kind;
        // The cursor routine under test, called once the adapter is known, since the scan lines it
        // sets depend on the display: the bottom line is 7 on colour and 13 on monochrome.
        void (*shape)();
        std::uint8_t top, bottom;
    };
    for (Case c :
         {Case{AdapterKind::Vga, Block_Cursor, 0, 7}, Case{AdapterKind::Vga, Line_Cursor, 6, 7},
          Case{AdapterKind::Monochrome, Block_Cursor, 0, 13}, Case{AdapterKind::Monochrome, Line_Cursor, 12, 13}}) {
        HeadlessFrontEnd fe;
        fe.Run(
            [&] {
                Video_Start_Up();
                c.shape();
                std::uint8_t x, y, top, bottom;
                Read_Cursor(x, y, top, bottom);
                EXPECT_EQ(top, c.top);
                EXPECT_EQ(bottom, c.bottom);
            },
            MachineConfig{c.kind});
        EXPECT_TRUE(fe.Final_Screen().cursor_visible);
    }
}

TEST(Cursor, HiddenCursorAndPositionRoundTrip) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Video_Start_Up();
        No_Cursor();
        std::uint8_t x, y, top, bottom;
        Read_Cursor(x, y, top, bottom);
        EXPECT_EQ(top, 0);  // the BIOS keeps 2000h: masked to 0..15 both are 0
        EXPECT_EQ(bottom, 0);
        // The bottom right corner checks the largest 1-based position; Move_Cursor is then read
        // back in the same way.
        Set_Cursor_Position(80, 25);
        Read_Cursor(x, y, top, bottom);
        EXPECT_EQ(x, 80);
        EXPECT_EQ(y, 25);
        Move_Cursor(5, 6);
        Read_Cursor(x, y, top, bottom);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 6);
    });
    // Moving the cursor twice must not have made it visible again.
    EXPECT_FALSE(fe.Final_Screen().cursor_visible);
}

}  // namespace
}  // namespace screen
