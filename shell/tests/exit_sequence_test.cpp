// The end of apply: the exit sequence's order on the virtual clock, the ways
// the menu starts it, the Alt-X hook, and a key that cuts the fade-in short.
#include <gtest/gtest.h>

#include "platform/pc/interrupt_registers.h"
#include "screen/keyboard.h"
#include "shell/exit_sequence.h"
#include "shell/main_menu.h"
#include "shell/tests/shell_test_support.h"
#include "vga/palette.h"

namespace shell {
namespace {

using namespace shell::testing;
using platform::PaletteRecord;

// The CRTC cursor lines the BIOS sets for the shape word Cx.
std::pair<int, int> Crtc_Lines_For(std::uint16_t cx) {
    HeadlessFrontEnd fe;
    fe.Run([cx] {
        platform::InterruptRegisters regs;
        regs.AX = 0x0100;
        regs.CX = cx;
        platform::The_Machine().Call_Interrupt(0x10, regs);
    });
    return {fe.Final_Screen().cursor_start, fe.Final_Screen().cursor_end};
}

class ExitSequence : public WholeRun {};

TEST_F(ExitSequence, FadeOutThenTheCreditsDrawnInTheDarkWithSystemGlyphsThenFadeIn) {
    constexpr double AltXAt = 2000;
    std::array<std::uint8_t, 768> start_dac{};
    fe.Call_At(1000, [&](platform::Machine& m) { start_dac = m.Display().dac.rgb; });
    const int steps = 63;  // the largest value of the mode-3 palette
    const double black_at = AltXAt + steps * 5;
    // During the last step of the fade-out: the menu, with the program's
    // glyphs, and everything black.
    bool menu_in_the_dark = false, custom_glyphs_then = false, black = false;
    fe.Call_At(black_at - 2.5, [&](platform::Machine& m) {
        ScreenSnapshot s = platform::Take_Snapshot(m, 0);
        menu_in_the_dark = s.Row(1) == ScreenSnapshot{.cells = MenuScreen}.Row(1);
        custom_glyphs_then = Glyphs_Are(m.Display(), vga::CustomGlyphs);
        black = Largest(m.Display().dac.rgb) == 0;
    });
    // During the first step of the fade-in: the credits, the system glyphs,
    // the cursor under them, the palette one step up.
    ScreenSnapshot first_light;
    bool system_glyphs_then = false;
    int largest_then = -1;
    fe.Call_At(black_at + 2.5, [&](platform::Machine& m) {
        first_light = platform::Take_Snapshot(m, 0);
        system_glyphs_then = Glyphs_Are(m.Display(), vga::SystemGlyphs);
        largest_then = Largest(m.Display().dac.rgb);
    });
    fe.Key_At(AltXAt, "Alt-X");

    platform::ProgramResult result = Run_Apply();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.input_exhausted);
    ASSERT_EQ(Largest(start_dac), steps);

    EXPECT_TRUE(menu_in_the_dark);
    EXPECT_TRUE(custom_glyphs_then);
    EXPECT_TRUE(black);
    EXPECT_TRUE(Shows(first_light, ClosingScreen));
    EXPECT_TRUE(system_glyphs_then);
    EXPECT_EQ(largest_then, 1);
    EXPECT_EQ(first_light.cursor_column, 1);
    EXPECT_EQ(first_light.cursor_row, 15);
    EXPECT_FALSE(first_light.cursor_visible);  // shown only after the fade-in

    // 63 writes down, 63 up and the saved palette once more, 5 ms apart.
    const std::vector<PaletteRecord>& writes = fe.Palette_Writes();
    ASSERT_EQ(writes.size(), std::size_t(2 * steps + 1));
    for (int i = 0; i < steps; ++i) {
        EXPECT_EQ(writes[std::size_t(i)].time_us, std::uint64_t((AltXAt + 5 * i) * 1000)) << i;
        EXPECT_EQ(Largest(writes[std::size_t(i)].dac), steps - 1 - i) << i;
        EXPECT_EQ(writes[std::size_t(steps + i)].time_us, std::uint64_t((black_at + 5 * i) * 1000)) << i;
        EXPECT_EQ(Largest(writes[std::size_t(steps + i)].dac), i + 1) << i;
    }
    EXPECT_EQ(writes.back().dac, start_dac);
    EXPECT_DOUBLE_EQ(fe.Now_Ms(), black_at + steps * 5);

