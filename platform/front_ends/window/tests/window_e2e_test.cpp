// End-to-end: the window's demo in a real X window (Xvfb), keys typed with
// xdotool through the X server, pictures taken with xwd.  Skipped when
// Xvfb, xdotool or xwd is missing.
#include <gtest/gtest.h>

#include "test_support/window_session.h"

namespace {

using namespace platform::window::testing;

// The demo's top line (written at its column 3, row 1, counted from 1), in
// the BIOS glyphs on blue: once it shows, the demo has drawn its
// screen and reads keys.
const std::vector<TextOnScreen> DemoHeading = {{2, 0, "Window demo   Esc ends   b beeps", 0x0000AA}};

TEST_F(WindowEndToEnd, KeysTypedInTheWindowReachTheProgramAsBiosWords) {
    Program demo(x_.Name(), WINDOW_DEMO_PATH, {"--square-pixels"}, dir_);
    const std::string window = demo.Window();
    ASSERT_FALSE(window.empty()) << "no window";
    ASSERT_TRUE(Wait_For_Picture(demo, window, dir_ / "demo.xwd", 60, [](const Shot& s) {
        return Shows_Text(s, DemoHeading, picture::Bios_Font());
    })) << "the demo's screen is not in the window";
    demo.Keys("key --delay 30 a shift+a shift+Tab ctrl+Left ctrl+Right alt+x F10 shift+F1 ctrl+F2 alt+F12 Home");
    demo.Keys("keydown Alt_L key --delay 30 KP_End KP_Prior KP_Right keyup Alt_L");
    demo.Keys("key --delay 30 ctrl+End Escape");
    ASSERT_TRUE(demo.Wait_For_Title("ended", 60)) << demo.Output();
    EXPECT_EQ(demo.Output(), "1E61\n1E41\n0F00\n7300\n7400\n2D00\n4400\n5400\n5F00\n8C00\n4700\n00C4\n7500\n011B\n");
    demo.Keys("key space");
    EXPECT_EQ(demo.Wait_Exit(60), std::optional<int>(0));
}

TEST_F(WindowEndToEnd, TheDemoShowsAGlyphLoadedIntoPlaneTwoAtOnce) {
    Program demo(x_.Name(), WINDOW_DEMO_PATH, {"--square-pixels"}, dir_);
    const std::string window = demo.Window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Picture(demo, window, dir_ / "demo.xwd", 60, [](const Shot& s) {
        return Shows_Text(s, DemoHeading, picture::Bios_Font());
    })) << "the demo's screen is not in the window";
    // Code 41h sits at column 8 + (65 % 32) * 2 - 1 = 9, row 3 + 2 - 1 = 4
    // (0-based), not the box until the key.  Nothing else on the screen
    // changes with the key, so the box shows only if a change of the font
    // alone is drawn.
    const std::array<std::uint8_t, 16> box = {0x00, 0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                                              0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF, 0x00};
    std::optional<Shot> shot = Take_Shot(demo, window, dir_ / "glyph.xwd");
    ASSERT_TRUE(shot.has_value());
    ASSERT_NE(Cell_Rows(*shot, 9, 4, 2, 0x000000), box);
    demo.Keys("key g");
    Wait_For_Picture(
        demo, window, dir_ / "glyph.xwd", 60, [&](const Shot& s) { return Cell_Rows(s, 9, 4, 2, 0x000000) == box; },
        &shot);
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(Cell_Rows(*shot, 9, 4, 2, 0x000000), box);
    demo.Keys("key Escape");
    ASSERT_TRUE(demo.Wait_For_Title("ended", 60));
    demo.Keys("key space");
    EXPECT_EQ(demo.Wait_Exit(60), std::optional<int>(0));
}

}  // namespace
