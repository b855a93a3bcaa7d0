// End-to-end: history-vga in a real X window (Xvfb), its picture taken
// with xwd and compared with the same program's on the headless front end.
// Skipped when Xvfb, xdotool or xwd is missing.
#include <gtest/gtest.h>

#include "history/history.h"
#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/vga_draw.h"
#include "test_support/window_session.h"

namespace {

using namespace platform::window::testing;

TEST_F(WindowEndToEnd, HistoryVgaKeepsItsScreenInTheWindowAfterItEnds) {
    Program history(x_.Name(), HISTORY_VGA_PATH, {"--square-pixels"}, dir_);
    const std::string window = history.Window();
    ASSERT_FALSE(window.empty()) << "no window";
    ASSERT_TRUE(history.Wait_For_Title("ended", 120)) << history.Title();
    EXPECT_EQ(history.Title(), "history - ended; a key closes the window\n");

    // The same program on the headless front end: its last state, drawn by
    // the frame function.
    platform::HeadlessFrontEnd headless;
    ASSERT_EQ(headless.Run(history::History_Main).exit_status, 0);
    ASSERT_NE(platform::Draw_Frame(headless.Final_Display(), 0).rgb,
              platform::Draw_Frame(headless.Final_Display(), platform::CursorPhaseFrames).rgb)
        << "the cursor should show in one phase only";
    // The last picture was drawn before the title changed: from now on
    // every picture of the window is history's screen, dot for dot, and
    // the cursor blinks on it.  Pictures are taken until both phases of
    // the blink were seen, so the screen has stayed while time passed.
    bool seen[2] = {false, false};
    int pictures = 0;
    std::optional<Shot> shot;
    Wait_For_Picture(
        history, window, dir_ / "history.xwd", 60,
        [&](const Shot& s) {
            const int phase = Phase_Shown(s, headless.Final_Display());
            if (phase < 0) return true;
            seen[phase] = true;
            ++pictures;
            return seen[0] && seen[1];
        },
        &shot);
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, 1440);
    ASSERT_EQ(shot->height, 800);
    EXPECT_GE(Phase_Shown(*shot, headless.Final_Display()), 0) << "picture " << pictures << " is not history's screen";
    EXPECT_TRUE(seen[0] && seen[1]) << "the cursor did not blink on the last screen";
    EXPECT_EQ(history.Wait_Exit(0.2), std::nullopt) << "the window should wait for a key";
    history.Keys("key space");
    EXPECT_EQ(history.Wait_Exit(60), std::optional<int>(0));
}

}  // namespace