    // What stays: the credits, the start-up palette, the system glyphs, the
    // cursor shown at column 1 of row 15 with lines 5-6.
    const ScreenSnapshot& end = fe.Final_Screen();
    EXPECT_TRUE(Shows(end, ClosingScreen));
    EXPECT_EQ(fe.Final_Display().dac.rgb, start_dac);
    EXPECT_TRUE(Glyphs_Are(fe.Final_Display(), vga::SystemGlyphs));
    EXPECT_EQ(end.cursor_column, 1);
    EXPECT_EQ(end.cursor_row, 15);
    EXPECT_TRUE(end.cursor_visible);
    EXPECT_EQ(std::make_pair(end.cursor_start, end.cursor_end), Crtc_Lines_For(0x0506));
    EXPECT_TRUE(Files().empty());
}

// The menu starts the exit sequence four ways; each ends the same, with no
// form drawn on the way.
struct Way {
    const char* name;
    bool mouse;
    std::vector<std::string> keys;  // typed 100 ms apart from 2000 ms
    bool left_button_after;         // then the left button
};

class ExitFromTheMenu : public WholeRun, public ::testing::WithParamInterface<Way> {};

TEST_P(ExitFromTheMenu, EndsWithTheCreditsAndStatusZero) {
    const Way& way = GetParam();
    if (way.mouse) fe = HeadlessFrontEnd(HeadlessFrontEnd::Options{.mouse = true});
    double at = 2000;
    for (const std::string& key : way.keys) {
        fe.Key_At(at, key);
        at += 100;
    }
    if (way.left_button_after) {
        fe.Mouse_Buttons_At(at, true, false);
        fe.Mouse_Buttons_At(at + 50, false, false);
    }
    platform::ProgramResult result = Run_Apply();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.input_exhausted);
    EXPECT_TRUE(Shows(fe.Final_Screen(), ClosingScreen));
    EXPECT_EQ(fe.Palette_Writes().size(), 127u);
    // Between the menu and the credits nothing else was shown.
    const std::string menu_title = ScreenSnapshot{.cells = MenuScreen}.Row(1);
    for (const ScreenSnapshot& s : fe.Timeline()) {
        if (s.time_us < MenuShownMs * 1000) continue;
        EXPECT_TRUE(s.Row(1) == menu_title || Shows(s, ClosingScreen))
            << way.name << " at " << s.time_us << ": " << s.Row(1);
    }
    EXPECT_TRUE(Files().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitFromTheMenu,
                         ::testing::Values(Way{"AltX", false, {"Alt-X"}, false},
                                           Way{"EnterOnItem4", false, {"Down", "Down", "Down", "Enter"}, false},
                                           Way{"HotKeyP", false, {"p"}, false},
                                           Way{"LeftButtonOnItem4", true, {"Down", "Down", "Down"}, true}),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

TEST_F(ExitSequence, KeyDuringTheFadeInEndsItAfterTheStepAndStaysWaiting) {
    fe.Key_At(2000, "Alt-X");
    // The fade-in writes at 2315, 2320, ...: the key comes during the wait
    // after the write at 2400, the 18th.
    fe.Key_At(2402, "a");
    std::array<std::uint8_t, 768> start_dac{};
    fe.Call_At(1000, [&](platform::Machine& m) { start_dac = m.Display().dac.rgb; });
    platform::ProgramResult result = Run_Apply();
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<PaletteRecord>& writes = fe.Palette_Writes();
    ASSERT_EQ(writes.size(), std::size_t(63 + 18 + 1));
    EXPECT_EQ(Largest(writes[63 + 17].dac), 18);
    EXPECT_EQ(writes.back().dac, start_dac);
    EXPECT_EQ(writes.back().time_us, 2405000u);
    EXPECT_EQ(fe.Final_Display().dac.rgb, start_dac);
    EXPECT_TRUE(Shows(fe.Final_Screen(), ClosingScreen));
    EXPECT_TRUE(fe.Final_Screen().cursor_visible);
    EXPECT_EQ(keys_left, 1);
}

TEST_F(ExitSequence, KeyDuringTheFadeOutDoesNotShortenIt) {
    fe.Key_At(2000, "Alt-X");
    fe.Key_At(2100, "a");
    Run_Apply();
    // The fade-out runs its 63 steps; the key, still waiting, then stops the
    // fade-in after its first step.
    ASSERT_EQ(fe.Palette_Writes().size(), std::size_t(63 + 1 + 1));
    EXPECT_EQ(Largest(fe.Palette_Writes()[62].dac), 0);
    EXPECT_EQ(keys_left, 1);
}

// Ctrl-Break during the fades does not leave the screen dark: the sequence
// runs on to the credits at full brightness and status 0.
TEST_F(ExitSequence, CtrlBreakDuringItsFadesIsNotTaken) {
    for (double at : {2100.0, 2400.0}) {  // in the fade-out, in the fade-in
        SCOPED_TRACE(at);
        fe = HeadlessFrontEnd();
        std::array<std::uint8_t, 768> start_dac{};
        fe.Call_At(1000, [&](platform::Machine& m) { start_dac = m.Display().dac.rgb; });
        fe.Key_At(2000, "Alt-X");
        fe.Ctrl_Break_At(at);
        platform::ProgramResult result = Run_Apply();
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(Shows(fe.Final_Screen(), ClosingScreen));
        EXPECT_EQ(fe.Final_Display().dac.rgb, start_dac);
    }
}

// The hook alone: Alt-X ends the program, every other code passes.
TEST(ExitKeyHook, OnlyAltXStartsTheExitSequence) {
    for (int code = 0; code <= 255; ++code) {
        HeadlessFrontEnd fe;
        screen::KeyCode seen = 0;
        bool returned = false;
        platform::ProgramResult result = fe.Run([&] {
            screen::KeyCode k = screen::KeyCode(code);
            Exit_Key_Hook(k);
            seen = k;
            returned = true;
        });
        EXPECT_EQ(result.exit_status, 0) << code;
        if (code == AltX) {
            EXPECT_FALSE(returned);
            EXPECT_FALSE(fe.Palette_Writes().empty());
            EXPECT_TRUE(Shows(fe.Final_Screen(), ClosingScreen));
        } else {
            ASSERT_TRUE(returned) << code;
            EXPECT_EQ(seen, code);
            EXPECT_TRUE(fe.Palette_Writes().empty()) << code;
        }
    }
}

}  // namespace
}  // namespace shell
