// End-to-end: apply-vga in a real X window (Xvfb), keys typed with xdotool
// through the X server, pictures taken with xwd.  Skipped when Xvfb,
// xdotool or xwd is missing.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/vga_draw.h"
#include "shell/apply.h"
#include "test_support/window_session.h"
#include "tools/picture/font.h"

namespace {

using namespace platform::window::testing;

TEST_F(WindowEndToEnd, ApplyVgaEndsItsIntroWithTheCustomGlyphsOnScreen) {
    Program apply(x_.Name(), APPLY_VGA_PATH, {"--square-pixels"}, dir_);
    const std::string window = apply.Window();
    ASSERT_FALSE(window.empty()) << "no window";
    EXPECT_EQ(apply.Title(), "apply\n");

    picture::Font standard = picture::Standard_Font(), custom;
    std::string error;
    ASSERT_TRUE(picture::Load_Glyph_Art(CUSTOM_GLYPHS_PATH, standard, custom, error)) << error;
    // After the intro the main menu: a menu item in grey on black and the
    // status line in light cyan on cyan, drawn in the program's glyphs.
    const TextOnScreen lines[] = {
        {22, 17, "COURiER  - Apply as a VoRTaNiX Courier", 0x000000},
        {0, 24, "[ALT-X] = EXiT   [F1] = HELP", 0x00AAAA},
        {30, 24, "  Slap Enter Over Your Choice to Fill Out An App", 0x00AAAA},
    };
    std::vector<std::string> wrong;
    std::optional<Shot> shot;
    // The picture is taken again until the menu is up (the intro lasts
    // 1.5 s, longer under the sanitizers).
    Wait_For_Picture(
        apply, window, dir_ / "menu.xwd", 60,
        [&](const Shot& s) {
            wrong.clear();
            if (s.width != 1440 || s.height != 800) return false;
            for (const TextOnScreen& line : lines) {
                const std::vector<std::string> w = Cells_Not_In(s, line, custom);
                wrong.insert(wrong.end(), w.begin(), w.end());
            }
            return wrong.empty();
        },
        &shot);
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, 1440);  // two whole steps on a 1600x1000 screen
    ASSERT_EQ(shot->height, 800);
    std::string list;
    for (const std::string& w : wrong) list += w + " ";
    EXPECT_TRUE(wrong.empty()) << "cells not in the program's glyphs: " << list;

    // The same text in the standard glyphs would not match: the check sees
    // the glyphs the program loaded.
    int differing = 0;
    for (const TextOnScreen& line : lines)
        for (char c : line.text)
            if (c != ' ' && !custom.Same_Glyph(standard, std::uint8_t(c))) ++differing;
    EXPECT_GT(differing, 20);
    EXPECT_FALSE(Cells_Not_In(*shot, lines[0], standard).empty());
}

// The program's glyphs, loaded once for the tests that read the screen.
const picture::Font& Custom_Font() {
    static const picture::Font font = [] {
        picture::Font standard = picture::Standard_Font(), custom;
        std::string error;
        if (!picture::Load_Glyph_Art(CUSTOM_GLYPHS_PATH, standard, custom, error)) ADD_FAILURE() << error;
        return custom;
    }();
    return font;
}

// Pictures of the window again until Lines show in the program's glyphs.
bool Wait_For_Text(const Program& program, const std::string& window, const fs::path& file,
                   const std::vector<TextOnScreen>& lines, double seconds) {
    return Wait_For_Picture(program, window, file, seconds,
                            [&](const Shot& s) { return Shows_Text(s, lines, Custom_Font()); });
}

std::string Read_File(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(WindowEndToEnd, KeysReachAFormAndF10WritesTheFileThenAltXEndsWithZero) {
    Program apply(x_.Name(), APPLY_VGA_PATH, {"--square-pixels"}, dir_);
    const std::string window = apply.Window();
    ASSERT_FALSE(window.empty());
    const std::vector<TextOnScreen> menu = {{0, 24, "[ALT-X] = EXiT   [F1] = HELP", 0x00AAAA}};
    ASSERT_TRUE(Wait_For_Text(apply, window, dir_ / "shot.xwd", menu, 60)) << "no menu";

    // Enter on the first item: the coder form, the Handle field empty (its
    // pad dots in white on blue).
    apply.Keys("key Return");
    const std::vector<TextOnScreen> empty_handle = {{15, 8, std::string(20, char(250)), 0x0000AA}};
    ASSERT_TRUE(Wait_For_Text(apply, window, dir_ / "shot.xwd", empty_handle, 60)) << "no form";

    // Typed text (Shift for the capitals and the ampersand), Backspace,
    // Tab to the next field and Shift-Tab back, all through the window's
    // keyboard.
    apply.Keys("type --delay 40 'The Dark Lordx'");
    apply.Keys("key --delay 40 BackSpace Tab");
    apply.Keys("type --delay 40 'ZOR & Co, 1996'");
    apply.Keys("key --delay 40 shift+Tab End");
    apply.Keys("type --delay 40 '!'");
    const std::vector<TextOnScreen> typed = {{14, 8, "The Dark Lord!", 0x0000AA}};
    EXPECT_TRUE(Wait_For_Text(apply, window, dir_ / "shot.xwd", typed, 60)) << "the handle is not on screen";
    // The whole window, after the changes drawn one by one and the cursor
    // blinking, is the picture of the same keys on the headless front end.
    platform::HeadlessFrontEnd headless(platform::HeadlessFrontEnd::Options{.mouse = true});
    headless.Key_At(3000, "Enter");
    headless.Text_At(3500, "The Dark Lordx");
    headless.Keys_At(4000, {"Backspace", "Tab"});
    headless.Text_At(4500, "ZOR & Co, 1996");
    headless.Keys_At(5000, {"Shift-Tab", "End"});
    headless.Text_At(5500, "!");
    platform::Vga state;
    headless.Call_At(6000, [&state](platform::Machine& machine) { state = machine.Display(); });
    headless.Run(shell::Apply_Main);
    EXPECT_TRUE(Wait_For_Picture(apply, window, dir_ / "form.xwd", 60, [&](const Shot& s) {
        return Phase_Shown(s, state) >= 0;
    })) << "the window does not show the form's picture";
    apply.Keys("key F10");

    // The file, once complete, holds the thirteen answers with CR LF ends.
    const fs::path saved = dir_ / "TheD-cod.zor";
    std::string want = "The Dark Lord!\r\nZOR & Co, 1996\r\n";
    for (int i = 0; i < 11; ++i) want += "\r\n";
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Read_File(saved) != want && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(Read_File(saved), want);

    // Back at the menu, Alt-X: the closing fades, then the window waits
    // with the last screen, and the program's status is 0.
    ASSERT_TRUE(Wait_For_Text(apply, window, dir_ / "shot.xwd", menu, 60)) << "no menu after the form";
    apply.Keys("key alt+x");
    ASSERT_TRUE(apply.Wait_For_Title("ended", 120)) << apply.Title();
    apply.Keys("key space");
    EXPECT_EQ(apply.Wait_Exit(60), std::optional<int>(0));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_))
        if (entry.path().filename() != "stdout.txt" && entry.path().extension() != ".xwd")
            files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"TheD-cod.zor"});
}

}  // namespace
