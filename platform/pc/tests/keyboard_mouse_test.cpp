#include <gtest/gtest.h>

#include "test_support/headless_helpers.h"

namespace platform {
namespace {

using testing::Raise;

TEST(Keyboard, ExtendedKeysReadAsZeroThenTheScanCode) {
    HeadlessFrontEnd fe;
    fe.Keys_At(0, {"a", "F10", "Alt-X", "Enter"});
    std::vector<int> read;
    fe.Run([&] {
        for (int i = 0; i < 6; ++i) read.push_back(Read_Key());
    });
    EXPECT_EQ(read, (std::vector<int>{'a', 0, 0x44, 0, 0x2D, 13}));
}

TEST(Keyboard, KeyPressedLeavesTheKeyWaiting) {
    HeadlessFrontEnd fe;
    fe.Key_At(5, "F1");
    fe.Run([] {
        EXPECT_FALSE(Key_Pressed());
        Delay(10);
        EXPECT_TRUE(Key_Pressed());
        EXPECT_TRUE(Key_Pressed());
        EXPECT_EQ(Read_Key(), 0);
        EXPECT_TRUE(Key_Pressed());  // the scan code half is still to come
        EXPECT_EQ(Read_Key(), 0x3B);
        EXPECT_FALSE(Key_Pressed());
    });
}

TEST(Keyboard, APasteLosesNoKeyThoughTheBiosBufferHoldsFifteen) {
    HeadlessFrontEnd fe;
    std::string pasted;
    for (int i = 0; i < 200; ++i) pasted.push_back(char('a' + i % 26));
    fe.Text_At(0, pasted);
    std::string read;
    fe.Run([&] {
        Delay(1);
        EXPECT_EQ(The_Machine().Keys_In_Bios_Buffer(), Machine::KeyboardCapacity);
        for (std::size_t i = 0; i < pasted.size(); ++i) read.push_back(char(Read_Key()));
    });
    EXPECT_EQ(read, pasted);
}

// The host's queue behind the BIOS buffer is bounded as the BIOS buffer
// is: keys past it are dropped with one short beep for the run, not one per
// key, and the program's own tone comes back after it.
TEST(Keyboard, KeysPastTheQueueAreDroppedWithOneBeep) {
    HeadlessFrontEnd fe;
    const std::size_t held = Machine::KeyboardCapacity + Machine::HostKeyCapacity;
    std::string typed;
    for (std::size_t i = 0; i < held + 1000; ++i) typed.push_back(char('a' + i % 26));
    fe.Text_At(10, typed);
    std::string read;
    std::uint64_t dropped = 0;
    fe.Run([&] {
        Sound(440);
        Delay(1000);
        while (Key_Pressed()) read.push_back(char(Read_Key()));
        dropped = The_Machine().Keys_Dropped();
    });
    EXPECT_EQ(read, typed.substr(0, held)) << "the first keys kept, in order";
    EXPECT_EQ(dropped, 1000u);
    // The beep ends at the machine's first look at its keys after its time.
    ASSERT_EQ(fe.Tones().size(), 3u);
    EXPECT_EQ(fe.Tones()[0].hz, 440u);
    EXPECT_EQ(fe.Tones()[1].time_us, 10000u);
    EXPECT_EQ(fe.Tones()[1].hz, Machine::FullBufferBeepHz);
    EXPECT_GE(fe.Tones()[2].time_us, 10000 + Machine::FullBufferBeepUs);
    EXPECT_EQ(fe.Tones()[2].hz, 440u);
}

// A key kept waiting behind the BIOS buffer past the limit (a program
// refusing a paste key by key) is dropped; keys typed later are not, so
// they reach the program within the limit and the BIOS buffer's keys.
TEST(Keyboard, KeysKeptWaitingPastTheLimitAreDropped) {
    HeadlessFrontEnd fe;
    fe.Text_At(0, std::string(100, 'x'));
    const double limit_ms = double(Machine::KeyWaitLimitUs) / 1000;
    fe.Key_At(limit_ms - 1000, "Esc");
    std::string read;
    fe.Run([&] {
        Delay(unsigned(limit_ms) + 500);
        while (Key_Pressed()) read.push_back(char(Read_Key()));
    });
    EXPECT_EQ(read, std::string(Machine::KeyboardCapacity, 'x') + "\x1b") << "the BIOS buffer's keys and the late one";
}

TEST(Keyboard, KeysTypedDuringADelayWaitInTheBuffer) {
    HeadlessFrontEnd fe;
    fe.Text_At(100, "xy");
    fe.Run([] {
        Delay(750);
        EXPECT_EQ(The_Machine().Keys_In_Bios_Buffer(), 2);
    });
}

TEST(Keyboard, NoKeysMoveIntoTheBufferWhileInterruptsAreOff) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Machine& m = The_Machine();
        m.Disable_Interrupts();
        m.Type_Key(0x1E, 'a');
        EXPECT_EQ(m.Keys_In_Bios_Buffer(), 0);
        m.Enable_Interrupts();
        EXPECT_TRUE(Key_Pressed());
    });
}

