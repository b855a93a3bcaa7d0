/*
 * Checks the byte string functions against tables of inputs and expected results, with the edge
 * cases in the same tables: empty texts, zero widths and unknown modes. Texts of the full 255
 * characters are built separately, because there a position or length held in one byte has no room
 * to spare. Bytes above 127 are included to show that comparison is by exact value.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/strings.h"

namespace screen {
namespace {

// A text with every byte but 'x' and the capitals, 255 characters long.
ByteString Long_Text_Without(std::uint8_t missing_from, std::uint8_t missing_to) {
    ByteString s;
    // Runs through the bytes 1..255 repeatedly, skipping the missing range, until the string is
    // full. Without 'x' a round gives 254 characters, so the last one is byte 1 again. The range
    // must not cover all of 1..255, or the loop would never end.
    for (int i = 0; s.Length() < ByteString::Capacity; ++i) {
        std::uint8_t ch = std::uint8_t(1 + i % 255);
        if (ch < missing_from || ch > missing_to) s.Append(ch);
    }
    return s;
}

TEST(LeadingChars, TakesTheFirstCharactersOrAllOfAShorterText) {
    struct Case {
        int n;
        const char* s;
        const char* expected;
    };
    // A count above the length takes what is there, up to the largest byte value, 255.
    for (Case c : {Case{4, "abcdef", "abcd"}, Case{4, "ab", "ab"}, Case{0, "abc", ""}, Case{0, "", ""}, Case{3, "", ""},
                   Case{6, "abcdef", "abcdef"}, Case{255, "abc", "abc"}})
        EXPECT_EQ(Leading_Chars(std::uint8_t(c.n), c.s), ByteString(c.expected)) << c.n << " '" << c.s << "'";
}

TEST(RemoveChar, EveryMode) {
    struct Case {
        char mode, ch;
        const char* s;
        const char* expected;
    };
    // Modes 'L', 'R' and 'B' stop at the first other character, so \"*x*x*\" keeps its inner star.
    const Case cases[] = {
        {'a', ' ', " a b  c ", "abc"}, {'A', ' ', "", ""},
        {'A', 'x', "xxx", ""},         {'A', 'x', "xx x", " "},  // no character is skipped after a deletion
        {'A', 'x', "axbxxc", "abc"},   {'A', ' ', "The Dark Lord", "TheDarkLord"},
        {'l', '0', "0012", "12"},      {'L', '0', "1200", "1200"},
        {'L', '0', "000", ""},         {'R', '0', "1200", "12"},
        {'r', '0', "0012", "0012"},    {'R', '0', "000", ""},
        {'B', '*', "**x**", "x"},      {'b', '*', "*x*x*", "x*x"},
        {'B', '*', "****", ""},        {'Z', ' ', " a ", " a "},
        {'x', ' ', " a ", " a "},      {' ', ' ', " a ", " a "},
        {'\0', ' ', " a ", " a "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Remove_Char(std::uint8_t(c.mode), std::uint8_t(c.ch), c.s), ByteString(c.expected))
            << "mode '" << c.mode << "' ch '" << c.ch << "' s '" << c.s << "'";
}

TEST(RemoveChar, ComparesExactBytes) {
    // Only the mode is upper-cased, never the character removed.
    EXPECT_EQ(Remove_Char('A', 'a', "aAaA"), ByteString("AA"));
    // Code page 437 bytes above 127 are removed like any other.
    EXPECT_EQ(Remove_Char('A', 0x84, "\x84x\x84"), ByteString("x"));
    // 0x8E is the capital of 0x84 in code page 437, yet it stays: letters are not matched across
    // case.
    EXPECT_EQ(Remove_Char('A', 0x84, "\x8Ex\x8E"), ByteString("\x8Ex\x8E"));
}

// Removal has to handle position 255 without its counter wrapping round, both when nothing matches
// and when everything does.
TEST(RemoveChar, AFullLengthTextWithoutTheCharacterComesBackUnchanged) {
    ByteString s = Long_Text_Without('x', 'x');
    ASSERT_EQ(s.Length(), 255u);
    for (char mode : {'A', 'L', 'R', 'B'}) EXPECT_EQ(Remove_Char(std::uint8_t(mode), 'x', s), s) << mode;
    // And one full of it loses every character.
    EXPECT_EQ(Remove_Char('A', 'x', ByteString(255, 'x')), ByteString());
}

TEST(CapitalIndex, FindsTheFirstOfAToZOnly) {
    struct Case {
        const char* s;
        int index;
        std::uint8_t letter;
    };
    const Case cases[] = {
        {"exit to DOS", 9, 'D'},
        {"Coder", 1, 'C'},
        {"new Member", 5, 'M'},
        {"all lower case", 0, 0},
        {"", 0, 0},
        {"123 !@", 0, 0},
        // Code page 437 letters are not capitals here: \x84\x94\x81 is
        // a-, o-, u-umlaut, \x8E\x99\x9A their capitals, \x80 C-cedilla.
        {"\x84\x94\x81", 0, 0},
        {"\x8E\x99\x9A\x80", 0, 0},
        {"\x8E\x99Z", 3, 'Z'},
        {"@[", 0, 0},  // the bytes either side of 'A'..'Z'
        {"`{zA", 4, 'A'},
    };
    // The two functions must agree: index 0 goes with character 0, and otherwise the letter is the
    // one at that index.
    for (const Case& c : cases) {
        EXPECT_EQ(Capital_Index(c.s), c.index) << c.s;
        EXPECT_EQ(Capital_Letter(c.s), c.letter) << c.s;
    }
}

TEST(CapitalIndex, AFullLengthTextWithoutACapitalGivesZero) {
    ByteString s = Long_Text_Without('A', 'Z');
    ASSERT_EQ(s.Length(), 255u);
    EXPECT_EQ(Capital_Index(s), 0);
    EXPECT_EQ(Capital_Letter(s), 0);
    // The sole capital is now in the last possible position, so the search must reach 255 and
    // still stop there when nothing is found.
    s.Set(255, 'Q');
    EXPECT_EQ(Capital_Index(s), 255);
    EXPECT_EQ(Capital_Letter(s), 'Q');
}

TEST(CentreInWidth, PadsWithTheOddSpareOnTheRightOrTakesTheMiddle) {
    struct Case {
        const char* s;
        int width;
        char fill;
        const char* expected;
    };
    // When the text is too long, half the excess, rounded down, is cut on the left and the
    // remainder on the right. \"abcdefg\" in 4 has 3 to lose: one on the left, two on the right,
    // leaving \"bcde\". \"abcdefgh\" in 1 loses three and four, leaving \"d\".
    const Case cases[] = {
        {"abc", 8, '.', "..abc..."}, {"abcd", 8, '.', "..abcd.."}, {"abc", 4, '.', "abc."},
        {"abc", 3, '.', "abc"},      {"", 5, '-', "-----"},        {"abcdefgh", 4, ' ', "cdef"},
        {"abcdefg", 4, ' ', "bcde"},  // odd excess: one more cut from the left
        {"abcdefgh", 1, ' ', "d"},   {"abc", 0, ' ', ""},          {"", 0, ' ', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Centre_In_Width(c.s, std::uint8_t(c.width), std::uint8_t(c.fill)), ByteString(c.expected))
            << "'" << c.s << "' in " << c.width;
}

TEST(CentreInWidth, TheFieldEnginesFullWidthPromptLine) {
    ByteString line = Centre_In_Width("twenty-three characters", 80, ' ');
    ASSERT_EQ(line.Length(), 80u);
    // 80 - 23 = 57 spare: 28 on the left, 29 on the right.
    EXPECT_EQ(line.Copy(1, 28), ByteString(28, ' '));
    EXPECT_EQ(line.Copy(29, 23), ByteString("twenty-three characters"));
    EXPECT_EQ(line.Copy(52, 29), ByteString(29, ' '));
    // A 255-character text is cut to its middle 80.
    ByteString long_text;
    for (int i = 0; i < 255; ++i) long_text.Append(std::uint8_t('0' + i % 10));
    // The excess is 255 - 80 = 175, of which 87 go on the left, so the result starts at position
    // 88.
    EXPECT_EQ(Centre_In_Width(long_text, 80, ' '), long_text.Copy(88, 80));
}

// With 0 decimals there is no point at all; with more, zeros fill up the places, so 1.5 with 2
// gives \"1.50\".
TEST(RealAsText, WholeNumbersWithoutDecimalsAreThePlainDigits) {
    struct Case {
        double r;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {40, 0, "40"},       {342, 0, "342"},  {0, 0, "0"},       {-7, 0, "-7"},
        {65535, 0, "65535"}, {1.5, 2, "1.50"}, {-2.5, 1, "-2.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Real_As_Text(c.r, std::uint8_t(c.decimals)), ByteString(c.expected)) << c.r;
}

// The results are dropped on purpose: what counts is that the variable passed in still equals the
// original.
TEST(StringFunctions, LeaveTheirArgumentsAlone) {
    const ByteString s = " a*b ";
    ByteString copy = s;
    Remove_Char('A', ' ', copy);
    Remove_Char('B', ' ', copy);
    Leading_Chars(1, copy);
    Centre_In_Width(copy, 2, '.');
    EXPECT_EQ(copy, s);
}

}  // namespace
}  // namespace screen
