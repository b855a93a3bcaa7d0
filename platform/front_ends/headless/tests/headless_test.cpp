/*
 * Runs small programs against scripted keys and checks the screens, times and exit status
 * recorded, then checks the key name table directly. Delays and blocked key reads move only the
 * virtual clock, so times can be compared exactly and the tests do not wait. Each run has its own
 * front end, scripted before Run.
 */
#include <gtest/gtest.h>

#include "test_support/headless_helpers.h"

namespace platform {
namespace {

using testing::Trim_Right;

// A tiny program: a greeting, a pause, a question, and an exit status that
// depends on the answer.
void Tiny_Program() {
    Clear_Screen();
    Write_Line("Hello");
    Delay(500);
    Set_Text_Colour(14);
    Write_Text("Continue? ");
    std::uint8_t answer = Read_Key();
    Write_Text(ByteString(1, answer));
    Halt(answer == 'y' ? 3 : 4);
}

TEST(Headless, TinyProgramRunsEndToEndOnTheVirtualClock) {
    HeadlessFrontEnd fe;
    fe.Key_At(2000, "y");
    auto result = fe.Run(Tiny_Program);
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_FALSE(result.input_exhausted);

    // Inside the first delay, so this is the screen drawn at time 0.
    const auto& early = fe.Screen_At(250);
    EXPECT_EQ(Trim_Right(early.Row(1)), "Hello");
    EXPECT_EQ(Trim_Right(early.Row(2)), "");

    const auto& waiting = fe.Screen_At(1999);
    EXPECT_EQ(Trim_Right(waiting.Row(2)), "Continue?");
    EXPECT_EQ(waiting.Attr(1, 2), 0x0E);
    // Trimming dropped the prompt's trailing space; the cursor after its ten characters shows that
    // it was written.
    EXPECT_EQ(waiting.cursor_column, 11);

    // The answer is echoed after the last clock step, so this relies on the record made at program
    // end.
    EXPECT_EQ(Trim_Right(fe.Final_Screen().Row(2)), "Continue? y");
    EXPECT_DOUBLE_EQ(fe.Now_Ms(), 2000);
}

TEST(Headless, TheTimelineRecordsWhenEachScreenAppeared) {
    HeadlessFrontEnd fe;
    fe.Key_At(2000, "n");
    EXPECT_EQ(fe.Run(Tiny_Program).exit_status, 4);
    std::vector<std::uint64_t> times;
    for (const auto& s : fe.Timeline()) times.push_back(s.time_us);
    // The blank starting screen has no entry of its own: the greeting replaces it at time 0.
    EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 500000, 2000000}));
}

TEST(Headless, DelaysAdvanceTheClockExactlyAndInputArrivesInOrder) {
    HeadlessFrontEnd fe;
    fe.Key_At(30, "b");
    // Scheduled second but due first; "b" and "c" share a time and must keep their script order.
    fe.Key_At(10, "a");
    fe.Key_At(30, "c");
    std::vector<double> seen;
    std::string keys;
    fe.Run([&] {
        for (int i = 0; i < 3; ++i) {
            keys.push_back(char(Read_Key()));
            seen.push_back(The_Machine().Now_Us() / 1000.0);
        }
        Delay(750);
        Delay(750);
    });
    EXPECT_EQ(keys, "abc");
    EXPECT_EQ(seen, (std::vector<double>{10, 30, 30}));
    // The last key at 30 ms plus two delays of 750.
    EXPECT_DOUBLE_EQ(fe.Now_Ms(), 1530);
}

TEST(Headless, ScriptedKeysByName) {
    struct Case {
        const char* name;
        BiosKey key;
    };
    for (Case c :
         {Case{"Enter", {0x1C, 13}}, Case{"F10", {0x44, 0}}, Case{"Alt-X", {0x2D, 0}}, Case{"Shift-Tab", {0x0F, 0}},
          Case{"Ctrl-F11", {0x89, 0}}, Case{"Alt-F12", {0x8C, 0}}, Case{"Ctrl-Left", {0x73, 0}},
          Case{"Alt-9", {0x80, 0}}, Case{"Del", {0x53, 0}}, Case{"A", {0x1E, 'A'}}, Case{"?", {0x35, '?'}},
          Case{"Alt-D", {0x20, 0}}, Case{"Ctrl-A", {0x1E, 0x01}}, Case{"Alt--", {0x82, 0}}, Case{"Ctrl-Break", {0, 0}},
          // Any modifier with any named key, as the keyboard's table has it.
          Case{"Alt-Up", {0x98, 0}}, Case{"Ctrl-Del", {0x93, 0}}, Case{"Alt-Enter", {0x1C, 0}}}) {
        auto key = Key_By_Name(c.name);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(*key, c.key) << c.name;
    }
    // An unknown modifier, an unknown key and combinations without a code all give an empty
    // result, which Key_At turns into an exception.
    for (const char* name : {"Hyper-Q", "F13", "Ctrl-1", "Alt-;"}) EXPECT_FALSE(Key_By_Name(name)) << name;
}

}  // namespace
}  // namespace platform
