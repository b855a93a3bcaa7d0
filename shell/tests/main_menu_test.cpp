// The main menu on the headless front end: what it draws, where the bar
// stands, the keys it takes and ignores, and the ends of the program it
// leads to.
#include <gtest/gtest.h>

#include <string>

#include "shell/exit_sequence.h"
#include "shell/main_menu.h"
#include "shell/tests/shell_test_support.h"

namespace shell {
namespace {

using namespace shell::testing;

const std::vector<std::string> ItemTexts = {
    "CODER    - Apply as a NyXoR Coder",    "COURiER  - Apply as a VoRTaNiX Courier",
    "MEMBER   - Apply as a GRiMaLD Member", "PAY SiTE - Apply to ZOR as a Pay Site",
    "DiSTRO   - Apply to ZOR as a Distro",  "HQ BOARD - Apply to ZOR as a HQ Board",
};

class MainMenu : public WholeRun {};

TEST_F(MainMenu, ScreenItemsBarAndStatusLine) {
    platform::ProgramResult result = Run_Apply();
    EXPECT_TRUE(result.input_exhausted);  // waiting at the menu
    const ScreenSnapshot& s = fe.Final_Screen();
    EXPECT_EQ(s.time_us, std::uint64_t(MenuShownMs * 1000));

    // The menu screen wherever the menu and the status line do not draw.
    for (int y = 1; y <= 24; ++y) {
        for (int x = 1; x <= 80; ++x) {
            if (y >= 17 && y <= 22 && x >= 22 && x <= 61) continue;
            ASSERT_EQ(s.Char(x, y), Menu_Image.Char(x, y)) << x << "," << y;
            ASSERT_EQ(s.Attr(x, y), Menu_Image.Attr(x, y)) << x << "," << y;
        }
    }
    // Six items from column 23, the bar on item 1: white on blue with the
    // light cyan marker in column 22; the others light grey on black with
    // their first capital (the hot key) in white.
    for (int item = 1; item <= 6; ++item) {
        const int y = 16 + item;
        std::string text = ItemTexts[std::size_t(item - 1)];
        text.resize(38, ' ');
        EXPECT_EQ(s.Text(23, y, 38), text) << item;
        EXPECT_EQ(s.Char(61, y), ' ');
        for (int x = 23; x <= 61; ++x) {
            int expected = item == 1 ? (x == 61 ? 0x07 : 0x1F) : x == 23 ? 0x0F : 0x07;
            EXPECT_EQ(s.Attr(x, y), expected) << "item " << item << " column " << x;
        }
        if (item == 1) {
            EXPECT_EQ(s.Char(22, y), 0x10);
            EXPECT_EQ(s.Attr(22, y), 0x1B);
        } else {
            EXPECT_EQ(s.Char(22, y), ' ');
            EXPECT_EQ(s.Attr(22, y), 0x07);
        }
    }
    // The status line: 29 + 1 + 50 columns.
    EXPECT_EQ(s.Row(25), "[ALT-X] = EXiT   [F1] = HELP \xB3  Slap Enter Over Your Choice to Fill Out An App  ");
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(s.Attr(x, 25), x == 30 ? 0x30 : 0x3B) << x;
    // The menu waits with the cursor hidden.
    EXPECT_FALSE(s.cursor_visible);
}

TEST_F(MainMenu, EscMovesTheBarToItemSixAndF1DoesNothing) {
    fe.Key_At(2000, "F1");
    fe.Key_At(2500, "Esc");
    fe.Key_At(3000, "F1");
    platform::ProgramResult result = Run_Apply();
    EXPECT_TRUE(result.input_exhausted);
    EXPECT_EQ(Bar_Item(fe.Screen_At(1999)), 1);
    const ScreenSnapshot before_f1 = fe.Screen_At(1999);
    EXPECT_EQ(fe.Screen_At(2499).cells, before_f1.cells);  // F1: nothing
    EXPECT_EQ(Bar_Item(fe.Screen_At(2999)), 6);            // Esc: the last item, menu open
    EXPECT_TRUE(Menu_Shown(fe.Final_Screen()));
    EXPECT_EQ(Bar_Item(fe.Final_Screen()), 6);
    EXPECT_TRUE(fe.Tones().empty());
    EXPECT_TRUE(fe.Palette_Writes().empty());
}

TEST_F(MainMenu, KeysTypedDuringTheIntroAreReadByTheMenu) {
    fe.Key_At(100, "Down");
    fe.Key_At(800, "Down");
    Run_Apply();
    EXPECT_EQ(Bar_Item(fe.Final_Screen()), 3);
    // The menu never showed before the intro had run its course.
    for (const ScreenSnapshot& s : fe.Timeline()) {
        if (s.time_us >= MenuShownMs * 1000) break;
        EXPECT_FALSE(Menu_Shown(s)) << s.time_us;
    }
}

TEST_F(MainMenu, HotKeyTypedDuringTheIntroEndsTheProgramRightAfterIt) {
    fe.Key_At(200, "p");
    platform::ProgramResult result = Run_Apply();
    EXPECT_EQ(result.exit_status, 0);
    ASSERT_FALSE(fe.Palette_Writes().empty());
    EXPECT_EQ(fe.Palette_Writes().front().time_us, std::uint64_t(MenuShownMs * 1000));
    EXPECT_TRUE(Shows(fe.Final_Screen(), ClosingScreen));
}

TEST_F(MainMenu, CtrlBreakEndsWithCaretCAndStatus255RestoringNothing) {
    fe.Key_At(2000, "Down");
    fe.Ctrl_Break_At(2500);
    platform::ProgramResult result = Run_Apply();
    EXPECT_EQ(result.exit_status, 255);
    bool caret_c = false;
    for (int y = 1; y <= 25; ++y) caret_c |= fe.Final_Screen().Row(y).find("^C") != std::string::npos;
    EXPECT_TRUE(caret_c);
    EXPECT_TRUE(fe.Palette_Writes().empty());
    EXPECT_TRUE(Glyphs_Are(fe.Final_Display(), vga::CustomGlyphs));  // the program's glyphs stay
}

}  // namespace
}  // namespace shell
