// End-to-end: apply-vga and the window demo in a real X window (Xvfb),
// keys typed with xdotool through the X server, pictures taken with xwd.
// Skipped when Xvfb, xdotool or xwd is missing.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/front_ends/window/tests/x_session.h"
#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/vga_draw.h"
#include "tools/picture/font.h"
#include "history/history.h"
#include "shell/apply.h"

namespace {

using namespace platform::window::testing;

// Every wait ends on what the window shows or its title says; the limits
// in seconds only end a failure, and are long, as a loaded machine may be
// slow.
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

// Text drawn in the window: Text from cell (Column, Row) on, 0-based, on a
// background of one colour.
struct TextOnScreen {
    int column, row;
    std::string text;
    std::uint32_t background;
};

// The cells of Line in Shot that do not show Font's glyphs.
std::vector<std::string> Cells_Not_In(const Shot& shot, const TextOnScreen& line, const picture::Font& font) {
    std::vector<std::string> wrong;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
        const std::uint8_t code = std::uint8_t(line.text[i]);
        if (code == ' ') continue;
        const int column = line.column + int(i);
        const std::array<std::uint8_t, 16> seen = Cell_Rows(shot, column, line.row, 2, line.background);
        if (!std::equal(seen.begin(), seen.end(), font.Glyph(code)))
            wrong.push_back("'" + std::string(1, char(code)) + "' at " + std::to_string(column) + "," +
                            std::to_string(line.row));
    }
    return wrong;
}

// Which of the two phases of the cursor's blink Shot shows of State's
// picture, dot for dot: 0 or 1, or -1 for neither.
int Phase_Shown(const Shot& shot, const platform::Vga& state) {
    for (int phase : {0, 1}) {
        const platform::VgaPicture picture = platform::Draw_Frame(state, phase * platform::CursorPhaseFrames);
        if (shot.width != picture.width * 2 || shot.height != picture.height * 2) continue;
        bool same = true;
        for (int y = 0; y < shot.height && same; ++y)
            for (int x = 0; x < shot.width && same; ++x) {
                const platform::Rgb p = picture.Pixel(x / 2, y / 2);
                same = shot.At(x, y) == (std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
            }
        if (same) return phase;
    }
    return -1;
}

// Pictures of the window are taken again until Right(picture) holds or
// Seconds pass (a limit that only ends a failure); Last keeps the last
// picture.  True when Right held.
template <class Test>
bool Wait_For_Picture(const Program& program, const std::string& window, const fs::path& file, double seconds,
                      Test right, std::optional<Shot>* last = nullptr) {
    const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    for (;;) {
        std::optional<Shot> shot = Take_Shot(program, window, file);
        const bool ok = shot && right(*shot);
        if (last) *last = std::move(shot);
        if (ok) return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// True when Shot shows Lines in Font, in a window of 1440 by 800 (two
// whole steps of the picture on the test's screen).
bool Shows_Text(const Shot& shot, const std::vector<TextOnScreen>& lines, const picture::Font& font) {
    if (shot.width != 1440 || shot.height != 800) return false;
    for (const TextOnScreen& line : lines)
        if (!Cells_Not_In(shot, line, font).empty()) return false;
    return true;
}

// The demo's top line (written at its column 3, row 1, counted from 1), in
// the BIOS glyphs on blue: once it shows, the demo has drawn its
// screen and reads keys.
const std::vector<TextOnScreen> DemoHeading = {{2, 0, "Window demo   Esc ends   b beeps", 0x0000AA}};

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
    EXPECT_EQ(demo.Output(),
              "1E61\n1E41\n0F00\n7300\n7400\n2D00\n4400\n5400\n5F00\n8C00\n4700\n00C4\n7500\n011B\n");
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
    EXPECT_TRUE(Wait_For_Picture(apply, window, dir_ / "form.xwd", 60,
                                 [&](const Shot& s) { return Phase_Shown(s, state) >= 0; }))
        << "the window does not show the form's picture";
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
