// The menu screen and the closing screen against their layouts.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "shell/exit_sequence.h"
#include "shell/main_menu.h"

namespace shell {
namespace {

// The program's name and version as both screens show them.
const std::string NameAndVersion = "APPLY v0.12a";

// A read-only view of a screen image by 1-based column and row, 80 cells to a row, two bytes a
// cell: the character, then its attribute. Column 10 of row 3 is cell 2 * 80 + 9 = 169, so its
// character is byte 338 and its attribute byte 339. Coordinates aren't range-checked, and only a
// reference is held, so the image must outlive the view.
struct Cells {
    const screen::ScreenImage& image;
    std::uint8_t Char(int x, int y) const { return image[std::size_t(((y - 1) * 80 + (x - 1)) * 2)]; }
    std::uint8_t Attr(int x, int y) const { return image[std::size_t(((y - 1) * 80 + (x - 1)) * 2 + 1)]; }
    int Fg(int x, int y) const { return Attr(x, y) & 0x0F; }
    // Takes all four high bits, so a blinking cell on black (0x80) gives 8, not 0, and doesn't
    // pass for blank.
    int Bg(int x, int y) const { return (Attr(x, y) >> 4) & 0x0F; }
    std::string Row(int y) const {
        std::string s;
        for (int x = 1; x <= 80; ++x) s += char(Char(x, y));
        return s;
    }
    // Blank: nothing drawn, on black.
    bool Blank(int x, int y) const {
        std::uint8_t c = Char(x, y);
        // Codes 0, 32 and 255 all look empty in code page 437. The foreground is ignored because
        // it can't show, while a space on a coloured background counts as drawn.
        return (c == ' ' || c == 0 || c == 255) && Bg(x, y) == 0;
    }
};

const Cells Menu{MenuScreen};
const Cells Closing{ClosingScreen};

// Shades of code page 437 from light to solid: 176 177 178 219.
int Shade_Density(std::uint8_t c) {
    // The results rank the shades so that callers can compare them. 0 means no shade at all, so ">
    // 0" doubles as the test for being one.
    switch (c) {
        case 176:
            return 1;
        case 177:
            return 2;
        case 178:
            return 3;
        case 219:
            return 4;
        default:
            return 0;
    }
}
// The half blocks 220 to 223 count as blocks though their density is 0.
bool Block(std::uint8_t c) { return Shade_Density(c) > 0 || c == 220 || c == 223 || c == 221 || c == 222; }
// Single and double line characters of code page 437.
bool Line_Character(std::uint8_t c) { return c >= 179 && c <= 218 && Shade_Density(c) == 0; }

// ---------------------------------------------------------------- menu

TEST(MenuScreen, TitleLineCarriesNameAndVersionBetweenBlockCorners) {
    EXPECT_NE(Menu.Row(1).find(NameAndVersion), std::string::npos) << Menu.Row(1);
    EXPECT_TRUE(Block(Menu.Char(1, 1)));
    EXPECT_TRUE(Block(Menu.Char(80, 1)));
    // The text stands clear of the corners.
    std::size_t at = Menu.Row(1).find(NameAndVersion);
    // Row's index is 0-based, so the text starts in column 4 or later; below, at + size is its
    // last column, 77 at most. A missing text would pass both limits (npos + 12 wraps to 11), so
    // it is the find check above that catches it.
    EXPECT_GT(at, 2u);
    EXPECT_LT(at + NameAndVersion.size(), 78u);
}

TEST(MenuScreen, SideBordersThinOutDownToRowEighteen) {
    for (int x : {1, 80}) {
        // Starting from the densest shade lets row 1 hold any of them; after that no row may be
        // denser than the one above. Densities 4, 4, 3, 1 pass, while 3 followed by 4 fails.
        int previous = 4;
        for (int y = 1; y <= 18; ++y) {
            int d = Shade_Density(Menu.Char(x, y));
            // Needed besides the comparison below, which a gap of density 0 would satisfy.
            ASSERT_GT(d, 0) << "column " << x << " row " << y;
            EXPECT_LE(d, previous) << "column " << x << " row " << y;
            previous = d;
        }
        // As the density never rises going down, a solid row 2 means that row 1 is solid too.
        EXPECT_EQ(Shade_Density(Menu.Char(x, 2)), 4) << x;
        EXPECT_EQ(Shade_Density(Menu.Char(x, 18)), 1) << x;
        for (int y = 19; y <= 25; ++y) EXPECT_TRUE(Menu.Blank(x, y)) << x << "," << y;
        // Both borders alike.
        for (int y = 1; y <= 25; ++y) EXPECT_EQ(Menu.Char(1, y), Menu.Char(80, y)) << y;
    }
}

TEST(MenuScreen, LogoOnRowsThreeToFifteenInGreyCyanLightCyanAndWhite) {
    std::set<int> foregrounds;
    bool on_cyan = false, on_grey = false;
    for (int y = 3; y <= 15; ++y) {
        for (int x = 2; x <= 79; ++x) {
            // A blank cell's foreground is invisible, so it must not count towards the colours
            // found.
            if (Menu.Blank(x, y)) continue;
            int fg = Menu.Fg(x, y), bg = Menu.Bg(x, y);
            EXPECT_TRUE(fg == 8 || fg == 3 || fg == 11 || fg == 15) << x << "," << y << " fg " << fg;
            EXPECT_TRUE(bg == 0 || bg == 3 || bg == 7) << x << "," << y << " bg " << bg;
            EXPECT_FALSE(Menu.Attr(x, y) & 0x80) << x << "," << y;  // no blink
            foregrounds.insert(fg);
            on_cyan |= bg == 3;
            on_grey |= bg == 7;
        }
    }
    // The loop only rules out other colours; this also requires each of the four to occur.
    EXPECT_EQ(foregrounds, (std::set<int>{3, 8, 11, 15}));
    EXPECT_TRUE(on_cyan);
    EXPECT_TRUE(on_grey);
    // Nothing between the title line and the logo but the borders.
    for (int x = 2; x <= 79; ++x) EXPECT_TRUE(Menu.Blank(x, 2)) << x;
    // A logo of some size: most of the width between the bars is drawn.
    int drawn = 0;
    for (int y = 3; y <= 15; ++y)
        for (int x = 18; x <= 64; ++x) drawn += Block(Menu.Char(x, y));
    // Columns 18 to 64 are 47 wide, over 13 rows: 611 cells, halved to 305, so at least 306 must
    // be blocks.
    EXPECT_GT(drawn, 13 * 47 / 2);
}

TEST(MenuScreen, LogoRunsIntoShadedDarkGreyBarsInColumnsEighteenAndSixtyFour) {
    for (int x : {18, 64}) {
        // Any block will do here, half blocks included, whereas the bar below must consist of
        // shades.
        EXPECT_TRUE(Block(Menu.Char(x, 15))) << "the logo reaches down to the bar in column " << x;
        for (int y = 16; y <= 20; ++y) {
            EXPECT_GT(Shade_Density(Menu.Char(x, y)), 0) << x << "," << y;
            EXPECT_EQ(Menu.Attr(x, y), 0x08) << x << "," << y;
        }
        EXPECT_TRUE(Menu.Blank(x, 21)) << x;
    }
    // Rows 16-20 hold nothing else but the side borders; the menu's area
    // (columns 22-61, rows 17-22) is clear.
    for (int y = 16; y <= 20; ++y) {
        // Columns 1 and 80 are left out because the side borders still run through rows 16 to 18.
        for (int x = 2; x <= 79; ++x) {
            if (x == 18 || x == 64) continue;
            EXPECT_TRUE(Menu.Blank(x, y)) << x << "," << y;
        }
    }
}

TEST(MenuScreen, RowsTwentyOneToTwentyFiveBlank) {
    for (int y = 21; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_TRUE(Menu.Blank(x, y)) << x << "," << y;
}

// ------------------------------------------------------------- closing

TEST(ClosingScreen, OnlyTheCreditColoursOnBlackAndRowsFourteenOnBlank) {
    const std::set<int> allowed{8, 7, 3, 11, 15};
    std::set<int> used;
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            // Checked before blanks are skipped, so that even a space on a coloured background
            // fails.
            ASSERT_EQ(Closing.Bg(x, y), 0) << x << "," << y;
            if (y >= 14) {
                ASSERT_TRUE(Closing.Blank(x, y)) << x << "," << y;
                continue;
            }
            if (Closing.Blank(x, y)) continue;
            EXPECT_TRUE(allowed.count(Closing.Fg(x, y))) << x << "," << y;
            used.insert(Closing.Fg(x, y));
        }
    }
    // Every allowed colour must be used at least once; the check in the loop adds the position of
    // a stray one.
    EXPECT_EQ(used, allowed);
}

TEST(ClosingScreen, DottedEdgeInColumnTenAndUnderscoreRulesOnRowsThreeAndNine) {
    // The last two are the centred dots of code page 437, 249 and 250. Both sides compare as char,
    // so its signedness doesn't matter.
    const std::string dots = ":.\xF9\xFA";
    for (int y = 1; y <= 13; ++y) EXPECT_NE(dots.find(char(Closing.Char(10, y))), std::string::npos) << "row " << y;
    for (int y : {3, 9}) {
        std::string row = Closing.Row(y);
        // The 40 underscores must be unbroken, but may start in any column.
        EXPECT_NE(row.find(std::string(40, '_')), std::string::npos) << "row " << y << ": " << row;
    }
    for (int y : {1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13})
        EXPECT_EQ(Closing.Row(y).find('_'), std::string::npos) << "row " << y;
}

TEST(ClosingScreen, EmblemsOfLineCharactersTopLeftAndAtTheRight) {
    // Left of the edge, line characters on rows 2-5 only.
    int left = 0;
    for (int y = 1; y <= 13; ++y) {
        for (int x = 1; x <= 9; ++x) {
            if (Closing.Blank(x, y)) continue;
            EXPECT_TRUE(y >= 2 && y <= 5) << x << "," << y;
            EXPECT_TRUE(Line_Character(Closing.Char(x, y))) << x << "," << y;
            ++left;
        }
    }
    // Keeps an empty corner from passing, since the loop checks just the cells that are drawn.
    EXPECT_GE(left, 12);
    // At the right, rows 7-10: a drawing of line characters on every row.
    for (int y = 7; y <= 10; ++y) {
        int lines = 0;
        for (int x = 60; x <= 80; ++x) lines += Line_Character(Closing.Char(x, y));
        EXPECT_GE(lines, 4) << "row " << y;
    }
    // Rows 14 and below are left out, as the colour test requires them to be blank.
    for (int y : {1, 2, 3, 4, 5, 6, 11, 12, 13})
        for (int x = 60; x <= 80; ++x) EXPECT_FALSE(Line_Character(Closing.Char(x, y))) << x << "," << y;
}

TEST(ClosingScreen, BannerNameCreditsAndTheBoardToUploadTo) {
    // Dropping the first 10 characters removes the left emblem and the dotted edge, so only
    // something from column 11 on counts as the banner.
    EXPECT_NE(Closing.Row(2).substr(10).find_first_not_of(' '), std::string::npos);  // the banner
    EXPECT_NE(Closing.Row(4).find(NameAndVersion), std::string::npos) << Closing.Row(4);
    EXPECT_NE(Closing.Row(6).find("code"), std::string::npos);
    EXPECT_NE(Closing.Row(7).find("art"), std::string::npos);
    EXPECT_NE(Closing.Row(8).find("layout"), std::string::npos);
    const std::string row12 = Closing.Row(12);
    EXPECT_NE(row12.find("upload"), std::string::npos) << row12;
    // Only the shape of a telephone number is required, not particular digits.
    EXPECT_TRUE(std::regex_search(row12, std::regex(R"(\(\d{3}\) \d{3}-\d{4})"))) << row12;
    for (int y : {5, 10, 11, 13}) {
        for (int x = 11; x <= 80; ++x) {
            if (y == 10 && x >= 60) continue;  // the emblem's last row
            EXPECT_TRUE(Closing.Blank(x, y)) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace shell
