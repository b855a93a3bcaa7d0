// End-to-end: the window's demo in a real X window (Xvfb), keys typed with
// xdotool through the X server, pictures taken with xwd.  Skipped when
// Xvfb, xdotool or xwd is missing.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support/window_session.h"

namespace {

using namespace platform::window::testing;

TEST_F(WindowEndToEnd, KeysTypedInTheWindowReachTheProgramAsBiosWords) {
    Program demo(x_.Name(), WINDOW_DEMO_PATH, {"--square-pixels"}, dir_);
    ASSERT_FALSE(demo.Window().empty()) << "no window";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    demo.Keys("key --delay 30 a shift+a shift+Tab ctrl+Left ctrl+Right alt+x F10 shift+F1 ctrl+F2 alt+F12 Home");
    demo.Keys("keydown Alt_L key --delay 30 KP_End KP_Prior KP_Right keyup Alt_L");
    demo.Keys("key --delay 30 ctrl+End Escape");
    ASSERT_TRUE(demo.Wait_For_Title("ended", 10)) << demo.Output();
    EXPECT_EQ(demo.Output(),
              "1E61\n1E41\n0F00\n7300\n7400\n2D00\n4400\n5400\n5F00\n8C00\n4700\n00C4\n7500\n011B\n");
    demo.Keys("key space");
    EXPECT_EQ(demo.Wait_Exit(10), std::optional<int>(0));
}

TEST_F(WindowEndToEnd, TheDemoShowsAGlyphLoadedIntoPlaneTwoAtOnce) {
    Program demo(x_.Name(), WINDOW_DEMO_PATH, {"--square-pixels"}, dir_);
    const std::string window = demo.Window();
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    demo.Keys("key g");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::optional<Shot> shot = Take_Shot(demo, window, dir_ / "glyph.xwd");
    ASSERT_TRUE(shot.has_value());
    // Code 41h sits at column 8 + (65 % 32) * 2 - 1 = 9, row 3 + 2 - 1 = 4 (0-based).
    const std::array<std::uint8_t, 16> box = {0x00, 0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                                              0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF, 0x00};
    EXPECT_EQ(Cell_Rows(*shot, 9, 4, 2, 0x000000), box);
    demo.Keys("key Escape");
    ASSERT_TRUE(demo.Wait_For_Title("ended", 10));
    demo.Keys("key space");
    EXPECT_EQ(demo.Wait_Exit(10), std::optional<int>(0));
}

}  // namespace
