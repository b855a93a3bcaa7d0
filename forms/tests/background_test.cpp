// The five backgrounds against the form layout: the labels, the boxes the
// fields are drawn over, the shared title rows and the blank status row.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "forms/tests/forms_test_support.h"

namespace forms {
namespace {

struct Cell {
    std::uint8_t ch, attr;
};

Cell At(const ScreenImage& s, int x, int y) {
    std::size_t i = std::size_t(((y - 1) * 80 + (x - 1)) * 2);
    return {s[i], s[i + 1]};
}

std::string Text(const ScreenImage& s, int x, int y, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t.push_back(char(At(s, x + i, y).ch));
    return t;
}

using testing::AllForms;
using testing::Named;

constexpr std::uint8_t White = 0x0F, LightGrey = 0x07, DarkGrey = 0x08, Cyan = 0x03, LightCyan = 0x0B;
constexpr std::uint8_t MiddleDot = 250, HardBlank = 255;

bool Is_Blank_Char(std::uint8_t c) { return c == ' ' || c == HardBlank; }

TEST(Backgrounds, EachLabelStandsAtItsPlaceInLightGreyWithEachWordsFirstCharacterWhite) {
    for (const Named& n : AllForms) {
        const ScreenImage& s = *n.form->Background;
        for (const FormLabel& label : n.form->Labels) {
            SCOPED_TRACE(std::string(n.name) + " field " + std::to_string(label.Field));
            std::uint8_t before = ' ';
            for (std::size_t i = 0; i < label.Text.size(); ++i) {
                std::uint8_t c = std::uint8_t(label.Text[i]);
                Cell cell = At(s, label.X + int(i), label.Y);
                EXPECT_EQ(cell.ch, c) << "column " << label.X + int(i);
                // A word starts after a blank (a space or the hard blank) or a
                // slash.  A space is a blank cell, white on black; the hard
                // blank is the label's own, light grey.
                bool initial = !Is_Blank_Char(c) && (Is_Blank_Char(before) || before == '/');
                std::uint8_t expected = c == ' ' || initial ? White : LightGrey;
                EXPECT_EQ(cell.attr, expected) << "column " << label.X + int(i) << " '" << char(c) << "'";
                before = c;
            }
        }
    }
}

TEST(Backgrounds, TheHardBlanksStandWhereTheLabelsHaveThem) {
    EXPECT_EQ(At(CourierScreen, 25, 22).ch, HardBlank);  // "Warez :"
    EXPECT_EQ(At(MemberScreen, 24, 21).ch, HardBlank);   // "ZOR ?"
    EXPECT_EQ(At(DistroScreen, 10, 21).ch, HardBlank);   // "HD Space"
    EXPECT_EQ(Text(CourierScreen, 1, 22, 26), "List Your 3 Newest Warez\377:");
    EXPECT_EQ(Text(MemberScreen, 1, 21, 25), "What Can You Do For ZOR\377?");
    EXPECT_EQ(Text(DistroScreen, 8, 21, 8), "HD\377Space");
}

TEST(Backgrounds, EachBoxIsDarkGreyBracketsAroundOneLightCyanDotPerInputPosition) {
    for (const Named& n : AllForms) {
        const ScreenImage& s = *n.form->Background;
        for (const FieldDefinition& f : n.form->Fields) {
            SCOPED_TRACE(std::string(n.name) + " field " + std::to_string(f.Id));
            int width = int(f.Picture.size());
            Cell open = At(s, f.X - 1, f.Y), close = At(s, f.X + width, f.Y);
            EXPECT_EQ(open.ch, '[');
            EXPECT_EQ(open.attr, DarkGrey);
            EXPECT_EQ(close.ch, ']');
            EXPECT_EQ(close.attr, DarkGrey);
            for (int i = 0; i < width; ++i) {
                Cell dot = At(s, f.X + i, f.Y);
                EXPECT_EQ(dot.ch, MiddleDot) << "column " << f.X + i;
                EXPECT_EQ(dot.attr, LightCyan) << "column " << f.X + i;
            }
        }
    }
}

TEST(Backgrounds, TheDistroBoardBoxesOfTheLongFieldsAndTheRightColumnEndInColumn80) {
    for (std::uint8_t id : {6, 7, 8, 9, 12, 15}) {
        const FieldDefinition& f = DistroForm.Fields[id - 1];
        EXPECT_EQ(f.X + int(f.Picture.size()), 80) << "field " << int(id);
        EXPECT_EQ(At(DistroScreen, 80, f.Y).ch, ']') << "field " << int(id);
    }
}

TEST(Backgrounds, TheHqFormShowsTheDistroBackground) {
    EXPECT_EQ(&HqScreen, &DistroScreen);
    EXPECT_EQ(HqForm.Background, &DistroScreen);
}

TEST(Backgrounds, RowsOneToEightFourteenTwentyFourAndTwentyFiveAreTheSameInAllFive) {
    for (const Named& n : AllForms) {
        for (int y : {1, 2, 3, 4, 5, 6, 7, 8, 14, 24, 25}) {
            for (int x = 1; x <= 80; ++x) {
                Cell a = At(CoderScreen, x, y), b = At(*n.form->Background, x, y);
                EXPECT_TRUE(a.ch == b.ch && a.attr == b.attr) << n.name << " column " << x << " row " << y;
            }
        }
    }
}

TEST(Backgrounds, RowTwentyFiveIsLeftBlankForTheStatusLine) {
    for (const Named& n : AllForms)
        for (int x = 1; x <= 80; ++x) {
            Cell c = At(*n.form->Background, x, 25);
            EXPECT_TRUE(c.ch == ' ' && c.attr == White) << n.name << " column " << x;
        }
}

TEST(Backgrounds, EveryBlankCellIsASpaceInWhiteOnBlack) {
    for (const Named& n : AllForms)
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                Cell c = At(*n.form->Background, x, y);
                if (c.ch == ' ' || c.ch == 0) {
                    EXPECT_TRUE(c.ch == ' ' && c.attr == White) << n.name << " " << x << "," << y;
                }
                // Nothing blinks and nothing has a background but black.
                EXPECT_EQ(c.attr & 0xF0, 0) << n.name << " " << x << "," << y;
            }
}

// Rows 9-23 (but the rule on 14 and the distro heading on 15) hold the
// labels and the boxes and nothing else: no art in the way of a field.
TEST(Backgrounds, TheQuestionRowsHoldOnlyLabelsBoxesAndBlanks) {
    for (const Named& n : AllForms) {
        std::set<std::pair<int, int>> taken;
        for (const FormLabel& l : n.form->Labels)
            for (std::size_t i = 0; i < l.Text.size(); ++i) taken.insert({l.X + int(i), l.Y});
        for (const FieldDefinition& f : n.form->Fields)
            for (int x = f.X - 1; x <= f.X + int(f.Picture.size()); ++x) taken.insert({x, f.Y});
        for (int y = 9; y <= 23; ++y) {
            if (y == 14 || (y == 15 && n.form->Background == &DistroScreen)) continue;
            for (int x = 1; x <= 80; ++x) {
                if (taken.count({x, y})) continue;
                Cell c = At(*n.form->Background, x, y);
                EXPECT_TRUE(c.ch == ' ' && c.attr == White) << n.name << " column " << x << " row " << y;
            }
        }
    }
}

// A name spelt in middle dots: two at each end, one between letters, two
// between words, the dots cyan and the letters dark grey, light grey or
// white.
void Expect_Dotted(const ScreenImage& s, int x1, int x2, int y, const std::string& words) {
    std::string spelt = "\372\372";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == ' ') {
            spelt += "\372";
            continue;
        }
        spelt += words[i];
        spelt += "\372";
    }
    spelt += "\372";
    ASSERT_EQ(int(spelt.size()), x2 - x1 + 1) << words;
    EXPECT_EQ(Text(s, x1, y, x2 - x1 + 1), spelt);
    std::set<std::uint8_t> letter_colours;
    for (int x = x1; x <= x2; ++x) {
        Cell c = At(s, x, y);
        if (c.ch == MiddleDot) {
            EXPECT_EQ(c.attr, Cyan) << "column " << x;
        } else {
            EXPECT_TRUE(c.attr == DarkGrey || c.attr == LightGrey || c.attr == White) << "column " << x;
            letter_colours.insert(c.attr);
        }
    }
    EXPECT_EQ(letter_colours.size(), 3u) << "the letters are shaded in all three greys";
    EXPECT_EQ(At(s, x1 - 1, y).ch, ' ');
    EXPECT_EQ(At(s, x2 + 1, y).ch, ' ');
}

