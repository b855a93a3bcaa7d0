// The fatal screen against its layout: the frame and the emblem on rows
// 1-5 in red and light red, the heading on row 2, room for the message on
// row 4, the rest of the screen blank.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/intro.h"

namespace shell {
namespace {

std::uint8_t Char_At(int x, int y) { return FatalScreen[std::size_t(((y - 1) * 80 + (x - 1)) * 2)]; }
std::uint8_t Attr_At(int x, int y) { return FatalScreen[std::size_t(((y - 1) * 80 + (x - 1)) * 2 + 1)]; }

bool Blank(std::uint8_t c) { return c == ' ' || c == 0 || c == 255; }
// Box-drawing and block characters of code page 437.
bool Line_Or_Block(std::uint8_t c) { return c >= 176 && c <= 223; }

TEST(FatalScreen, HeadingOnRowTwoWithHardBlanksShadingFromWhiteToGrey) {
    const std::string heading =
        "FATAL\xFFSYSTEM\xFF"
        "ERROR";
    std::string row2;
    for (int x = 14; x <= 31; ++x) row2 += char(Char_At(x, 2));
    EXPECT_EQ(row2, heading);
    EXPECT_TRUE(Blank(Char_At(13, 2)));
    EXPECT_TRUE(Blank(Char_At(32, 2)));

    // Brightness never rises from left to right: white, light grey, dark grey.
    auto rank = [](std::uint8_t attr) {
        switch (attr) {
            case 0x0F:
                return 2;
            case 0x07:
                return 1;
            case 0x08:
                return 0;
            default:
                return -1;
        }
    };
    int previous = 2;
    for (int x = 14; x <= 31; ++x) {
        if (Blank(Char_At(x, 2))) continue;
        int r = rank(Attr_At(x, 2));
        ASSERT_GE(r, 0) << "column " << x << " attribute " << int(Attr_At(x, 2));
        EXPECT_LE(r, previous) << "column " << x;
        previous = r;
    }
    EXPECT_EQ(Attr_At(14, 2), 0x0F);
    EXPECT_NE(Attr_At(31, 2), 0x0F);
}

TEST(FatalScreen, RowsOneToFiveOnlyRedsWhiteAndGreysOnBlack) {
    const std::set<int> allowed{4, 12, 15, 7, 8};
    std::set<int> frame_colours;
    int frame_cells = 0;
    for (int y = 1; y <= 5; ++y) {
        for (int x = 1; x <= 80; ++x) {
            std::uint8_t attr = Attr_At(x, y), c = Char_At(x, y);
            EXPECT_EQ(attr & 0xF0, 0) << x << "," << y;  // black, no blink
            if (Blank(c)) continue;
            EXPECT_TRUE(allowed.count(attr & 0x0F)) << x << "," << y;
            if (Line_Or_Block(c)) {
                EXPECT_TRUE(attr == 0x04 || attr == 0x0C) << "frame cell " << x << "," << y;
                frame_colours.insert(attr);
                ++frame_cells;
            }
        }
    }
    EXPECT_GT(frame_cells, 40);
    EXPECT_EQ(frame_colours, (std::set<int>{0x04, 0x0C}));  // both reds are used
    // The frame closes the left side and the top and the bottom.
    for (int y = 1; y <= 5; ++y) EXPECT_TRUE(Line_Or_Block(Char_At(1, y))) << y;
    for (int x = 1; x <= 31; ++x) EXPECT_TRUE(Line_Or_Block(Char_At(x, 1))) << x;
    for (int x = 1; x <= 14; ++x) EXPECT_TRUE(Line_Or_Block(Char_At(x, 5))) << x;
}

TEST(FatalScreen, RowFourEndsAtColumnFourteenLeavingRoomForTheMessage) {
    EXPECT_FALSE(Blank(Char_At(14, 4)));
    EXPECT_TRUE(Blank(Char_At(15, 4)));
    for (int x = 16; x <= 80; ++x) {
        EXPECT_EQ(Char_At(x, 4), ' ') << x;
        EXPECT_EQ(Attr_At(x, 4) & 0xF0, 0) << x;
    }
}

TEST(FatalScreen, RowsSixToTwentyFiveBlankBlack) {
    for (int y = 6; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(Char_At(x, y), ' ') << x << "," << y;
            ASSERT_EQ(Attr_At(x, y) & 0xF0, 0) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace shell
