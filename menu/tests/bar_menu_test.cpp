/*
 * Plays scripted keys and mouse moves to the bar menu on a headless machine, then checks the
 * screen it drew, the item it ended on, its exit code and the number of keys it read. A test
 * builds a BarMenu, alters the fields it is about and passes it to Run_Menu with a start item; the
 * MenuOutcome that comes back holds the results. Tables of cases share one loop, and SCOPED_TRACE
 * names the row that failed. Where cells outside the menu matter, they are compared with
 * Pattern_Cell, the background the screen had before the menu was drawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/bar_menu.h"
#include "menu/tests/menu_test_support.h"
#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/machine.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace menu {
namespace {

using platform::ScreenSnapshot;
using testing::Main_Menu;
using testing::MenuOutcome;
using testing::Numbered_Menu;
using testing::Run_Menu;

// Drops trailing blanks and keeps leading ones, so text drawn a column too far right still fails a
// comparison. A row of nothing but blanks becomes the empty string.
std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// ----- defaults -----

TEST(SetMenuDefaults, ColoursFollowTheDisplayAndOnlyItemOneIsEmptied) {
    // Video mode 3 is colour text and mode 7 monochrome text; the other three values are the
    // colours expected to differ between the two displays.
    struct Case {
        std::uint8_t mode;
        std::uint8_t highlight_bg, normal_bg, frame_fg;
    };
    for (Case c : {Case{3, 4, 1, 12}, Case{7, 0, 0, 15}}) {
        SCOPED_TRACE(int(c.mode));
        platform::HeadlessFrontEnd fe;
        // The record is filled with values unlike the defaults, so a field that Set_Menu_Defaults
        // forgot would show. HighlightBg, NormalBg and FrameFg keep their initial 4, 1 and 12,
        // which are the colour values too; for these the mode 7 case is the one that proves a
        // store.
        BarMenu m;
        m.Title = "old";
        m.Subtitle = "old";
        m.Items[1] = "first";
        m.Items[2] = "second";
        m.ItemCount = 9;
        m.Columns = 4;
        m.LabelStyle = 2;
        m.Left = m.Top = 3;
        m.FrameStyle = 1;
        m.HighlightFg = m.NormalFg = 1;
        m.SideMargin = 0;
        m.EscapeEndsMenu = false;
        m.MenuKeyHook = nullptr;
        platform::MachineConfig config;
        config.initial_mode = c.mode;
        fe.Run(
            [&] {
                // Has to come before Set_Menu_Defaults, whose colours depend on the display that
                // was started.
                screen::Video_Start_Up();
                Set_Menu_Defaults(m);
            },
            config);
        EXPECT_TRUE(m.Title.Empty());
        EXPECT_TRUE(m.Subtitle.Empty());
        EXPECT_TRUE(m.Items[1].Empty());
        // The one text that must survive: a caller who resets a record and fills in fewer items
        // still has the old texts beyond them, kept out of the menu by ItemCount.
        EXPECT_EQ(m.Items[2], ByteString("second"));
        EXPECT_EQ(m.ItemCount, 0);
        EXPECT_EQ(m.Columns, 1);
        EXPECT_EQ(m.LabelStyle, 1);
        EXPECT_EQ(m.Left, 0);
        EXPECT_EQ(m.Top, 0);
        EXPECT_EQ(m.FrameStyle, 5);
        EXPECT_EQ(m.HighlightFg, 15);
        EXPECT_EQ(m.HighlightBg, c.highlight_bg);
        EXPECT_EQ(m.NormalFg, 7);
        EXPECT_EQ(m.NormalBg, c.normal_bg);
        EXPECT_EQ(m.FrameFg, c.frame_fg);
        EXPECT_EQ(m.SideMargin, 5);
        EXPECT_TRUE(m.EscapeEndsMenu);
        EXPECT_EQ(m.MenuKeyHook, Ignore_Menu_Key);
    }
    // ColourDisplay is a global that outlives the front end. The last case ran in mode 7, so it is
    // set back for the tests that follow in the same process.
    screen::ColourDisplay = true;
}

// ----- the main menu -----

TEST(MainMenu, DrawsTheAreaTheItemsTheBarAndTheHotLetters) {
    // The bar starts on item 2 and Enter arrives with no move before it, so the final screen is
    // the first drawing of the menu. The whole screen of 80 by 25 cells is checked, which also
    // catches cells drawn outside the area.
    auto fe = testing::Front_End();
    fe.Key_At(300, "Enter");
    MenuOutcome r = Run_Menu(fe, Main_Menu(), 2, false, true);
    ASSERT_TRUE(r.returned);
    const ScreenSnapshot& s = r.screen;
    const char* texts[] = {
        "CODER    - Apply as a NyXoR Coder",    "COURiER  - Apply as a VoRTaNiX Courier",
        "MEMBER   - Apply as a GRiMaLD Member", "PAY SiTE - Apply to ZOR as a Pay Site",
        "DiSTRO   - Apply to ZOR as a Distro",  "HQ BOARD - Apply to ZOR as a HQ Board",
    };
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            SCOPED_TRACE(::testing::Message() << "cell (" << x << "," << y << ")");
            std::uint8_t ch = s.Char(x, y), attr = s.Attr(x, y);
            // The area is rows 17 to 22 and columns 22 to 61: a marker column, 38 columns of text
            // (23 to 60) and one blank column at the right.
            if (y < 17 || y > 22 || x < 22 || x > 61) {
                // Outside the area nothing is touched.
                std::uint16_t was = testing::Pattern_Cell(x, y);
                // A pattern cell packs the character in its low byte and the attribute in its high
                // byte. ASSERT stops at the first bad cell, where EXPECT could report up to two
                // thousand.
                ASSERT_EQ(ch, was & 0xFF);
                ASSERT_EQ(attr, was >> 8);
                continue;
            }
            int item = y - 16;
            std::string text = std::string(texts[item - 1]);
            // Items are padded to the longest text, COURiER's 38 characters, so shorter ones must
            // show blanks up to column 60.
            text.resize(38, ' ');
            if (item == 2) {
                // The bar: white on blue, the marker light cyan on blue.
                if (x == 22) {
                    ASSERT_EQ(ch, 0x10);
                    ASSERT_EQ(attr, 0x1B);
                } else if (x <= 60) {
                    // Column 23 holds the first character of the text, so x - 23 is the index into
                    // it. Under the bar the hot letter has no colour of its own: the attribute is
                    // 0x1F across the whole text.
                    ASSERT_EQ(ch, std::uint8_t(text[x - 23]));
                    ASSERT_EQ(attr, 0x1F);
                } else {
                    ASSERT_EQ(ch, ' ');
                    ASSERT_EQ(attr, 0x07);
                }
                continue;
            }
            if (x == 22 || x == 61) {
                ASSERT_EQ(ch, ' ');
                ASSERT_EQ(attr, 0x07);
                continue;
            }
            ASSERT_EQ(ch, std::uint8_t(text[x - 23]));
            // The first capital of each item (its first character here) in
            // white, the rest light grey on black.
            ASSERT_EQ(attr, x == 23 ? 0x0F : 0x07);
        }
}

TEST(MainMenu, EveryOtherItemShowsItsFirstCapitalInWhite) {
    // The bar on the last item shows the hot letters of all the others,
    // also one that is not the first character.
    BarMenu m = Main_Menu();
    // Item 3 is on row 19 with its text from column 23. The M is its fifth character, so column 27
    // is the one expected to be white. Item 4, without a capital, is on row 20.
    m.Items[3] = "the Member form";
    m.Items[4] = "no capital here";
    auto r = Run_Menu(m, 6, {"Enter"});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.screen.Text(23, 19, 15), "the Member form");
    for (int x = 23; x < 61; ++x) EXPECT_EQ(r.screen.Attr(x, 19), x == 27 ? 0x0F : 0x07) << x;
    // An item without a capital has no hot letter, and its marker column
    // stays a blank.
    for (int x = 22; x < 61; ++x) EXPECT_EQ(r.screen.Attr(x, 20), 0x07) << x;
    EXPECT_EQ(r.screen.Char(22, 20), ' ');
}

// One scripted run and what it must lead to. The tables fill the fields by position, so a new
// field belongs at the end or every row has to change.
struct KeyCase {
    const char* what;
    std::int16_t start;
    // Key names such as "Enter", single characters as typed, and mouse actions such as "mouse
    // down" or "left button", played in order.
    std::vector<std::string> steps;
    std::int16_t choice;     // where the bar ends up
    // Counts ignored keys and mouse moves as well as the key that ends the menu. In these tables
    // it equals the number of steps, so a menu that ended early or lost a step fails here even if
    // the choice happens to match.
    int keys_read;           // keys the menu read before it ended
    std::int16_t exit_code;  // 0 chosen, 1 left with Esc
};

// Each case is a fresh run of the same record, so the bar starts from the case's own item. The
// ASSERT makes the function return void and leaves only this function: the remaining cases are
// skipped, but the calling test goes on.
void Run_Key_Cases(const BarMenu& menu, const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        MenuOutcome r = Run_Menu(menu, c.start, c.steps);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.choice, c.choice);
        EXPECT_EQ(r.keys_read, c.keys_read);
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
}

// With one column, Up and Left do the same, as do Down, Right and Space. Keys wrap at the ends,
// while mouse moves stop there. A hot letter is looked for from the item under the bar onwards and
// then round from the top: CODER and COURiER share C, so C on item 2 takes item 2, but on item 3
// it comes round to item 1. A letter that finds its item ends the menu without Enter, hence one
// key read. Esc moves to item 6 because this menu does not end on it.
TEST(MainMenuKeys, MoveWrapChooseAndIgnore) {
    Run_Key_Cases(Main_Menu(), {
                                   {"Enter chooses the item under the bar", 4, {"Enter"}, 4, 1, 0},
                                   {"the left button chooses too", 3, {"left button"}, 3, 1, 0},
                                   {"Up on item 1 wraps to 6", 1, {"Up", "Enter"}, 6, 2, 0},
                                   {"Up on item 4", 4, {"Up", "Enter"}, 3, 2, 0},
                                   {"Down on item 6 wraps to 1", 6, {"Down", "Enter"}, 1, 2, 0},
                                   {"Down on item 2", 2, {"Down", "Down", "Enter"}, 4, 3, 0},
                                   {"Right on item 6 goes to 1", 6, {"Right", "Enter"}, 1, 2, 0},
                                   {"Space on item 6 goes to 1", 6, {"Space", "Enter"}, 1, 2, 0},
                                   {"Space on item 2", 2, {"Space", "Enter"}, 3, 2, 0},
                                   {"Left on item 1 goes to 6", 1, {"Left", "Enter"}, 6, 2, 0},
                                   {"Home", 5, {"Home", "Enter"}, 1, 2, 0},
                                   {"End", 2, {"End", "Enter"}, 6, 2, 0},
                                   {"Esc moves to HQ BOARD and the menu stays", 2, {"Esc", "Enter"}, 6, 2, 0},
                                   {"the right button likewise", 1, {"right button", "Enter"}, 6, 2, 0},
                                   {"c on item 1 chooses item 1", 1, {"c"}, 1, 1, 0},
                                   {"C on item 2 chooses item 2", 2, {"C"}, 2, 1, 0},
                                   {"c on item 3 wraps round to item 1", 3, {"c"}, 1, 1, 0},
                                   {"C on item 6 wraps round to item 1", 6, {"C"}, 1, 1, 0},
                                   {"m chooses MEMBER", 1, {"m"}, 3, 1, 0},
                                   {"p chooses PAY SiTE", 5, {"p"}, 4, 1, 0},
                                   {"D chooses DiSTRO", 1, {"D"}, 5, 1, 0},
                                   {"h chooses HQ BOARD", 1, {"h"}, 6, 1, 0},
                                   {"x is no item's letter", 2, {"x", "Enter"}, 2, 2, 0},
                                   {"i is not the first capital of DiSTRO", 2, {"i", "Enter"}, 2, 2, 0},
                                   {"PgDn, PgUp and Tab do nothing", 3, {"PgDn", "PgUp", "Tab", "Enter"}, 3, 4, 0},
                                   {"F3 and digits do nothing", 1, {"F3", "3", "Enter"}, 1, 3, 0},
                                   {"mouse down on item 6 does not wrap", 6, {"mouse down", "Enter"}, 6, 2, 0},
                                   {"mouse down on item 1", 1, {"mouse down", "mouse down", "Enter"}, 3, 3, 0},
                                   {"mouse up on item 1 does not wrap", 1, {"mouse up", "Enter"}, 1, 2, 0},
                                   {"mouse up on item 3", 3, {"mouse up", "Enter"}, 2, 2, 0},
                                   {"mouse left moves up to item 1 and no further",
                                    3,
                                    {"mouse left", "mouse left", "mouse left", "Enter"},
                                    1,
                                    4,
                                    0},
                                   {"mouse right does nothing", 3, {"mouse right", "Enter"}, 3, 2, 0},
                               });
}

TEST(MainMenuKeys, TheHookSeesEveryKeyAsTypedWithTheItemUnderTheBar) {
    MenuOutcome r = Run_Menu(Main_Menu(), 2, {"Down", "x", "Up", "h"});
    ASSERT_TRUE(r.returned);
    // The hook gets the item from before the key is acted on. Down is seen at 2 and moves to 3, x
    // is seen at 3 and ignored, Up is seen at 3 and moves back to 2, and h is seen at 2 before it
    // chooses item 6. The codes 208 and 200 are Down and Up.
    EXPECT_EQ(r.currents, (std::vector<std::int16_t>{2, 3, 3, 2}));
    EXPECT_EQ(r.keys, (std::vector<KeyCode>{208, 'x', 200, 'h'}));
}

TEST(MainMenuKeys, MovingRedrawsTheOldItemNormalAndTheNewOneUnderTheBar) {
    // The bar passes over rows 17 and 18 and stops on row 19. The two rows it left must have their
    // blank marker column and white hot letter back, not just plain item colours.
    auto r = Run_Menu(Main_Menu(), 1, {"Down", "Down", "Enter"});
    ASSERT_TRUE(r.returned);
    const ScreenSnapshot& s = r.screen;
    for (int y = 17; y <= 22; ++y) {
        SCOPED_TRACE(y);
        bool bar = y == 19;
        EXPECT_EQ(s.Char(22, y), bar ? 0x10 : ' ');
        EXPECT_EQ(s.Attr(22, y), bar ? 0x1B : 0x07);
        EXPECT_EQ(s.Attr(23, y), bar ? 0x1F : 0x0F);
        EXPECT_EQ(s.Attr(24, y), bar ? 0x1F : 0x07);
    }
}

// ----- a grid -----

// Three columns of eight items:
//   1 2 3
//   4 5 6
//   7 8
BarMenu Grid() {
    // The columns hold 1 4 7, 2 5 8 and 3 6. The short third column is what makes the wrapping
    // cases differ from plain arithmetic.
    BarMenu m = Numbered_Menu(8);
    m.Columns = 3;
    return m;
}

// Down goes three items on, 1 to 4 to 7; from 7 the next would be 10, past the 8 items, so the bar
// goes to the top of column 2. Up from item 1 goes to the foot of column 3, which is 6 and not 8,
// the last item. Left and Right run through the numbers 1 to 8 and round again. The mouse stays
// inside its row or column: down from 6 would be 9, so the bar stays. Esc here leaves the menu
// with exit code 1 and the choice where the bar stood.
TEST(GridKeys, ColumnsWrapForTheKeysAndNotForTheMouse) {
    Run_Key_Cases(Grid(), {
                              {"Down to the next row", 1, {"Down", "Down", "Enter"}, 7, 3, 0},
                              {"Down from the last row to the top of the next column", 7, {"Down", "Enter"}, 2, 2, 0},
                              {"Down from a short column to the top of the next", 8, {"Down", "Enter"}, 3, 2, 0},
                              {"Down from the last column to the first", 6, {"Down", "Enter"}, 1, 2, 0},
                              {"Up to the row above", 8, {"Up", "Enter"}, 5, 2, 0},
                              {"Up from the top to the bottom of the previous column", 2, {"Up", "Enter"}, 7, 2, 0},
                              {"Up from the first item to the bottom of the last column", 1, {"Up", "Enter"}, 6, 2, 0},
                              {"Up from the third item to the bottom of a long column", 3, {"Up", "Enter"}, 8, 2, 0},
                              {"Right runs on to the next row", 3, {"Right", "Enter"}, 4, 2, 0},
                              {"Right after the last item", 8, {"Right", "Enter"}, 1, 2, 0},
                              {"Left before the first item", 1, {"Left", "Enter"}, 8, 2, 0},
                              {"mouse right in a row", 1, {"mouse right", "Enter"}, 2, 2, 0},
                              {"mouse right at the end of a row", 3, {"mouse right", "Enter"}, 3, 2, 0},
                              {"mouse right on the last item", 8, {"mouse right", "Enter"}, 8, 2, 0},
                              {"mouse left in a row", 5, {"mouse left", "Enter"}, 4, 2, 0},
                              {"mouse left at the start of a row", 4, {"mouse left", "Enter"}, 4, 2, 0},
                              {"mouse down", 5, {"mouse down", "Enter"}, 8, 2, 0},
                              {"mouse down below the last row", 6, {"mouse down", "Enter"}, 6, 2, 0},
                              {"mouse up", 5, {"mouse up", "Enter"}, 2, 2, 0},
                              {"mouse up above the first row", 2, {"mouse up", "Enter"}, 2, 2, 0},
                              {"a digit label chooses", 1, {"5"}, 5, 1, 0},
                              {"a digit past the items does nothing", 1, {"9", "0", "Enter"}, 1, 3, 0},
                              {"letters and F-keys do nothing", 2, {"a", "F1", "Enter"}, 2, 3, 0},
                              {"Esc ends the menu", 4, {"Esc"}, 4, 1, 1},
                              {"the right button ends it too", 6, {"right button"}, 6, 1, 1},
                          });
}

TEST(GridKeys, OneShortRowWrapsToItsOwnEnds) {
    // Two items in a three-column grid: there is no next or previous
    // column beyond the row itself.
    BarMenu m = Numbered_Menu(2);
    // Column 3 is empty. Down from item 2 must skip it and land on 1, and Up from item 1 must skip
    // it and land on 2; a bar sent to column 3 would stand on an item 3 that the menu does not
    // have.
    m.Columns = 3;
    Run_Key_Cases(m, {
                         {"Down on item 1", 1, {"Down", "Enter"}, 2, 2, 0},
                         {"Down on item 2", 2, {"Down", "Enter"}, 1, 2, 0},
                         {"Up on item 1", 1, {"Up", "Enter"}, 2, 2, 0},
                         {"Up on item 2", 2, {"Up", "Enter"}, 1, 2, 0},
                     });
}

// ----- labels and their keys -----

TEST(Labels, StylesAndTheirKeys) {
    // A menu of count items with the style asked for, which may not be the style it gets: the
    // number of items can change the labels, and the accepted keys change with them.
    struct Case {
        const char* what;
        int count;
        std::uint8_t style;
        // May list fewer items than the menu has; only those listed are compared.
        std::vector<std::string> shown;  // items 1, 2, ... as drawn, from the left of item 1
        std::vector<KeyCase> keys;
    };
    const std::vector<Case> cases = {
        {"number labels",
         3,
         1,
         {"1 Item 1", "2 Item 2", "3 Item 3"},
         {{"a digit chooses", 1, {"3"}, 3, 1, 0}, {"F-keys do nothing", 1, {"F2", "Enter"}, 1, 2, 0}}},
        {"ten items with number labels get F-key labels",
         10,
         1,
         {"F1  Item 1", "F2  Item 2", "F3  Item 3", "F4  Item 4", "F5  Item 5", "F6  Item 6", "F7  Item 7",
          "F8  Item 8", "F9  Item 9", "F10 Item 10"},
         {{"F1", 5, {"F1"}, 1, 1, 0},
          {"F10", 1, {"F10"}, 10, 1, 0},
          {"digit 9", 1, {"9"}, 9, 1, 0},
          {"digit 0 is no item", 4, {"0", "Enter"}, 4, 2, 0},
          {"F11 is no item", 4, {"F11", "Enter"}, 4, 2, 0}}},
        {"F-key labels below ten",
         3,
         3,
         {"F1 Item 1", "F2 Item 2", "F3 Item 3"},
         {{"F-key past the items does nothing", 1, {"F4", "Enter"}, 1, 2, 0},
          {"F2", 1, {"F2"}, 2, 1, 0},
          {"digit", 1, {"3"}, 3, 1, 0}}},
        {"twelve items get letter labels",
         12,
         1,
         {"A Item 1", "B Item 2", "C Item 3", "D Item 4", "E Item 5", "F Item 6", "G Item 7", "H Item 8", "I Item 9",
          "J Item 10", "K Item 11", "L Item 12"},
         {{"a small letter chooses", 1, {"l"}, 12, 1, 0},
          {"a capital chooses", 12, {"B"}, 2, 1, 0},
          {"a letter past the items does nothing", 3, {"m", "Enter"}, 3, 2, 0},
          {"digits and F-keys do nothing", 3, {"1", "F1", "Enter"}, 3, 3, 0}}},
        {"F-key labels with twelve items become letters",
         12,
         3,
         {"A Item 1", "B Item 2"},
         {{"letter", 1, {"c"}, 3, 1, 0}}},
        {"no labels", 3, 0, {"Item 1", "Item 2", "Item 3"}, {{"no hot keys", 1, {"2", "b", "I", "Enter"}, 1, 4, 0}}},
        {"an unknown style is no labels",
         3,
         9,
         {"Item 1", "Item 2", "Item 3"},
         {{"no hot keys", 1, {"2", "b", "F1", "Enter"}, 1, 4, 0}}},
        {"27 items: no labels", 27, 2, {"Item 1", "Item 2"}, {{"no hot keys", 1, {"a", "1", "Enter"}, 1, 3, 0}}},
        {"27 items: no capital hot keys", 27, 4, {"Item 1", "Item 2"}, {{"no hot keys", 2, {"I", "Enter"}, 2, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarMenu m = Numbered_Menu(c.count);
        m.LabelStyle = c.style;
        m.Columns = 1;
        // Without frame or margin, and placed at 1,1, the marker is in column 1, the text starts
        // in column 2 and item n is on row n. That is what the fixed coordinates in the loop below
        // rely on.
        m.FrameStyle = 0;
        m.Left = 1;
        m.Top = 1;
        m.SideMargin = 0;
        MenuOutcome r = Run_Menu(m, 1, {"Enter"});
        ASSERT_TRUE(r.returned);
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(Trim(r.screen.Text(2, int(i) + 1, 40)), c.shown[i]) << "item " << i + 1;
        // Reuses the record that has just been run, which works because a run leaves it
        // unlabelled.
        Run_Key_Cases(m, c.keys);
    }
}

TEST(Labels, TwoRunsOfOneRecordDrawTheSameAndLeaveTheRecordAlone) {
    BarMenu m = Numbered_Menu(4);
    m.Title = "Twice";
    // Taken before the first run, to compare the item texts with afterwards. Labels written into
    // the caller's record would pile up, and the second screen would show "1 1 Item 1".
    const BarMenu before = m;
    MenuOutcome first = Run_Menu(m, 1, {"Enter"});
    MenuOutcome second = Run_Menu(m, 1, {"Enter"});
    ASSERT_TRUE(first.returned && second.returned);
    EXPECT_EQ(first.screen.cells, second.screen.cells);
    for (std::int16_t i = 1; i <= MaxItems; ++i) EXPECT_EQ(m.Items[i], before.Items[i]) << i;
    EXPECT_EQ(m.LabelStyle, 1);
    EXPECT_EQ(m.ItemCount, 4);
    EXPECT_EQ(m.Left, 0);
    EXPECT_EQ(m.Top, 0);
}

TEST(Labels, AreCutWithTheirItemAtFortyCharacters) {
    BarMenu m = Numbered_Menu(2);
    // The label counts towards the limit: "1 " takes two of the 40 characters, so 38 of the 45 x's
    // are left. Reading 41 cells includes the blank behind the cut and so rules out a 39th x.
    m.Items[1] = ByteString(std::string(45, 'x'));
    m.Columns = 1;
    m.FrameStyle = 0;
    m.Left = 1;
    m.Top = 1;
    m.SideMargin = 0;
    auto r = Run_Menu(m, 2, {"Enter"});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.screen.Text(2, 1, 41), "1 " + std::string(38, 'x') + " ");
    // Every item as wide as the longest, 40.
    EXPECT_EQ(r.screen.Text(2, 2, 40), "2 Item 2" + std::string(32, ' '));
    // Column 41 is the last of the 40 text cells that start in column 2. White on red there shows
    // that the bar spans the full item width, not just the eight characters of "2 Item 2".
    EXPECT_EQ(r.screen.Attr(41, 2), 0x4F);
}

// ----- the menu's key hook -----

std::int16_t HookCurrent = 0;
// Ends the menu by setting the key to 0. The code carries the item under the bar, so the exit code
// also shows which item the hook was given: on item 2 it is 102.
void End_On_Q(KeyCode& key, std::int16_t current, std::int16_t& code) {
    if (key == 'q') {
        key = 0;
        code = std::int16_t(100 + current);
    }
}
// Replaces a key without ending the menu. HookCurrent keeps the item from the latest call, so
// after a run it holds the one that was under the bar at the last key.
void Tab_As_Down(KeyCode& key, std::int16_t current, std::int16_t&) {
    HookCurrent = current;
    if (key == 9) key = 208;
}
// Sets a code on each key but leaves the key alone, so the menu must act on the key and drop the
// code.
void Code_Without_Ending(KeyCode&, std::int16_t, std::int16_t& code) { code = 55; }

TEST(MenuKeyHook, ZeroEndsWithItsCodeAndOtherKeysAreActedOn) {
    BarMenu m = Main_Menu();
    m.MenuKeyHook = End_On_Q;
    // Down moves the bar to 2 before q is read, so both the choice and the 102 come from the moved
    // bar.
    auto r = Run_Menu(m, 1, {"Down", "q"});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.choice, 2);
    EXPECT_EQ(r.exit_code, 102);

    m.MenuKeyHook = Tab_As_Down;
    // The main menu ignores Tab, so reaching item 3 shows that the menu acted on the key the hook
    // put in its place. The hook is called at items 1, 2 and 3, the last time for Enter.
    r = Run_Menu(m, 1, {"Tab", "Tab", "Enter"});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.choice, 3);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(HookCurrent, 3);

    // A code set without ending the menu is not the exit code of a choice
    // or of Esc.
    m = Numbered_Menu(3);
    m.MenuKeyHook = Code_Without_Ending;
    r = Run_Menu(m, 1, {"2"});
    EXPECT_EQ(r.exit_code, 0);
    r = Run_Menu(m, 1, {"Esc"});
    EXPECT_EQ(r.exit_code, 1);
}

TEST(MenuKeyHook, AMissingHookIsNoHook) {
    BarMenu m = Main_Menu();
    // A caller may clear the pointer instead of installing Ignore_Menu_Key, so the menu has to
    // check it before each call.
    m.MenuKeyHook = nullptr;
    auto r = Run_Menu(m, 1, {"Down", "Enter"});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.choice, 2);
}

// ----- layout -----

// Where item I's text starts on the screen: the first cell after a marker
// or the bar's triangle, found by its text.
struct Found {
    // Screen columns and rows start at 1, so x = 0 means that the text was not found.
    int x = 0, y = 0;
};
// Returns the topmost match, and the leftmost within that row. It matches parts of words, so "Item
// 1" also fits "Item 10"; a caller that needs the exact item adds the label or a trailing blank.
// The string index starts at 0, hence the 1 added for the column.
Found Find(const ScreenSnapshot& s, const std::string& text) {
    for (int y = 1; y <= 25; ++y) {
        std::string row = s.Row(y);
        std::size_t at = row.find(text);
        if (at != std::string::npos) return {int(at) + 1, y};
    }
    return {};
}

// An item takes its width plus one column for the marker. Three of 30 need 93 of the 68 columns
// and two need 62, so a column goes. Three of 22 need 69, one too many; there the texts lose a
// character instead, and 3 times 22 is 66. Sixty columns of one character take two cells each, so
// 34 of them fill the 68. One column in 28 leaves 27 for the text.
TEST(Layout, ColumnsFitTheUsableWidth) {
    struct Case {
        const char* what;
        int width;  // of every item text
        int margin;
        int columns_asked;
        int columns_shown;
        int width_shown;
    };
    // The default margin 5 and frame style 5 leave 68 columns; margin 25
    // leaves 28.
    const Case cases[] = {
        {"three columns of 30 become two", 30, 5, 3, 2, 30},
        {"three columns of 22 stay three, cut to 21", 22, 5, 3, 3, 21},
        {"three columns of 21 fit as they are", 21, 5, 3, 3, 21},
        {"two columns of 40 become one", 40, 5, 2, 1, 40},
        {"one column too narrow even for the narrowing: W - 1", 40, 25, 1, 1, 27},
        {"many columns of one character are lowered, not narrowed to nothing", 1, 5, 60, 34, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarMenu m = Numbered_Menu(6);
        // A label would add to the width of each text and upset the sums in the table.
        m.LabelStyle = 0;
        m.Columns = std::uint8_t(c.columns_asked);
        m.SideMargin = std::uint8_t(c.margin);
        // Each item is a run of its own letter, a to f, so a search for a run of one letter finds
        // that item and no other.
        for (std::int16_t i = 1; i <= 6; ++i)
            m.Items[i] = ByteString(std::string(std::size_t(c.width), char('a' + i - 1)));
        MenuOutcome r = Run_Menu(m, 1, {"Enter"});
        ASSERT_TRUE(r.returned);
        Found one = Find(r.screen, std::string(std::size_t(c.width_shown), 'a'));
        // A text cut shorter than expected has no run this long and fails here; one left too long
        // fails at the next check.
        ASSERT_NE(one.x, 0);
        // The text ends where the width says.
        EXPECT_NE(r.screen.Char(one.x + c.width_shown, one.y), 'a');
        // Items run along the row, then on to the next.
        for (int i = 2; i <= 6; ++i) {
            Found f = Find(r.screen, std::string(std::size_t(c.width_shown), char('a' + i - 1)));
            // Items count from 1, the grid from 0. With three columns of 21, item 5 is in column 1
            // of row 1, so it starts 22 cells right of item 1 and one row below it.
            int column = (i - 1) % c.columns_shown, row = (i - 1) / c.columns_shown;
            EXPECT_EQ(f.x, one.x + column * (c.width_shown + 1)) << "item " << i;
            EXPECT_EQ(f.y, one.y + row) << "item " << i;
        }
    }
}

TEST(Layout, CentredMenuWithFrameStyleFiveHeadingsAndShadow) {
    // Four items of 10 in two columns: TW = 2*5 + 2*11 + 1 = 33, Left
    // (80 - 33) div 2 = 23, R = 56.  Two headings: HeadingRows 4, height
    // 2 + 2 + 4 + 1 = 9, Top (25 - 9) div 2 + 1 = 9, B = 9 + 9 - 2 = 16.
    BarMenu m = Numbered_Menu(4);
    m.Columns = 2;
    m.LabelStyle = 0;
    // Ten characters each, the width used in the sums above. With its marker an item takes 11
    // columns, so the second column starts at 30 + 11 = 41.
    for (std::int16_t i = 1; i <= 4; ++i) m.Items[i] = ByteString("Choice " + std::to_string(i) + "..");
    m.Title = "Title";
    m.Subtitle = "Sub";
    auto fe = testing::Front_End();
    fe.Key_At(300, "Enter");
    MenuOutcome r = Run_Menu(fe, m, 3, false, true);
    ASSERT_TRUE(r.returned);
    const ScreenSnapshot& s = r.screen;
    // Background in the high digit and foreground in the low one: light grey, light red and white,
    // each on blue.
    const std::uint8_t area = 0x17, frame = 0x1C, heading = 0x1F;
    for (int x = 23; x <= 56; ++x) {
        // Row 9 is the half-block line and row 12 the rule. The headings are on rows 10 and 11
        // between them, and the items on rows 14 and 15.
        EXPECT_EQ(s.Char(x, 9), 0xDF) << x;
        EXPECT_EQ(s.Attr(x, 9), frame) << x;
        EXPECT_EQ(s.Char(x, 12), 0xC4) << x;
        EXPECT_EQ(s.Attr(x, 12), frame) << x;
    }
    // Title centred in 34 columns: (34 - 5) div 2 = 14 from column 23.
    EXPECT_EQ(s.Text(37, 10, 5), "Title");
    EXPECT_EQ(s.Attr(37, 10), heading);
    EXPECT_EQ(s.Text(38, 11, 3), "Sub");
    EXPECT_EQ(s.Attr(38, 11), heading);
    // A blank row, then the items from column 23 + 5 + 1 + 1 = 30.
    EXPECT_EQ(Trim(s.Text(23, 13, 34)), "");
    EXPECT_EQ(s.Attr(30, 13), area);
    EXPECT_EQ(s.Text(30, 14, 10), "Choice 1..");
    EXPECT_EQ(s.Text(41, 14, 10), "Choice 2..");
    EXPECT_EQ(s.Text(30, 15, 10), "Choice 3..");
    EXPECT_EQ(s.Char(29, 15), 0x10);
    EXPECT_EQ(s.Attr(29, 15), 0x4C);  // light red on red
    EXPECT_EQ(s.Attr(30, 15), 0x4F);  // white on red
    EXPECT_EQ(s.Text(41, 15, 10), "Choice 4..");
    // Row 16 is the blank last row of the area; it still has the menu's background, out to the
    // right edge in column 56.
    EXPECT_EQ(Trim(s.Text(23, 16, 34)), "");
    EXPECT_EQ(s.Attr(56, 16), area);
    // The black shadow: column 22 from row 10 to 17, row 17 from column 23
    // for R - Left - 1 = 32 columns.
    for (int y = 9; y <= 18; ++y) {
        bool shadow = y >= 10 && y <= 17;
        std::uint16_t was = testing::Pattern_Cell(22, y);
        EXPECT_EQ(s.Char(22, y), shadow ? ' ' : (was & 0xFF)) << y;
        EXPECT_EQ(s.Attr(22, y), shadow ? 0x07 : (was >> 8)) << y;
    }
    // Runs on to column 57 so that the end of the shadow is checked too: it stops at 54, two
    // columns short of the menu's right edge.
    for (int x = 23; x <= 57; ++x) {
        bool shadow = x <= 54;
        std::uint16_t was = testing::Pattern_Cell(x, 17);
        EXPECT_EQ(s.Attr(x, 17), shadow ? 0x07 : (was >> 8)) << x;
    }
    // Row 8, above the menu, is untouched.
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(s.Char(x, 8), testing::Pattern_Cell(x, 8) & 0xFF) << x;
}

TEST(Layout, FrameStyleFiveRuleOnlyUnderHeadings) {
    struct Case {
        const char* what;
        const char* title;
        const char* subtitle;
        int rule_row;        // 0: none, relative to Top
        int subtitle_row;    // relative to Top
        int first_item_row;  // relative to Top
    };
    // The half-block line is row 0. One heading takes row 1, the rule row 2 and a blank row 3, so
    // the items start on row 4. Without headings these three rows go and the items start on row 1.
    const Case cases[] = {
        {"no headings: no rule, the items under the top line", "", "", 0, 0, 1},
        {"a title", "Head", "", 2, 0, 4},
        {"a subtitle alone stands where a title would", "", "Sub", 2, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarMenu m = Numbered_Menu(2);
        m.Left = 10;
        m.Top = 5;
        m.Title = c.title;
        m.Subtitle = c.subtitle;
        auto fe = testing::Front_End();
        fe.Key_At(300, "Enter");
        MenuOutcome r = Run_Menu(fe, m, 1, false, true);
        ASSERT_TRUE(r.returned);
        const ScreenSnapshot& s = r.screen;
        // Column 12 lies in the left margin, clear of headings and items, so the rule is the one
        // part of the menu that can put 0xC4 there. The comparison works both ways: the rule must
        // be on its row and absent from the others.
        for (int y = 5; y <= 12; ++y) EXPECT_EQ(s.Char(12, y) == 0xC4, c.rule_row != 0 && y == 5 + c.rule_row) << y;
        // Nothing above the menu is touched.
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(s.Char(x, 4), testing::Pattern_Cell(x, 4) & 0xFF) << x;
        if (c.subtitle_row != 0) {
            EXPECT_NE(s.Row(5 + c.subtitle_row).find("Sub"), std::string::npos);
        }
        EXPECT_EQ(Find(s, "1 Item 1").y, 5 + c.first_item_row);
    }
}

TEST(Layout, PlacesAtTheEdgesAndCutsToTheScreen) {
    struct Case {
        const char* what;
        int count, columns;
        std::uint8_t frame, left, top;
        int item1_x, item1_y;  // where "1 Item 1" (or "A Item 1") starts
        int last_shown;        // the last item the menu has
    };
    // In the second case the eight characters of "1 Item 1" fill columns 73 to 80. Six items asked
    // for at row 22 would end on 27, so they move up to rows 20 to 25, or 19 to 24 with a frame
    // line on row 25. A frame takes two of the 25 rows and leaves 23 items; a shadow takes one
    // more and leaves 22. Thirty items in two columns need 15 rows, and centring puts the first on
    // row 6.
    const Case cases[] = {
        // Frame 0, margin 0: TW = 9 + 1, R = Left + TW.
        {"as asked", 3, 1, 0, 10, 5, 11, 5, 3},
        {"too far right: moved so that R is 80", 3, 1, 0, 75, 5, 73, 5, 3},
        {"too low: moved up to end on the last row", 6, 1, 0, 10, 22, 11, 20, 6},
        {"too low with a frame: its bottom on row 25", 6, 1, 1, 10, 22, 12, 19, 6},
        {"30 items with a frame keep 23", 30, 1, 1, 10, 0, 12, 2, 23},
        {"30 items without a frame all fit in 2 columns", 30, 2, 0, 10, 0, 11, 6, 30},
        {"30 items in one column without a frame keep 25", 30, 1, 0, 10, 0, 11, 1, 25},
        {"30 items with a shadow frame keep 22", 30, 1, 6, 10, 0, 12, 2, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarMenu m = Numbered_Menu(c.count);
        m.Columns = std::uint8_t(c.columns);
        m.FrameStyle = c.frame;
        m.Left = c.left;
        m.Top = c.top;
        m.SideMargin = 0;
        // End goes to the last item the menu kept, so the choice tells how many were left after
        // the cut.
        MenuOutcome r = Run_Menu(m, 1, {"End", "Enter"});
        ASSERT_TRUE(r.returned);
        std::string first = c.count > 10 ? "A Item 1" : "1 Item 1";
        // Labels are settled by the 30 items asked for, not by the 22 to 25 that remain. Had the
        // shortened menu been given letters, this text would start two columns further right than
        // the table says. The trailing blank keeps "Item 10" from matching.
        if (c.count > 26) first = "Item 1 ";
        Found f = Find(r.screen, first);
        EXPECT_EQ(f.x, c.item1_x);
        EXPECT_EQ(f.y, c.item1_y);
        EXPECT_EQ(r.choice, c.last_shown);
        std::string past = "Item " + std::to_string(c.last_shown + 1) + " ";
        if (c.last_shown < c.count) {
            EXPECT_EQ(Find(r.screen, past).x, 0) << past;
        }
    }
}

TEST(Layout, ABarBeyondACutMenuStartsOnItsLastItem) {
    BarMenu m = Numbered_Menu(30);
    m.FrameStyle = 1;
    // Thirty is a valid item when the menu is called, but the frame leaves 23 rows for items. The
    // start item has to be limited after the cut, or the bar would stand on an item that is not
    // there.
    auto r = Run_Menu(m, 30, {"Enter"});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.choice, 23);
}

TEST(Layout, AMenuAsWideAsTheScreenStaysOnIt) {
    // One 38-character item with margin 20 and no frame: TW 79, which
    // centring would put at column 0; the menu is then placed as one too
    // wide for its place, ending at column 80.
    BarMenu m = Numbered_Menu(1);
    m.LabelStyle = 0;
    m.FrameStyle = 0;
    m.SideMargin = 20;
    m.Items[1] = ByteString(std::string(38, 'w'));
    auto fe = testing::Front_End();
    fe.Key_At(300, "Enter");
    MenuOutcome r = Run_Menu(fe, m, 1, false, true);
    ASSERT_TRUE(r.returned);
    const ScreenSnapshot& s = r.screen;
    // The area is columns 2 to 80: 20 blank columns, the marker in 22, the text in 23 to 60 and 20
    // more blank columns. Column 1 keeps its background.
    EXPECT_EQ(s.Char(22, 13), 0x10);
    EXPECT_EQ(s.Text(23, 13, 38), std::string(38, 'w'));
    EXPECT_EQ(s.Attr(1, 13), testing::Pattern_Cell(1, 13) >> 8);
    EXPECT_EQ(s.Attr(2, 13), 0x17);
    EXPECT_EQ(s.Attr(80, 13), 0x17);
    // Nothing spilled into the row above.
    EXPECT_EQ(s.Char(80, 12), testing::Pattern_Cell(80, 12) & 0xFF);
}

TEST(Layout, AHugeMarginLeavesRoomForTheItems) {
    BarMenu m = Numbered_Menu(2);
    // Two margins of 200 are five times the screen width, so the margin must give way until each
    // item has at least one character.
    m.SideMargin = 200;
    auto r = Run_Menu(m, 2, {"Up", "Enter"});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.choice, 1);
    // One character of each item is left.
    Found f = Find(r.screen,
                   "\x10"
                   "1");
    // The marker and the 1 are separate literals because a hex escape takes in each hex digit that
    // follows, and "\x101" would be a single character. The 1 is the label's first character, the
    // one cell of text that is left.
    EXPECT_NE(f.x, 0);
}

TEST(Layout, AMenuWithoutItemsEndsOnlyWhenLeft) {
    BarMenu m = Numbered_Menu(0);
    auto r = Run_Menu(m, 1, {"Down", "a", "1", "Enter"});
    ASSERT_TRUE(r.returned);
    // The start item 1 does not exist, so the choice comes back as 0. Enter still ends the menu
    // with exit code 0, the same as for a chosen item, so a caller that may pass an empty menu has
    // to check the choice before using it as an item number.
    EXPECT_EQ(r.choice, 0);
    EXPECT_EQ(r.keys_read, 4);
    EXPECT_EQ(r.exit_code, 0);
}

// ----- frames, windows, the cursor and the mouse threshold -----

TEST(Frames, KindsOneToFourAndTheirShadowedForms) {
    struct Case {
        std::uint8_t style;
        std::uint8_t top_left, horizontal, vertical, bottom_right;
        bool shadow;
    };
    // The border characters are code page 437 line-drawing codes. Styles 6 and 9 must show the
    // same corners as 1 and 4, which ties a shadowed style to the frame kind five below it.
    const Case cases[] = {
        {1, 218, 196, 179, 217, false}, {2, 201, 205, 186, 188, false}, {3, 214, 196, 186, 189, false},
        {4, 213, 205, 179, 190, false}, {6, 218, 196, 179, 217, true},  {9, 213, 205, 179, 190, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        BarMenu m = Numbered_Menu(3);
        m.FrameStyle = c.style;
        m.Left = 10;
        m.Top = 4;
        m.SideMargin = 1;
        m.Title = "T";
        auto fe = testing::Front_End();
        fe.Key_At(300, "Enter");
        MenuOutcome r = Run_Menu(fe, m, 1, false, true);
        ASSERT_TRUE(r.returned);
        const ScreenSnapshot& s = r.screen;
        // Items "1 Item 1" 8 wide: TW = 2 + 9 + 2 (+1 for a shadow), R = 10 + TW.
        // HeadingRows 2: height 2 + 3 + 2 + 1 = 8 (+1 for a shadow).
        int right = c.shadow ? 24 : 23;
        // Row 4 is the top border, row 5 the title, row 6 blank, rows 7 to 9 the items, row 10
        // blank and row 11 the bottom border.
        int bottom = 4 + 8 - 1;  // the shadowed styles' extra row is below B
        EXPECT_EQ(s.Char(10, 4), c.top_left);
        EXPECT_EQ(s.Char(11, 4), c.horizontal);
        EXPECT_EQ(s.Char(10, 5), c.vertical);
        EXPECT_EQ(s.Char(right, bottom), c.bottom_right);
        EXPECT_EQ(s.Attr(10, 4), 0x1C);
        // The title centred between Left and R, the odd spare column right.
        EXPECT_EQ(s.Char(10 + (right - 10) / 2, 5), 'T');
        EXPECT_EQ(Find(s, "1 Item 1").y, 7);
        EXPECT_EQ(Find(s, "1 Item 1").x, 13);
        std::uint16_t was = testing::Pattern_Cell(9, 6);
        // The shadow lies one column left of the frame. Without one, that cell must still hold the
        // background.
        EXPECT_EQ(s.Attr(9, 6), c.shadow ? 0x07 : was >> 8);
    }
}

TEST(Windows, AMenuInAWindowPutsBackWhatItCoveredAndTheCursor) {
    for (std::uint8_t style : {0, 2, 5, 7}) {
        // Left 1 leaves no column for a shadow on the left, and Left 30 has room for one; what was
        // covered must come back in both cases.
        for (std::uint8_t left : {1, 30}) {
            SCOPED_TRACE(::testing::Message() << "style " << int(style) << " left " << int(left));
            BarMenu m = Numbered_Menu(5);
            m.Columns = 2;
            m.FrameStyle = style;
            m.Left = left;
            m.Title = "Window";
            auto fe = testing::Front_End();
            testing::Script(fe, {"Down", "Enter"});
            // Puts the cursor in a known place and shape before the menu starts, so that the
            // values checked at the end cannot be mere defaults.
            MenuOutcome r = Run_Menu(fe, m, 1, true, true, [] {
                screen::Set_Cursor_Position(5, 7);
                screen::Line_Cursor();
            });
            ASSERT_TRUE(r.returned);
            // Two columns, so Down from item 1 goes to item 3, below it.
            EXPECT_EQ(r.choice, 3);
            // While it waited the menu was on the screen, the cursor hidden.
            const ScreenSnapshot& during = fe.Screen_At(400);
            EXPECT_NE(Find(during, "3 Item 3").x, 0);
            EXPECT_FALSE(during.cursor_visible);
            if (style >= 5 && left == 1) {
                // No frame character out of the style's own number.
                EXPECT_EQ(Find(during, std::string(1, char(style))).x, 0);
            }
            // Compares the full screen, not just the menu's rectangle, so a piece of shadow left
            // behind is found as well.
            for (int y = 1; y <= 25; ++y)
                for (int x = 1; x <= 80; ++x) {
                    std::uint16_t was = testing::Pattern_Cell(x, y);
                    ASSERT_EQ(r.screen.Char(x, y), was & 0xFF) << x << "," << y;
                    ASSERT_EQ(r.screen.Attr(x, y), was >> 8) << x << "," << y;
                }
            EXPECT_TRUE(r.screen.cursor_visible);
            // Column 5, row 7, then the first and last scan line of the line cursor, 6 and 7.
            EXPECT_EQ(r.cursor_after, (std::array<std::uint8_t, 4>{5, 7, 6, 7}));
        }
    }
}

TEST(Windows, AMenuWhoseWindowCouldNotOpenLeavesTheOtherWindowsOpen) {
    auto fe = testing::Front_End();
    fe.Key_At(300, "Enter");
    std::uint8_t open_after = 0;
    std::uint8_t tenth_x1 = 0;
    BarMenu m = Numbered_Menu(3);
    fe.Run([&] {
        screen::Video_Start_Up();
        screen::Keyboard_Start_Up();
        screen::Windows_Start_Up();
        // Fills the window table, so the menu's own request for a window has to fail. The tenth
        // window, opened with i = 9, has its left edge at 2 + 9 = 11.
        for (int i = 0; i < screen::MaxWindows; ++i) screen::Open_Window(2 + i, 2, 20 + i, 8, 7, 0, 1);
        std::int16_t choice = 1, code = 0;
        Run_Bar_Menu(m, true, choice, code);
        open_after = screen::WindowCount;
        // If the menu closed a window it had not opened, the count would drop to 9 and this tenth
        // one would be gone. The 0 for a null pointer makes that a failed comparison instead of a
        // crash.
        const screen::WindowRecord* tenth = screen::Window_At(10);
        tenth_x1 = tenth != nullptr ? tenth->x1 : 0;
    });
    EXPECT_EQ(open_after, 10);
    EXPECT_EQ(tenth_x1, 11);
}

TEST(Windows, WithoutAWindowTheMenuStaysAndTheCursorKeepsItsShapeAndPlace) {
    auto fe = testing::Front_End();
    fe.Key_At(300, "Enter");
    std::int16_t threshold_before = -1;
    MenuOutcome r = Run_Menu(fe, Main_Menu(), 1, false, false, [&] {
        screen::Set_Cursor_Position(70, 3);
        screen::Block_Cursor();
        // Read ahead of the menu, to show that the threshold was 1 and that a 2 found afterwards
        // is the menu's doing.
        threshold_before = screen::MouseColumnThreshold;
    });
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(threshold_before, 1);
    EXPECT_EQ(Find(r.screen, "CODER    - Apply").y, 17);
    // A moment before Enter arrives at 300, while the menu is still waiting: the cursor is hidden
    // then and visible again at the end.
    EXPECT_FALSE(fe.Screen_At(200).cursor_visible);
    EXPECT_TRUE(r.screen.cursor_visible);
    EXPECT_EQ(r.cursor_before, (std::array<std::uint8_t, 4>{70, 3, 0, 7}));
    EXPECT_EQ(r.cursor_after, r.cursor_before);
}

TEST(MouseThreshold, TheMenuLeavesTheColumnThresholdAtTwo) {
    std::int16_t after = 0;
    auto fe = testing::Front_End();
    fe.Key_At(300, "Enter");
    BarMenu m = Main_Menu();
    fe.Run([&] {
        screen::Video_Start_Up();
        screen::Keyboard_Start_Up();
        screen::Windows_Start_Up();
        std::int16_t choice = 1, code = 0;
        Run_Bar_Menu(m, false, choice, code);
        // Read straight after the menu returns. The earlier value is not put back, so a caller
        // that wants mouse moves to count sooner must set the threshold again itself.
        after = screen::MouseColumnThreshold;
    });
    EXPECT_EQ(after, 2);
}

TEST(MouseThreshold, TwoColumnsAsideAreNotYetAMove) {
    // 17 pixels right reads as column 42, one past the threshold of 1 but
    // not of 2.
    auto fe = testing::Front_End();
    // With 8 pixels to a column, 17 pixels are two whole columns, from 40 to 42. Had that counted
    // as a move to the right, the bar would have gone to item 2 before Enter and the choice would
    // be 2.
    fe.Mouse_Move_At(300, 17, 0);
    fe.Key_At(600, "Enter");
    BarMenu m = Numbered_Menu(4);
    m.Columns = 2;
    MenuOutcome r = Run_Menu(fe, m, 1);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.choice, 1);
}

}  // namespace
}  // namespace menu
