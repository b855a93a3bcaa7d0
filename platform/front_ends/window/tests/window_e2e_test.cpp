// End-to-end: apply-vga and the window demo in a real X window (Xvfb),
// keys typed with xdotool through the X server, pictures taken with xwd.
// Skipped when Xvfb, xdotool or xwd is missing.
#include <gtest/gtest.h>

#include "platform/front_ends/window/tests/x_session.h"
#include "tools/picture/font.h"

namespace {

using namespace platform::window::testing;

class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("Xvfb") || !Have("xdotool") || !Have("xwd")) GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
        if (!x_.Start()) GTEST_SKIP() << "Xvfb did not start";
        char dir[] = "/tmp/window_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    Xvfb x_;
    fs::path dir_;
};

TEST_F(WindowEndToEnd, ApplyVgaEndsItsIntroWithTheCustomGlyphsOnScreen) {
    Program apply(x_.Name(), APPLY_VGA_PATH, {"--square-pixels"}, dir_);
    const std::string window = apply.Window();
    ASSERT_FALSE(window.empty()) << "no window";
    EXPECT_EQ(apply.Title(), "apply\n");
#ifndef APPLY_HAS_FORMS
    // The program as it is now ends after the intro; the window keeps the
    // last picture until a key.
    ASSERT_TRUE(apply.Wait_For_Title("ended", 20)) << apply.Title();
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
#endif
    const std::optional<Shot> shot = Take_Shot(apply, window, dir_ / "intro.xwd");
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, 1440);  // two whole steps on a 1600x1000 screen
    ASSERT_EQ(shot->height, 800);

    picture::Font standard = picture::Standard_Font(), custom;
    std::string error;
    ASSERT_TRUE(picture::Load_Glyph_Art(CUSTOM_GLYPHS_PATH, standard, custom, error)) << error;
    // Row 7 reads "iNiTiALiZiNG..." and row 9 "EGA/VGA System Detected..",
    // drawn in the program's glyphs.
    const struct {
        int row;
        std::string text;
    } lines[] = {{6, "iNiTiALiZiNG..."}, {8, "EGA/VGA System Detected.."}};
    int differing = 0;
    for (const auto& line : lines) {
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            const std::uint8_t code = std::uint8_t(line.text[i]);
            if (code == ' ') continue;
            const std::array<std::uint8_t, 16> seen = Cell_Rows(*shot, int(i), line.row, 2, 0x000000);
            const std::uint8_t* want = custom.Glyph(code);
            for (int r = 0; r < 16; ++r)
                EXPECT_EQ(seen[std::size_t(r)], want[r]) << "'" << char(code) << "' row " << r << " of line " << line.row;
            if (!custom.Same_Glyph(standard, code)) ++differing;
        }
    }
    EXPECT_GT(differing, 10) << "the custom glyphs should differ from the standard ones";
#ifndef APPLY_HAS_FORMS
    apply.Keys("key space");
    EXPECT_EQ(apply.Wait_Exit(10), std::optional<int>(0));
#endif
}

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

#ifdef APPLY_HAS_FORMS
TEST_F(WindowEndToEnd, KeysReachAFormAndF10WritesTheFileThenAltXEndsWithZero) {
    Program apply(x_.Name(), APPLY_VGA_PATH, {"--square-pixels"}, dir_);
    ASSERT_FALSE(apply.Window().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // the intro
    apply.Keys("key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    apply.Keys("type --delay 30 'The Dark Lord'");
    apply.Keys("key F10");
    const fs::path saved = dir_ / "TheD-cod.zor";
    for (int i = 0; i < 100 && !fs::exists(saved); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(saved));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    apply.Keys("key alt+x");
    ASSERT_TRUE(apply.Wait_For_Title("ended", 20));
    apply.Keys("key space");
    EXPECT_EQ(apply.Wait_Exit(10), std::optional<int>(0));
}
#endif

}  // namespace