TEST(Backgrounds, RowSevenSpellsTheGroupsNameInDotsFromColumn17To61) {
    Expect_Dotted(CoderScreen, 17, 61, 7, "ZEALOTS OF RENAISSANCE");
}

TEST(Backgrounds, TheDistroHeadingSpellsBoardInformationInDotsFromColumn22To57) {
    Expect_Dotted(DistroScreen, 22, 57, 15, "BOARD INFORMATION");
}

TEST(Backgrounds, TheBannerIsLineArtBetweenBandsOfColonsWithTheTwoWordsBelow) {
    const ScreenImage& s = CoderScreen;
    // The bands: rows 3 and 4 from column 1 to the banner's edge in column
    // 21, and from the banner to column 80.
    for (int y : {3, 4}) {
        for (int x = 1; x <= 21; ++x) EXPECT_EQ(At(s, x, y).ch, ':') << x << "," << y;
        int x = 80;
        while (x > 21 && At(s, x, y).ch == ':') --x;
        EXPECT_LE(x, 58) << "the right band reaches GENERATOR's column, row " << y;
        for (; x >= 22 && At(s, x, y).ch == ' '; --x) {}
        EXPECT_GT(x, 40) << "the right band starts at the banner, row " << y;
    }
    EXPECT_EQ(Text(s, 11, 5, 11), "APPLiCATiON");
    EXPECT_EQ(Text(s, 59, 5, 9), "GENERATOR");
    // Between the bands: underscores, slashes and backslashes only, in the
    // banner's four colours, all four of them used.
    std::set<std::uint8_t> colours;
    int strokes = 0;
    for (int y = 1; y <= 5; ++y)
        for (int x = 22; x <= 58; ++x) {
            Cell c = At(s, x, y);
            if (c.ch == ' ') continue;
            ++strokes;
            EXPECT_TRUE(c.ch == '_' || c.ch == '/' || c.ch == '\\') << x << "," << y << " '" << char(c.ch) << "'";
            EXPECT_TRUE(c.attr == DarkGrey || c.attr == Cyan || c.attr == LightCyan || c.attr == White)
                << x << "," << y;
            colours.insert(c.attr);
        }
    EXPECT_EQ(colours.size(), 4u);
    EXPECT_GT(strokes, 60);
}

}  // namespace
}  // namespace forms