TEST(Keyboard, AWaitWithNoInputLeftEndsTheHeadlessRun) {
    HeadlessFrontEnd fe;
    auto result = fe.Run([] { Read_Key(); });
    EXPECT_TRUE(result.input_exhausted);
}

TEST(Mouse, ParkAndReadArithmetic) {
    HeadlessFrontEnd fe(HeadlessFrontEnd::Options{true});
    fe.Mouse_Move_At(10, 17, -9);
    fe.Run([] {
        InterruptRegisters r;
        r.AX = 0;
        r = Raise(0x33, r);
        EXPECT_NE(r.AX, 0);
        r = {};
        r.AX = 4;
        r.CX = 40 * 8 - 1;
        r.DX = 13 * 8 - 1;
        Raise(0x33, r);
        r = {};
        r.AX = 3;
        r = Raise(0x33, r);
        EXPECT_EQ(r.CX, 319);
        EXPECT_EQ(r.DX, 103);
        EXPECT_EQ(r.CX / 8, 39);
        EXPECT_EQ(r.DX / 8, 12);
        EXPECT_EQ(r.BX, 0);
        Delay(20);
        r = {};
        r.AX = 3;
        r = Raise(0x33, r);
        EXPECT_EQ(r.CX, 336);
        EXPECT_EQ(r.DX, 94);
        // The position stays on the 640 x 200 mouse screen.
        r = {};
        r.AX = 4;
        r.CX = 0xFFFF;
        r.DX = 5000;
        Raise(0x33, r);
        r = {};
        r.AX = 3;
        r = Raise(0x33, r);
        EXPECT_EQ(r.CX, 0);
        EXPECT_EQ(r.DX, 199);
    });
}

TEST(Mouse, ButtonsAndPressCountersClearedOnEachRead) {
    HeadlessFrontEnd fe(HeadlessFrontEnd::Options{true});
    fe.Mouse_Buttons_At(1, true, false);
    fe.Mouse_Buttons_At(2, false, false);
    fe.Mouse_Buttons_At(3, true, true);
    fe.Run([] {
        InterruptRegisters r;
        r.AX = 0;
        Raise(0x33, r);
        Delay(5);
        r = {};
        r.AX = 3;
        EXPECT_EQ(Raise(0x33, r).BX, 3);  // both held
        r = {};
        r.AX = 5;
        r.BX = 0;
        r = Raise(0x33, r);
        EXPECT_EQ(r.BX, 2);  // two left presses
        EXPECT_EQ(r.AX, 3);
        r = {};
        r.AX = 5;
        r.BX = 0;
        EXPECT_EQ(Raise(0x33, r).BX, 0);  // cleared by the previous call
        r = {};
        r.AX = 5;
        r.BX = 1;
        EXPECT_EQ(Raise(0x33, r).BX, 1);
    });
}

// A quick click whose press and release come in together (one read from
// a terminal) is read once as held, by either read of the buttons.
TEST(Mouse, APressReleasedBeforeAnyReadIsReadOnceAsHeld) {
    struct Case {
        const char* what;
        std::uint16_t function;
    } cases[] = {{"button state", 3}, {"press counter", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessFrontEnd fe(HeadlessFrontEnd::Options{true});
        fe.Mouse_Buttons_At(1, true, false);
        fe.Mouse_Buttons_At(1, false, false);
        fe.Mouse_Buttons_At(1, false, true);
        fe.Mouse_Buttons_At(1, false, false);
        std::uint16_t function = c.function;
        fe.Run([function] {
            InterruptRegisters r;
            r.AX = 0;
            Raise(0x33, r);
            Delay(5);
            r = {};
            r.AX = function;
            EXPECT_EQ(function == 3 ? Raise(0x33, r).BX : Raise(0x33, r).AX, 3);  // both seen held once
            r = {};
            r.AX = 3;
            EXPECT_EQ(Raise(0x33, r).BX, 0);  // and released after
        });
    }
}

TEST(Mouse, WithoutADriverInterrupt33hChangesNothing) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        InterruptRegisters r;
        r.AX = 0;
        EXPECT_EQ(Raise(0x33, r).AX, 0);
    });
}

}  // namespace
}  // namespace platform
