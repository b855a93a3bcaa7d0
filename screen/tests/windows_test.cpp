/*
 * Checks the window services on a simulated text-mode machine: saved rectangles, stacked windows,
 * one-line prompts, error reports and start-up. Bodies run inside Run_Windows, which starts the
 * services and patterns the screen first. A body typically takes a picture with Screen_Cells,
 * calls the services and compares a second picture, cell by cell or through Changed, where an
 * empty list means the screen was put back. WindowError, WindowCount and the heap totals catch
 * calls that draw correctly but leak or miscount. Prompt and fatal-error tests read the front
 * end's recorded screens, since the text shows only while the call is waiting.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/run_time/console.h"
#include "platform/run_time/heap.h"
#include "screen/keyboard.h"
#include "screen/tests/store_watch.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace screen {
namespace {

using platform::AdapterKind;
using platform::HeadlessFrontEnd;
using platform::MachineConfig;

using Cells = std::array<std::uint16_t, 2000>;

// Copies the 80 x 25 text screen out of segment 0xB800 in row order, one word per cell with the
// attribute in the high byte. The result is a value, so later drawing does not alter a picture
// already taken.
Cells Screen_Cells() {
    Cells cells;
    for (int i = 0; i < 2000; ++i) cells[i] = platform::The_Machine().Peek_Word(0xB800, std::uint16_t(i * 2));
    return cells;
}

// Takes 1-based screen coordinates, as the services do: (9, 11) is index 10 * 80 + 8 = 808. There
// is no range check, so x must be 1..80 and y 1..25.
std::uint16_t Cell(const Cells& cells, int x, int y) { return cells[(y - 1) * 80 + (x - 1)]; }

// Every cell different from its neighbours, so that a copy that is off by
// a cell or a row shows.
void Fill_With_Pattern() {
    // Attributes run 1..7 and characters '!'..'z', so the pattern holds no space, no frame
    // character and no 0xDB block. Whatever a window draws therefore differs from the cell it
    // covers.
    for (int i = 0; i < 2000; ++i)
        platform::The_Machine().Poke_Word(0xB800, std::uint16_t(i * 2),
                                          std::uint16_t(((i % 7 + 1) << 8) | ('!' + i % 90)));
}

// The cells of Before that differ in After, as "(x,y)" texts.
std::vector<std::string> Changed(const Cells& before, const Cells& after) {
    // Goes in row order and turns index i into column i % 80 + 1 and row i / 80 + 1, so index 808
    // becomes "(9,11)". Texts rather than a count let a failed comparison with an empty list print
    // where the screen differs.
    std::vector<std::string> changed;
    for (int i = 0; i < 2000; ++i)
        if (before[i] != after[i]) {
            char cell[16];
            std::snprintf(cell, sizeof cell, "(%d,%d)", i % 80 + 1, i / 80 + 1);
            changed.push_back(cell);
        }
    return changed;
}

// Runs Body on a fresh machine after the start-up of the screen services,
// on a patterned screen.
platform::ProgramResult Run_Windows(HeadlessFrontEnd& fe, const std::function<void()>& body,
                                    MachineConfig config = {}) {
    // The pattern goes in after the three start-ups and right before Body, so the first picture
    // Body takes is the pattern. This overload returns the program result unchecked, for tests
    // that feed keys or expect the program to end early.
    return fe.Run(
        [&] {
            Video_Start_Up();
            Keyboard_Start_Up();
            Windows_Start_Up();
            Fill_With_Pattern();
            body();
        },
        config);
}

// The same, expecting Body to run to its end (no run-time error).
void Run_Windows(const std::function<void()>& body, MachineConfig config = {}) {
    // The flag is set only if Body returns, so a program that ends inside a service call is caught
    // even with exit status 0. A failed ASSERT in Body leaves just Body: the flag is still set and
    // the failure is reported by the test framework.
    HeadlessFrontEnd fe;
    bool completed = false;
    platform::ProgramResult result = Run_Windows(
        fe,
        [&] {
            body();
            completed = true;
        },
        config);
    EXPECT_TRUE(completed);
    EXPECT_EQ(result.exit_status, 0);
}

// Runs once without and once with the wait for retrace, as SnowCheck is on only for the CGA. The
// watch lives outside the run, so its counts can still be read after the program has ended.
TEST(SaveArea, CopiesRowsIntoTheBufferWithNoGapAndBackOnEveryAdapter) {
    for (AdapterKind kind : {AdapterKind::Vga, AdapterKind::Cga}) {
        testing::StoreWatch watch;
        Run_Windows(
            [&] {
                EXPECT_EQ(SnowCheck, kind == AdapterKind::Cga);
                Cells before = Screen_Cells();
                std::uint16_t buffer[4 * 3 + 1];
                // A guard behind the 3 x 4 cells: a save that leaves gaps between rows or copies
                // one cell too many overwrites it.
                buffer[12] = 0xBEEF;
                // For the first row, columns 78..81 are indexes 157..160 of the screen, and 160 is
                // already (1, 3). The copy follows memory and does not clip at column 80.
                Save_Area(78, 2, 81, 4, buffer);  // 78..81: the run goes on into the next row
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 4; ++column)
                        ASSERT_EQ(buffer[row * 4 + column], before[(1 + row) * 80 + 77 + column])
                            << row << "," << column;
                EXPECT_EQ(buffer[12], 0xBEEF);

                // Wipes the pattern so that a restore that does nothing cannot pass. The watch
                // starts after it, which keeps these stores out of the counts.
                Blank_Area(1, 1, 80, 25, 7, 0);
                watch.Start();
                Restore_Area(78, 2, 81, 4, buffer);
                watch.Stop();
                EXPECT_TRUE(platform::The_Machine().Interrupts_Enabled());
                Cells after = Screen_Cells();
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 4; ++column)
                        EXPECT_EQ(after[(1 + row) * 80 + 77 + column], before[(1 + row) * 80 + 77 + column]);
            },
            MachineConfig{kind});
        // Twelve cells count as 24 stores, two to a cell. A higher count would mean that cells
        // outside the rectangle, or the same cells twice, were written.
        EXPECT_EQ(watch.stores, 12 * 2);
        // On the CGA no store may happen with interrupts on, since an interrupt between the status
        // read and the store could push the store out of the retrace. On the VGA there is nothing
        // to wait for and interrupts stay on throughout.
        EXPECT_EQ(watch.with_interrupts_on, kind == AdapterKind::Cga ? 0 : 12 * 2);
        if (kind == AdapterKind::Cga) {
            EXPECT_EQ(watch.outside_retrace, 0);
        }
    }
}

// Covers the full 2000 cells, the largest rectangle on the screen, and changes each of them in
// between, so a cell left out of either copy shows up.
TEST(SaveArea, SaveThenRestoreUndoesWhateverWasWrittenBetween) {
    Run_Windows([] {
        Cells before = Screen_Cells();
        std::vector<std::uint16_t> buffer(80 * 25);
        Save_Area(1, 1, 80, 25, buffer.data());
        Blank_Area(1, 1, 80, 25, 15, 4);
        Put_Text(1, 1, 0x1F, "overwritten");
        Restore_Area(1, 1, 80, 25, buffer.data());
        EXPECT_EQ(Changed(before, Screen_Cells()), std::vector<std::string>{});
    });
}

// The first case has no rows (y2 = y1 - 1), the other two have no columns (x2 = x1 - 1), the last
// with x2 = 0, the lowest value a byte can hold. The buffer has just 8 cells, and its 0xBEEF
// filling is not in the pattern, so a stray copy in either direction is seen.
TEST(SaveArea, EmptyRectanglesCopyNothing) {
    struct Case {
        std::uint8_t x1, y1, x2, y2;
    };
    for (Case c : {Case{5, 6, 9, 5}, Case{5, 5, 4, 5}, Case{1, 25, 0, 25}}) {
        Run_Windows([&] {
            std::uint16_t buffer[8];
            std::fill(std::begin(buffer), std::end(buffer), 0xBEEF);
            Save_Area(c.x1, c.y1, c.x2, c.y2, buffer);
            for (std::uint16_t cell : buffer) EXPECT_EQ(cell, 0xBEEF);
            Cells before = Screen_Cells();
            Restore_Area(c.x1, c.y1, c.x2, c.y2, buffer);
            EXPECT_EQ(Changed(before, Screen_Cells()), std::vector<std::string>{});
        });
    }
}

// Style 7 is frame kind 2 with a shadow. The shadow lies one column to the left and one row below,
// so the frame (10, 5)-(30, 10) needs (9, 5)-(30, 11) saved, 22 x 7 cells.
TEST(OpenWindow, SavesTheRectangleWithItsShadowAndDrawsADoubleFrameAndTheShadow) {
    Run_Windows([] {
        Cells before = Screen_Cells();
        // A leftover code from an earlier call: a successful open has to clear it.
        WindowError = 9;
        Open_Window(10, 5, 30, 10, 15, 1, 7);
        EXPECT_EQ(WindowError, 0);
        ASSERT_EQ(WindowCount, 1);
        const WindowRecord* w = Window_At(1);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x1, 9);
        EXPECT_EQ(w->y1, 5);
        EXPECT_EQ(w->x2, 30);
        EXPECT_EQ(w->y2, 11);
        // The rows lie in the buffer without gaps, 22 cells each, so (9, 6) is at index 22. They
        // must hold the screen from before the drawing, which shows that the save comes first.
        for (int y = 5; y <= 11; ++y)
            for (int x = 9; x <= 30; ++x)
                ASSERT_EQ(w->buffer[(y - 5) * 22 + (x - 9)], Cell(before, x, y)) << x << "," << y;

        Cells after = Screen_Cells();
        // Attribute 0x1F is foreground 15 on background 1. The coordinates go into the failure
        // message because the checks run in loops.
        auto expect_cell = [&](int x, int y, std::uint8_t ch, std::uint8_t attr) {
            EXPECT_EQ(Cell(after, x, y), (attr << 8) | ch) << x << "," << y;
        };
        expect_cell(10, 5, 201, 0x1F);
        expect_cell(30, 5, 187, 0x1F);
        expect_cell(10, 10, 200, 0x1F);
        expect_cell(30, 10, 188, 0x1F);
        for (int x = 11; x <= 29; ++x) {
            expect_cell(x, 5, 205, 0x1F);
            expect_cell(x, 10, 205, 0x1F);
        }
        for (int y = 6; y <= 9; ++y) {
            expect_cell(10, y, 186, 0x1F);
            expect_cell(30, y, 186, 0x1F);
            for (int x = 11; x <= 29; ++x) expect_cell(x, y, ' ', 0x1F);
        }
        // The shadow starts one row below the top of the frame and stops two columns short of its
        // right edge. Both strips are solid blocks in colour 8 on black.
        for (int y = 6; y <= 11; ++y) expect_cell(9, y, 0xDB, 0x08);
        for (int x = 10; x <= 28; ++x) expect_cell(x, 11, 0xDB, 0x08);

        // Nothing else changed: not (9,5), not columns 29..30 of row 11,
        // nothing outside the saved rectangle.
        for (int y = 1; y <= 25; ++y) {
            for (int x = 1; x <= 80; ++x) {
                bool frame = x >= 10 && x <= 30 && y >= 5 && y <= 10;
                bool shadow = (x == 9 && y >= 6 && y <= 11) || (y == 11 && x >= 10 && x <= 28);
                if (!frame && !shadow) {
                    EXPECT_EQ(Cell(after, x, y), Cell(before, x, y)) << x << "," << y;
                }
            }
        }

        // Closing has to bring back the shadow cells as well as the frame, and afterwards
        // Window_At(1) no longer finds a record.
        Close_Window();
        EXPECT_EQ(WindowCount, 0);
        EXPECT_EQ(Window_At(1), nullptr);
        EXPECT_EQ(Changed(before, Screen_Cells()), std::vector<std::string>{});
    });
}

// Styles 0..4 are the frame kind itself; 5..9 mean kind style - 5 plus a shadow, provided x1 is
// above 1. Style 8 at column 10 thus draws kind 3, whose corner is 214, while style 10 is outside
// both ranges and is drawn as character 10.
TEST(OpenWindow, StyleGivesTheFrameKindAndTheShadowOnlyAwayFromColumnOne) {
    struct Case {
        int x1, style;
        std::uint8_t corner;  // top-left character drawn
        bool shadow;
    };
    const Case cases[] = {
        {10, 0, ' ', false},
        {10, 1, 218, false},
        {10, 2, 201, false},
        {10, 3, 214, false},
        {10, 4, 213, false},
        {10, 5, ' ', true},
        {10, 6, 218, true},
        {10, 8, 214, true},
        {10, 9, 213, true},
        // At column 1 there is no room for the shadow: the style itself is
        // the frame kind, which for 5..9 draws with that character.
        {1, 7, 7, false},
        {1, 2, 201, false},
        {2, 7, 201, true},
        {10, 10, 10, false},
    };
    for (const Case& c : cases) {
        Run_Windows([&] {
            Cells before = Screen_Cells();
            Open_Window(c.x1, 5, c.x1 + 20, 10, 15, 1, c.style);
            Cells after = Screen_Cells();
            EXPECT_EQ(Cell(after, c.x1, 5) & 0xFF, c.corner) << "style " << c.style << " at " << c.x1;
            const WindowRecord* w = Window_At(1);
            ASSERT_NE(w, nullptr);
            // A shadow widens the saved rectangle by one column to the left and one row down;
            // without one the record keeps the frame's own coordinates.
            EXPECT_EQ(w->x1, c.shadow ? c.x1 - 1 : c.x1) << c.style;
            EXPECT_EQ(w->y2, c.shadow ? 11 : 10) << c.style;
            // Column x1 + 1 of row 11 lies inside the shadow's bottom strip, and 0x08DB does not
            // occur in the pattern, so this one cell tells whether a shadow was drawn.
            bool shadow_drawn = Cell(after, c.x1 + 1, 11) == 0x08DB;
            EXPECT_EQ(shadow_drawn, c.shadow) << "style " << c.style << " at " << c.x1;
            Close_Window();
            EXPECT_EQ(Changed(before, Screen_Cells()), std::vector<std::string>{}) << c.style;
        });
    }
}

// The colour goes in the attribute's low half: 4 gives 0x04 in place of the 0x08 that start-up
// sets.
TEST(OpenWindow, TheShadowTakesShadowColour) {
    Run_Windows([] {
        ShadowColour = 4;
        Open_Window(10, 5, 30, 10, 15, 1, 7);
        EXPECT_EQ(Screen_Cells()[(10) * 80 + 8], 0x04DB);  // (9, 11)
    });
}

// Two nested windows show that each keeps its own cursor. The cursor is moved and reshaped after
// each open, so a close that restores nothing, or restores the wrong window's cursor, cannot pass.
TEST(OpenWindow, SavesAndRestoresTheCursorPositionAndShape) {
    Run_Windows([] {
        Set_Cursor_Position(3, 4);
        Set_Cursor_Shape(6, 7);
        Open_Window(10, 5, 30, 10, 15, 1, 2);
        Set_Cursor_Position(20, 20);
        No_Cursor();
        Open_Window(12, 6, 28, 9, 15, 1, 2);  // saves the hidden cursor
        Set_Cursor_Position(1, 1);
        Block_Cursor();

        std::uint8_t x, y, top, bottom;
        Close_Window();
        Read_Cursor(x, y, top, bottom);
        EXPECT_EQ(x, 20);
        EXPECT_EQ(y, 20);
        // A hidden cursor reads back as 0, 0, which is also the pair that makes Set_Cursor_Shape
        // hide it. This is how a hidden cursor survives the save and restore.
        EXPECT_EQ(top, 0);
        EXPECT_EQ(bottom, 0);
        Close_Window();
        Read_Cursor(x, y, top, bottom);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(y, 4);
        EXPECT_EQ(top, 6);
        EXPECT_EQ(bottom, 7);
    });
}

// Ten windows is the limit. The test fills it, goes one over and then unwinds, comparing the
// screen after each close with the picture taken before the matching open.
TEST(OpenWindow, TheEleventhWindowIsDrawnButNotSavedAndTheNextCloseRestoresTheTenth) {
    Run_Windows([] {
        std::vector<Cells> before_window;
        for (int i = 0; i < 10; ++i) {
            before_window.push_back(Screen_Cells());
            // The windows overlap and step right and down, with styles 5..9 in turn so that each
            // has a shadow. The first starts at column 2, the leftmost place where a shadow is
            // drawn. Because they overlap, closing in any order but last-opened-first would leave
            // wrong cells.
            Open_Window(2 + i * 2, 2 + i, 40 + i * 2, 14 + i, 15, i % 8, 5 + i % 5);
            ASSERT_EQ(WindowError, 0) << i;
        }
        ASSERT_EQ(WindowCount, 10);
        // Taken with ten windows open, so the refused eleventh can be shown to take no memory, not
        // even for a moment's leftover record.
        std::size_t heap_before = platform::Mem_Avail();

        Cells before_eleventh = Screen_Cells();
        Open_Window(25, 14, 50, 20, 14, 4, 2);
        EXPECT_EQ(WindowError, 2);
        EXPECT_EQ(WindowCount, 10);
        EXPECT_EQ(platform::Mem_Avail(), heap_before);
        Cells drawn = Screen_Cells();
        EXPECT_EQ(Cell(drawn, 25, 14), 0x4EC9);  // its frame, yellow on red
        EXPECT_EQ(Cell(drawn, 50, 20), 0x4EBC);
        EXPECT_NE(Changed(before_eleventh, drawn), std::vector<std::string>{});

        // The 11th lies inside the 10th's rectangle, so closing the 10th
        // also takes away all of the 11th.
        Close_Window();
        EXPECT_EQ(WindowError, 0);
        EXPECT_EQ(WindowCount, 9);
        EXPECT_EQ(Changed(before_window[9], Screen_Cells()), std::vector<std::string>{});
        // Each close must uncover exactly what was there before that window. An error in one saved
        // rectangle would be reported at its own i.
        for (int i = 8; i >= 0; --i) {
            Close_Window();
            EXPECT_EQ(Changed(before_window[i], Screen_Cells()), std::vector<std::string>{}) << i;
        }
        EXPECT_EQ(WindowCount, 0);
    });
}

// Running out of memory must not stop the drawing; just the way back is lost. 308 bytes take 312
// when rounded up to eights, so 312 and 320 would hold the buffer by itself but not together with
// the record.
TEST(OpenWindow, ShortHeapSetsErrorThreeSavesNothingAndStillDraws) {
    // The saved rectangle of (10, 5, 30, 10) with a shadow is 22 x 7 cells,
    // 308 bytes; the record comes first.
    for (std::size_t capacity : {std::size_t(0), std::size_t(64), std::size_t(312), std::size_t(320)}) {
        Run_Windows(
            [&] {
                std::size_t free_before = platform::Mem_Avail();
                Open_Window(10, 5, 30, 10, 15, 1, 7);
                EXPECT_EQ(WindowError, 3) << capacity;
                EXPECT_EQ(WindowCount, 0) << capacity;
                // In the cases where the record fits and the buffer does not, the record has to be
                // released again, or the free total would be lower than before.
                EXPECT_EQ(platform::Mem_Avail(), free_before) << capacity;
                Cells drawn = Screen_Cells();
                EXPECT_EQ(Cell(drawn, 10, 5), 0x1FC9) << capacity;
                EXPECT_EQ(Cell(drawn, 9, 11), 0x08DB) << capacity;
                Close_Window();  // nothing to close: the drawing stays
                EXPECT_EQ(WindowError, 0);
                EXPECT_EQ(Changed(drawn, Screen_Cells()), std::vector<std::string>{});
            },
            MachineConfig{AdapterKind::Vga, 3, capacity});
    }
}

// The exact fit: the record plus 22 * 7 * 2 = 308 bytes, rounded up to 312, leaves 0 bytes free.
// One more allocation during the open would turn this into error 3.
TEST(OpenWindow, AHeapJustLargeEnoughSavesAndGetsEverythingBackOnClose) {
    Run_Windows(
        [] {
            std::size_t free_before = platform::Mem_Avail();
            Cells before = Screen_Cells();
            Open_Window(10, 5, 30, 10, 15, 1, 7);
            EXPECT_EQ(WindowError, 0);
            EXPECT_EQ(WindowCount, 1);
            EXPECT_EQ(platform::Mem_Avail(), 0u);
            Close_Window();
            EXPECT_EQ(platform::Mem_Avail(), free_before);
            EXPECT_EQ(Changed(before, Screen_Cells()), std::vector<std::string>{});
        },
        MachineConfig{AdapterKind::Vga, 3, sizeof(WindowRecord) + 312});
}

// The size to allocate and the size to release must come from the same byte values, or the heap
// would not return to its old state.
TEST(OpenWindow, EveryOpenAndCloseLeavesTheHeapAsItWasWhateverTheCoordinates) {
    // Coordinates that do not fit a byte are taken to bytes as the record
    // keeps them; the buffer is sized, filled, emptied and released from
    // those.  Each is tried on a heap that holds only the record and on an
    // ample one.
    struct Case {
        int x1, y1, x2, y2, style;
    };
    const Case cases[] = {
        {256, 1, 200, 3, 0}, {256, 1, 200, 1, 0}, {-5, 1, 10, 2, 0},  {10, 5, 30, 255, 7},
        {300, 2, 310, 4, 6}, {1, -1, 80, 1, 0},   {10, 5, 30, 10, 7},
    };
    for (std::size_t capacity : {sizeof(WindowRecord) + 8, std::size_t(64 * 1024)}) {
        for (const Case& c : cases) {
            Run_Windows(
                [&] {
                    std::size_t free_before = platform::Mem_Avail(), largest_before = platform::Max_Avail();
                    Open_Window(c.x1, c.y1, c.x2, c.y2, 15, 1, c.style);
                    // Some of the rectangles fit on the small heap and others do not, so the test
                    // accepts either outcome but ties the error to it: 0 when saved, otherwise 3.
                    bool saved = WindowCount == 1;
                    EXPECT_EQ(WindowError, saved ? 0 : 3) << c.x1 << "," << c.y1 << " heap " << capacity;
                    if (saved) {
                        const WindowRecord* w = Window_At(1);
                        // Worked from the record's bytes: 256 is kept as 0, so columns 0..200 make
                        // 201, and three rows need 201 * 3 * 2 = 1206 bytes. -5 is kept as 251,
                        // which lies right of 10, so the width comes out negative and counts as 0.
                        int width = std::max(0, int(w->x2) - int(w->x1) + 1),
                            height = std::max(0, int(w->y2) - int(w->y1) + 1);
                        // Both blocks are rounded up to a multiple of 8 separately: 1206 bytes
                        // take 1208, and an empty rectangle adds nothing to the record.
                        EXPECT_EQ(free_before - platform::Mem_Avail(),
                                  (sizeof(WindowRecord) + 7) / 8 * 8 + (std::size_t(width * height * 2) + 7) / 8 * 8)
                            << c.x1 << "," << c.y1 << " heap " << capacity;
                    }
                    Close_Window();
                    EXPECT_EQ(platform::Mem_Avail(), free_before) << c.x1 << "," << c.y1 << " heap " << capacity;
                    // The largest free block must come back too. An equal total with a smaller
                    // largest block would mean the released memory was left in pieces.
                    EXPECT_EQ(platform::Max_Avail(), largest_before) << c.x1 << "," << c.y1 << " heap " << capacity;
                },
                MachineConfig{AdapterKind::Vga, 3, capacity});
        }
    }
}

// Cases one and three have no columns, case two has no rows. Style 0 has no shadow, which would
// otherwise enlarge the rectangle and make it need a buffer.
TEST(OpenWindow, AnEmptyRectangleTakesNoBufferSoATightHeapStillHoldsIt) {
    struct Case {
        int x1, y1, x2, y2;
    };
    for (Case c : {Case{10, 5, 9, 5}, Case{10, 6, 20, 5}, Case{1, 25, 0, 25}}) {
        // Room for the record alone: the window opens; with less, error 3.
        for (std::size_t capacity : {sizeof(WindowRecord), sizeof(WindowRecord) - 8}) {
            Run_Windows(
                [&] {
                    std::size_t free_before = platform::Mem_Avail();
                    Open_Window(c.x1, c.y1, c.x2, c.y2, 15, 1, 0);
                    bool fits = capacity >= sizeof(WindowRecord);
                    EXPECT_EQ(WindowError, fits ? 0 : 3) << c.x1 << "," << c.y1 << " heap " << capacity;
                    EXPECT_EQ(WindowCount, fits ? 1 : 0);
                    // Valid in both runs: with the window open it releases the record, and after
                    // error 3 there is nothing to close.
                    Close_Window();
                    EXPECT_EQ(WindowCount, 0);
                    EXPECT_EQ(platform::Mem_Avail(), free_before);
                },
                MachineConfig{AdapterKind::Vga, 3, capacity});
        }
    }
}

// The stale code 2 must go, while the count, the screen and the cursor stay as they were. Callers
// may therefore close once too often without harm to the display.
TEST(CloseWindow, WithNoWindowOpenDoesNothingButClearTheError) {
    Run_Windows([] {
        Set_Cursor_Position(7, 8);
        Cells before = Screen_Cells();
        WindowError = 2;
        Close_Window();
        EXPECT_EQ(WindowError, 0);
        EXPECT_EQ(WindowCount, 0);
        EXPECT_EQ(Changed(before, Screen_Cells()), std::vector<std::string>{});
        std::uint8_t x, y, top, bottom;
        Read_Cursor(x, y, top, bottom);
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);
    });
}

// The key arrives at 100, so the picture at 50 shows the prompt while it waits. The text is 100
// characters long and starts at column 1 of the last row; it has to be cut at 80 because no row
// follows.
TEST(PromptLine, ShowsEightyCharactersOfALongTextAndPutsTheWholeRowBack) {
    HeadlessFrontEnd fe;
    fe.Key_At(100, "Enter");
    Cells before, after;
    KeyCode key = 0;
    Run_Windows(fe, [&] {
        before = Screen_Cells();
        WindowError = 3;
        std::string text;
        for (int i = 0; i < 100; ++i) text += char('a' + i % 26);
        Prompt_Line(1, 25, 14, 4, ByteString(text), key);
        after = Screen_Cells();
        EXPECT_EQ(WindowError, 0);
    });
    EXPECT_EQ(key, 13);
    const platform::ScreenSnapshot& during = fe.Screen_At(50);
    for (int x = 1; x <= 80; ++x) {
        // The letters repeat after 26, so column 27 shows 'a' again, and a text shifted by one
        // column would fail at once.
        EXPECT_EQ(during.Char(x, 25), 'a' + (x - 1) % 26) << x;
        EXPECT_EQ(during.Attr(x, 25), 0x4E) << x;
    }
    EXPECT_EQ(during.Row(24), fe.Screen_At(0).Row(24));  // nothing spilled upwards
    EXPECT_EQ(Changed(before, after), std::vector<std::string>{});
}

// Five characters from column 30 end at column 34. Column 35, index 11 * 80 + 34, must still show
// the pattern while the prompt is up.
TEST(PromptLine, AShortTextCoversOnlyItsOwnCells) {
    HeadlessFrontEnd fe;
    fe.Key_At(100, 0x15, 'y');
    Cells before, after;
    KeyCode key = 0;
    Run_Windows(fe, [&] {
        before = Screen_Cells();
        Prompt_Line(30, 12, 15, 1, "Sure?", key);
        after = Screen_Cells();
    });
    EXPECT_EQ(key, 'y');
    const platform::ScreenSnapshot& during = fe.Screen_At(50);
    EXPECT_EQ(during.Text(30, 12, 5), "Sure?");
    EXPECT_EQ(during.Attr(34, 12), 0x1F);
    EXPECT_EQ(during.Char(35, 12), before[11 * 80 + 34] & 0xFF);
    EXPECT_EQ(Changed(before, after), std::vector<std::string>{});
}

// With no text there are no cells to save or restore, yet the call still waits for a key. Three
// different keys show which call took which one.
TEST(PromptLine, AnEmptyTextShowsNothingAndStillReadsOneKey) {
    HeadlessFrontEnd fe;
    fe.Key_At(100, 0x15, 'y');
    fe.Key_At(200, 0x31, 'n');
    fe.Key_At(300, 0x2D, 'x');
    KeyCode key = 0, next_key = 0, at_column_0 = 0;
    Run_Windows(fe, [&] {
        Prompt_Line(1, 25, 14, 4, "", key);
        next_key = Read_Key_Code();                 // the prompt took one key and left the next
        Prompt_Line(0, 1, 14, 4, "", at_column_0);  // no end column wrapping to 255
    });
    EXPECT_EQ(key, 'y');
    EXPECT_EQ(next_key, 'n');
    EXPECT_EQ(at_column_0, 'x');
    // Compares each recorded screen with the first rather than just the last, so that cells drawn
    // and put back again would also be noticed.
    for (const platform::ScreenSnapshot& s : fe.Timeline())
        EXPECT_EQ(s.cells, fe.Timeline().front().cells) << s.time_us;
}

// The hook gets the code by reference and changes it, and the prompt must hand back the changed
// value. It is set inside the body because that runs after the keyboard's start-up.
TEST(PromptLine, TheKeyPassesThroughTheKeyHook) {
    HeadlessFrontEnd fe;
    fe.Key_At(100, 0x15, 'y');
    KeyCode key = 0;
    Run_Windows(fe, [&] {
        Set_Key_Hook([](KeyCode& code) { code = code == 'y' ? 'Y' : code; });
        Prompt_Line(1, 25, 14, 4, "Sure?", key);
    });
    EXPECT_EQ(key, 'Y');
}

// The texts are compared exactly, spelling and capitals included. 0, 14 and 255 lie outside the
// table's range and share one fallback text.
TEST(WindowError, TextsOfTheCodes) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {1, "Max screens exceeded"},
        {2, "Max Windows Exceeded"},
        {3, "Insufficient memory to create screen"},
        {4, "Screen not saved cannot activate."},
        {5, "Screen has not been created - cannot activate"},
        {6, "Screen has not been created - cannot dispose"},
        {7, "Screen has not been created - cannot restore"},
        {8, "Screen does not exist cannot clear"},
        {9, "Insufficient memory for Screen Copy/Move"},
        {10, "Visible screen must be active for Window operations"},
        {11, "Visible screen must be active for Message operations"},
        {12, ""},
        {13, "Can only save 25 screen lines - check CONST SavedLines"},
        {0, "?) -- Utterly confused"},
        {14, "?) -- Utterly confused"},
        {255, "?) -- Utterly confused"},
    };
    for (const Case& c : cases) EXPECT_EQ(Window_Error_Text(std::uint16_t(c.code)), ByteString(c.text)) << c.code;
}

// By default the call records the code and returns, leaving it to the caller to look at
// WindowError.
TEST(WindowError, OnlySetsTheCodeUnlessErrorsAreFatal) {
    Run_Windows([] {
        Window_Error(13);
        EXPECT_EQ(WindowError, 13);
    });
}

// Uses the Run_Windows overload that makes no demand on completion, since the program is meant to
// end inside Window_Error. The second case shows that an unknown code gets the fallback text and
// is just as fatal.
TEST(WindowError, AFatalErrorWritesItsLineWaitsFiveSecondsAndEndsWithStatusEleven) {
    struct Case {
        std::uint8_t code;
        const char* line;
    };
    for (Case c : {Case{2, "Fatal Error (Window -- Max Windows Exceeded"},
                   Case{40, "Fatal Error (Window -- ?) -- Utterly confused"}}) {
        HeadlessFrontEnd fe;
        bool returned = false;
        platform::ProgramResult result = Run_Windows(fe, [&] {
            // Clears the pattern and homes the cursor, so the message starts at (1, 1) and the
            // cells after it are blank.
            platform::Clear_Screen();
            FatalWindowErrors = true;
            Window_Error(c.code);
            returned = true;
        });
        EXPECT_FALSE(returned);
        EXPECT_EQ(result.exit_status, 11);
        // No key is queued, so the five seconds must pass by the clock and not by waiting for
        // input.
        EXPECT_FALSE(result.input_exhausted);
        EXPECT_GE(fe.Now_Ms(), 5000);
        const platform::ScreenSnapshot& s = fe.Final_Screen();
        std::string line = c.line;
        // Reads one character more than the line and expects a space there, which proves that
        // nothing follows the text.
        EXPECT_EQ(s.Text(1, 1, int(line.size()) + 1), line + " ");
        EXPECT_EQ(s.cursor_row, 2);  // the line was ended
        // At 4900 the wait is still on, so the message is already visible during it and not
        // written just before the end.
        EXPECT_EQ(fe.Screen_At(4900).Text(1, 1, int(line.size())), line);
    }
}

// Run_Windows has already started the services once, so after the poke both start-ups run again,
// the console first because ScreenRows is taken from its window. A last row of 42 gives 43 rows.
TEST(WindowsStartUp, ScreenRowsIsTheConsoleWindowsBottomRowPlusOne) {
    // The console run time takes its window from the rows the BIOS reports.
    for (int bios_last_row : {24, 42, 49}) {
        Run_Windows([&] {
            platform::The_Machine().Poke(0x40, 0x84, std::uint8_t(bios_last_row));
            platform::Console_Start_Up();
            Windows_Start_Up();
            EXPECT_EQ(ScreenRows, bios_last_row + 1);
        });
    }
}

// Each value is first moved away from its default, with a window left open, so a field that
// start-up forgets is found. The open window is dropped from the count without being closed.
TEST(WindowsStartUp, ResetsTheServiceState) {
    Run_Windows([] {
        Open_Window(10, 5, 30, 10, 15, 1, 7);
        WindowError = 5;
        FatalWindowErrors = true;
        ShadowColour = 2;
        ScreenRows = 50;
        Windows_Start_Up();
        EXPECT_EQ(ScreenRows, 25);
        EXPECT_EQ(WindowCount, 0);
        EXPECT_EQ(Window_At(1), nullptr);
        EXPECT_EQ(WindowError, 0);
        EXPECT_FALSE(FatalWindowErrors);
        EXPECT_EQ(ShadowColour, 8);
    });
}

}  // namespace
}  // namespace screen
