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
    ASSERT_TRUE(history.Wait_For_Title("ended", 20)) << history.Title();
    EXPECT_EQ(history.Title(), "history - ended; a key closes the window\n");

    // The same program on the headless front end: its last state, drawn by
    // the frame function.
    platform::HeadlessFrontEnd headless;
    ASSERT_EQ(headless.Run(history::History_Main).exit_status, 0);
    ASSERT_NE(platform::Draw_Frame(headless.Final_Display(), 0).rgb,
              platform::Draw_Frame(headless.Final_Display(), platform::CursorPhaseFrames).rgb)
        << "the cursor should show in one phase only";
    // Seen a while after the end, the picture is still there, dot for dot.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::optional<Shot> shot = Take_Shot(history, window, dir_ / "history.xwd");
        ASSERT_TRUE(shot.has_value());
        ASSERT_EQ(shot->width, 1440);
        ASSERT_EQ(shot->height, 800);
        EXPECT_TRUE(Shows_State(*shot, headless.Final_Display())) << "picture " << i << " is not history's screen";
    }
    EXPECT_EQ(history.Wait_Exit(0.2), std::nullopt) << "the window should wait for a key";
    history.Keys("key space");
    EXPECT_EQ(history.Wait_Exit(10), std::optional<int>(0));
}

}  // namespace
