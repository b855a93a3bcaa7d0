/*
 * Tests the screen image generator in two ways. The first test reads single cells of GoodScreen,
 * the table already compiled in, so it runs no tool and sees a change only after that table is
 * rebuilt. The others start the tool through runTool and judge it by exit status, error text and
 * generated source. The faulty screens run as one parameterised test, fed from a table that pairs
 * each file with the line and words its report must hold.
 */
#include "fixture_screens.h"
#include "generator_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using generator_test::expectFailureAt;
using generator_test::fixture;
using generator_test::RunResult;
using generator_test::runTool;

// Columns and rows count from 1, as on a text screen, and nothing checks them: x must be 1..80 and
// y 1..25. A cell takes two bytes, so (80, 25) is at (24 * 80 + 79) * 2 = 3998 and its attribute
// at 3999, the last byte.
std::uint8_t charAt(int x, int y) { return fixture::GoodScreen[((y - 1) * 80 + (x - 1)) * 2]; }
std::uint8_t attrAt(int x, int y) { return fixture::GoodScreen[((y - 1) * 80 + (x - 1)) * 2 + 1]; }

// The build turned good.screen (CRLF line ends, a note after one row) into
// GoodScreen: characters by their code page 437 glyphs, aliases from
// [glyphs], attributes from the legend, row-major (character, attribute).
TEST(ScreenImageGenBuild, CellsHoldTheCharactersAndColoursOfTheFile) {
    const std::string hello = "Hello";
    for (int x = 1; x <= 5; ++x) {
        EXPECT_EQ(charAt(x, 1), static_cast<std::uint8_t>(hello[x - 1]));
        EXPECT_EQ(attrAt(x, 1), 0x9F);  // lower-case hex in the legend
    }
    // 0xFF also shows as a blank, so only its code tells it from the ordinary space, 32.
    EXPECT_EQ(charAt(6, 1), 0xFF);  // the alias of the hard blank
    EXPECT_EQ(attrAt(6, 1), 0x4C);
    EXPECT_EQ(charAt(7, 1), 'W');
    EXPECT_EQ(charAt(80, 1), 219);  // full block in the last column
    EXPECT_EQ(attrAt(80, 1), 0x4C);

    // ╔═╗║╚╝░▒▓▀▄ then a blank, ☺☻♥, a blank, αßπ
    const std::vector<int> row2{201, 205, 187, 186, 200, 188, 176, 177, 178, 223, 220, 32, 1, 2, 3, 32, 224, 225, 227};
    for (std::size_t i = 0; i < row2.size(); ++i) {
        EXPECT_EQ(charAt(static_cast<int>(i) + 1, 2), row2[i]) << "column " << i + 1;
    }
    // Columns 12 and 13 lie on either side of a colour change: the blank after the blocks still
    // has 0x0E, the first face already 0x07. A colour row shifted by one cell would fail here.
    EXPECT_EQ(attrAt(12, 2), 0x0E);
    EXPECT_EQ(attrAt(13, 2), 0x07);

    EXPECT_EQ(charAt(1, 25), 0x00);  // alias for code 0
    EXPECT_EQ(charAt(80, 25), '~');
    EXPECT_EQ(attrAt(79, 25), 0x07);
    EXPECT_EQ(attrAt(80, 25), 0x9F);
    EXPECT_EQ(charAt(40, 13), ' ');
    EXPECT_EQ(attrAt(40, 13), 0x07);
}

// The file name serves twice, as the fixture to run and as the start of the expected position.
struct ErrorCase {
    const char* name;
    const char* file;
    int line;              // expected in "file:line: error: "
    const char* mentions;  // part of the message
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failing case would print the raw bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.file; }

