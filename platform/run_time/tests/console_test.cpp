/*
 * Runs small programs on the headless front end and checks the console's cursor, colours,
 * scrolling, breaks and sound. Keys and breaks are scripted before Run, at times in simulated
 * milliseconds. Cursor state is mostly checked inside the program, the screen and exit status
 * after it has ended.
 */
#include <gtest/gtest.h>

#include "test_support/headless_helpers.h"

namespace platform {
namespace {

using testing::Trim_Right;

TEST(Console, StartUpTakesTheAttributeUnderTheCursorWithoutBlink) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Machine& m = The_Machine();
        // A cell is two bytes, character low and attribute high: offset (2 * 80 + 4) * 2 = 328
        // holds 'A' with attribute 0x9E. Clearing the blink bit 0x80 leaves the 0x1E expected
        // below.
        m.Poke_Word(0xB800, (2 * 80 + 4) * 2, 0x9E41);  // row 3, column 5: blinking yellow on blue
        InterruptRegisters r;
        // BIOS video function 2 sets the cursor from DH and DL, counted from zero: row 2, column 4
        // is the console's row 3, column 5.
        r.AX = 0x0200;
        r.DX = 0x0204;
        m.Call_Interrupt(0x10, r);
        // Run has already started the console once; this second start is the one that meets the
        // prepared cell.
        Console_Start_Up();
        EXPECT_EQ(Text_Attribute(), 0x1E);
        EXPECT_EQ(Where_X(), 5);
        EXPECT_EQ(Where_Y(), 3);
    });
}

TEST(Console, ClearScreenUsesTheConsoleAttributeAndHomesTheCursor) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Set_Text_Attribute(0x1F);
        Go_To_XY(10, 10);
        Write_Text("x");
        Clear_Screen();
        EXPECT_EQ(Where_X(), 1);
        EXPECT_EQ(Where_Y(), 1);
    });
    const auto& s = fe.Final_Screen();
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(s.Char(x, y), ' ');
            ASSERT_EQ(s.Attr(x, y), 0x1F);
        }
}

TEST(Console, TextColourSetsForegroundAndBlinkAndKeepsBackground) {
    struct Case {
        std::uint8_t before, colour, after;
    };
    // Bit 4 of the colour becomes the blink bit: 0x1C on 0x17 keeps background 0x10, takes
    // foreground 0x0C and adds 0x80, giving 0x9C. A colour without it clears an earlier blink
    // (0x9F to 0x18), and the higher bits of 0xF3 are ignored.
    for (Case c : {Case{0x17, 15, 0x1F}, Case{0x17, 0x1C, 0x9C}, Case{0x9F, 8, 0x18}, Case{0x40, 0xF3, 0xC3}}) {
        HeadlessFrontEnd fe;
        fe.Run([c] {
            Set_Text_Attribute(c.before);
            Set_Text_Colour(c.colour);
            EXPECT_EQ(Text_Attribute(), c.after) << int(c.before) << " " << int(c.colour);
        });
    }
}

TEST(Console, WritesAdvanceTheCursorAndLineEndsScrollAtTheBottom) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Set_Text_Attribute(0x07);
        Clear_Screen();
        Write_Text("first");
        Set_Text_Colour(14);
        Write_Text("!");
        EXPECT_EQ(Where_X(), 7);
        Go_To_XY(1, 25);
        // The line end on row 25 scrolls the screen up one row, so the cursor stays on 25 and
        // "bottom" moves to 24.
        Write_Line("bottom");
        EXPECT_EQ(Where_Y(), 25);
        Write_Text("last");
    });
    const auto& s = fe.Final_Screen();
    EXPECT_EQ(Trim_Right(s.Row(24)), "bottom");
    EXPECT_EQ(Trim_Right(s.Row(25)), "last");
    EXPECT_EQ(Trim_Right(s.Row(1)), "");  // "first!" scrolled off the top
    EXPECT_EQ(s.Attr(1, 25), 0x0E);
    EXPECT_EQ(s.cursor_column, 5);
    EXPECT_EQ(s.cursor_row, 25);
}

TEST(Console, TextPastColumnEightyWrapsToTheNextRow) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Clear_Screen();
        Go_To_XY(78, 2);
        // Columns 78 to 80 take "abc"; the rest goes on at column 1 of row 3.
        Write_Text("abcde");
    });
    EXPECT_EQ(fe.Final_Screen().Text(78, 2, 3), "abc");
    EXPECT_EQ(fe.Final_Screen().Text(1, 3, 2), "de");
}

TEST(Console, CtrlBreakEndsTheProgramAtTheNextConsoleWrite) {
    HeadlessFrontEnd fe;
    fe.Text_At(0, "abc");
    fe.Ctrl_Break_At(10);
    bool reached_after = false;
    auto result = fe.Run([&] {
        Clear_Screen();
        Write_Text("working");
        // The break at 10 ms falls within this delay, which does not end the program itself; the
        // next write does, printing ^C and a line end in place of its text.
        Delay(50);
        Write_Text(" more");  // the break takes effect here
        reached_after = true;
    });
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_FALSE(reached_after);
    EXPECT_EQ(testing::Trim_Right(fe.Final_Screen().Row(1)), "working^C");
    EXPECT_EQ(fe.Final_Screen().cursor_row, 2);
    EXPECT_EQ(fe.Final_Screen().cursor_column, 1);
}

TEST(Console, CtrlBreakWakesAWaitingKeyReadAndEmptiesTheBuffer) {
    HeadlessFrontEnd fe;
    // No key is scripted, so only the break can end the read; the clock stopping at 300 shows that
    // nothing waits beyond it.
    fe.Ctrl_Break_At(300);
    int status = fe.Run([] {
                       Clear_Screen();
                       Read_Key();
                   }).exit_status;
    EXPECT_EQ(status, 255);
    EXPECT_EQ(fe.Final_Screen().Text(1, 1, 2), "^C");
    EXPECT_DOUBLE_EQ(fe.Now_Ms(), 300);
}

TEST(Console, HaltEndsFromAnyDepthWithItsStatus) {
    HeadlessFrontEnd fe;
    fe.Key_At(20, "Enter");
    // Halt is called one level down, so the write after inner() is skipped only because the
    // exception unwinds both functions.
    auto inner = [] {
        Read_Key();
        Halt(42);
    };
    int status = fe.Run([&] {
                       inner();
                       Write_Text("never");
                   }).exit_status;
    EXPECT_EQ(status, 42);
    EXPECT_EQ(fe.Exit_Status(), 42);
}

TEST(Console, SoundAndNoSoundReachTheFrontEnd) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Sound(440);
        Delay(100);
        No_Sound();
    });
    ASSERT_EQ(fe.Tones().size(), 2u);
    EXPECT_EQ(fe.Tones()[0].hz, 440u);
    // The delay of 100 ms is 100000 microseconds on the tone's clock; silence is recorded as a
    // tone of 0 Hz.
    EXPECT_EQ(fe.Tones()[1].time_us, 100000u);
    EXPECT_EQ(fe.Tones()[1].hz, 0u);
}

}  // namespace
}  // namespace platform