// Each fixture is good.screen with one fault.
const ErrorCase ErrorCases[] = {
    {"CharacterRowTooNarrow", "err_row_narrow.screen", 13, "79 cells wide between the bars"},
    {"ColourRowTooWide", "err_row_wide.screen", 42, "81 cells wide between the bars"},
    {"NoClosingBar", "err_no_closing_bar.screen", 17, "no closing bar"},
    {"TextAfterTheClosingBar", "err_text_after_bar.screen", 11, "unexpected text after the closing bar"},
    {"UnknownColourLetter", "err_unknown_letter.screen", 47, "unknown colour letter U+0071 'q' in column 12"},
    {"CharacterOutsideCodePage", "err_unmappable.screen", 14, "U+2603 '☃' in column 5 has no code page 437 code"},
    {"TabInARow", "err_tab.screen", 18, "U+0009 in column 20"},
    {"NotUtf8", "err_bad_utf8.screen", 20, "not UTF-8"},
    {"TooFewCharacterRows", "err_few_rows.screen", 34, "[characters] has 24 rows, 25 expected"},
    {"TooManyColourRows", "err_many_rows.screen", 63, "more than 25 rows in [colours]"},
    {"MissingSection", "err_missing_colours.screen", 36, "section [colours] is missing"},
    {"LetterDefinedTwice", "err_duplicate_letter.screen", 7, "'a' is defined twice (first at line 4)"},
    {"AttributeNotHex", "err_bad_hex.screen", 6, "must be two hex digits"},
    {"AliasThatIsACodePageCharacter", "err_alias_in_cp437.screen", 9, "already stands for code 250"},
    {"UnknownSection", "err_unknown_section.screen", 7, "unknown section [glyph]"},
};

class ScreenImageGenError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScreenImageGenError, FailsWithFileAndLineAndWritesNothing) {
    const ErrorCase& c = GetParam();
    expectFailureAt(runTool({fixture(c.file), "@OUT", "t.h", "t::Screen"}),
                    std::string(c.file) + ":" + std::to_string(c.line) + ":", c.mentions);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ScreenImageGenError, testing::ValuesIn(ErrorCases),
                         generator_test::caseName<ErrorCase>);

TEST(ScreenImageGenCommandLine, BadArgumentsAreRejected) {
    const std::string input = fixture("good.screen");
    const std::vector<std::vector<std::string>> cases{
        {input, "@OUT", "t.h"},                    // too few arguments
        {input, "@OUT", "t.h", "t::Screen", "x"},  // too many
        {input, "@OUT", "t.h", "t::2Screen"},      // not an identifier
        {input, "@OUT", "t.h", "::Screen"},        // empty namespace
    };
    // Status 2 stands for a bad command line, and no output may be left behind.
    for (const auto& args : cases) {
        RunResult result = runTool(args);
        EXPECT_EQ(result.exitCode, 2) << args.size() << " " << args[3];
        EXPECT_FALSE(result.outputWritten);
    }
    // A well-formed command line whose input cannot be opened gives status 1, not 2, so a symbol
    // without a namespace, T, counts as valid. The message has no line number, since no line was
    // read.
    RunResult missing = runTool({fixture("no_such.screen"), "@OUT", "t.h", "T"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("no_such.screen: error: cannot open"), std::string::npos);
    EXPECT_FALSE(missing.outputWritten);
}

TEST(ScreenImageGenOutput, DefinesTheSymbolInItsNamespaceWithTheHeader) {
    RunResult result = runTool({fixture("good.screen"), "@OUT", "some/screens.h", "a::b::Screen"});
    // Stops here when the run fails, as the searches below would only repeat that failure.
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.output.find("#include \"some/screens.h\""), std::string::npos);
    // The name splits at its last "::", a::b being the namespace and Screen the array of 80 * 25 *
    // 2 = 4000 bytes.
    EXPECT_NE(result.output.find("namespace a::b {"), std::string::npos);
    EXPECT_NE(result.output.find("const std::array<std::uint8_t, 4000> Screen = {"), std::string::npos);
    // 'H' and 'e' of the first row, each followed by its attribute. The match includes the
    // spacing, none inside a pair and one blank between pairs, so a change of layout in the
    // generator fails here too.
    EXPECT_NE(result.output.find("0x48,0x9F, 0x65,0x9F,"), std::string::npos) << result.output;
}

}  // namespace
