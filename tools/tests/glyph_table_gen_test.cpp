/*
 * Tests a command-line generator that turns drawn glyphs into a C++ byte table. The first tests
 * compare BaseTable and OverlayTable, which the build made from fixtures, with bytes written out
 * below. The others run the generator through runTool with good and bad input and look at its exit
 * code, its messages and the output file. Exit code 1 stands for input that cannot be used and 2
 * for a bad command line.
 */
#include "fixture_tables.h"
#include "generator_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using generator_test::expectFailureAt;
using generator_test::fixture;
using generator_test::RunResult;
using generator_test::runTool;

using Rows = std::vector<std::uint8_t>;

// index counts from the table's first code, so code 66 in a table of 64..67 is index 2, bytes
// 32..47. The copy is a vector so that it compares with the expected rows below.
Rows glyphAt(const std::array<std::uint8_t, 4 * 16>& table, int index) {
    auto begin = table.begin() + index * 16;
    return Rows(begin, begin + 16);
}

// The dot goes from bit 7 in row 0 to bit 0 in row 7 and back, so mirrored bits would show. Upside
// down it looks the same; the unequal first and last rows of BaseA reveal a reversed row order.
const Rows Diagonal{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
const Rows BaseA{0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA};
const Rows BaseB{0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};
// The parentheses matter: they ask for 16 equal elements, where braces would give a vector of the
// two values 16 and 0.
const Rows Blank(16, 0x00);
const Rows OverlayA{0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0xFF};
const Rows OverlayC(16, 0x0F);

// The build turned base.glyphs into BaseTable: codes 64..67 in order, row 0
// first, '#' in the first column is bit 7.
TEST(GlyphTableGenBuild, TableHoldsTheArtInCodeOrder) {
    EXPECT_EQ(glyphAt(fixture::BaseTable, 0), Diagonal);
    EXPECT_EQ(glyphAt(fixture::BaseTable, 1), BaseA);
    EXPECT_EQ(glyphAt(fixture::BaseTable, 2), BaseB);
    EXPECT_EQ(glyphAt(fixture::BaseTable, 3), Blank);
}

// overlay.glyphs redraws 65 and 67 (out of order, CRLF, a comment between
// rows); 64 and 66 come from the base.
TEST(GlyphTableGenBuild, MissingCodesComeFromTheBase) {
    EXPECT_EQ(glyphAt(fixture::nested::OverlayTable, 0), Diagonal);
    // OverlayA and OverlayC differ from BaseA and Blank in every row, so even a single row left
    // over from the base would fail the test.
    EXPECT_EQ(glyphAt(fixture::nested::OverlayTable, 1), OverlayA);
    EXPECT_EQ(glyphAt(fixture::nested::OverlayTable, 2), BaseB);
    EXPECT_EQ(glyphAt(fixture::nested::OverlayTable, 3), OverlayC);
}

struct ErrorCase {
    // Becomes part of the test's name through caseName, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* file;
    int first;
    int last;
    const char* base;      // nullptr: no --base
    const char* where;     // file:line expected in the message
    const char* mentions;  // part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase; without it a failing case would be shown as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.file << " " << c.first << ".." << c.last;
    if (c.base != nullptr) {
        *os << " --base " << c.base;
    }
}

// The expected place can be in the base instead of the input: with codes 64..67 wanted,
// overlay.glyphs lacks 64, and as err_missing.glyphs lacks it too, the message points into the
// latter.
const ErrorCase ErrorCases[] = {
    {"RowTooShort", "err_row_short.glyphs", 65, 65, nullptr, "err_row_short.glyphs:6:", "7 characters wide"},
    {"RowWithTrailingSpace", "err_row_trailing_space.glyphs", 65, 65, nullptr,
     "err_row_trailing_space.glyphs:3:", "9 characters wide"},
    {"BlankLineInsideGlyph", "err_row_blank.glyphs", 65, 65, nullptr, "err_row_blank.glyphs:5:", "0 characters wide"},
    {"PixelNotHashOrDot", "err_row_char.glyphs", 65, 65, nullptr, "err_row_char.glyphs:4:", "'o' in column 4"},
    {"DuplicateCode", "err_duplicate.glyphs", 65, 66, nullptr,
     "err_duplicate.glyphs:37:", "duplicate code 65 (first defined at line 1)"},
    {"MissingCodeWithoutBase", "err_missing.glyphs", 65, 67, nullptr, "err_missing.glyphs:35:", "code 66 is missing"},
    {"MissingFromInputAndBase", "overlay.glyphs", 64, 67, "err_missing.glyphs",
     "err_missing.glyphs:35:", "code 64 is in neither"},
    {"ErrorInTheBaseFile", "overlay.glyphs", 64, 67, "err_row_char.glyphs", "err_row_char.glyphs:4:", "'o'"},
    {"GlyphWithTooFewRows", "err_short_glyph.glyphs", 65, 66, nullptr,
     "err_short_glyph.glyphs:17:", "code 65 has 15 rows"},
    {"FileEndsInsideGlyph", "err_eof.glyphs", 65, 65, nullptr, "err_eof.glyphs:11:", "after 10 rows"},
    {"CodeOutOfRange", "err_header_range.glyphs", 65, 65, nullptr, "err_header_range.glyphs:2:", "out of range"},
    {"QuotedCharacterDoesNotMatch", "err_header_quote.glyphs", 65, 65, nullptr,
     "err_header_quote.glyphs:1:", "'B' does not match code 65"},
    {"SeventeenthRow", "err_stray_row.glyphs", 65, 65, nullptr,
     "err_stray_row.glyphs:18:", "expected a \"code N\" line"},
};

class GlyphTableGenError : public testing::TestWithParam<ErrorCase> {};

TEST_P(GlyphTableGenError, FailsWithFileAndLineAndWritesNothing) {
    const ErrorCase& c = GetParam();
    // The order is input, output, header, symbol, first and last code; runTool replaces "@OUT"
    // with a path of its own.
    std::vector<std::string> args{fixture(c.file),       "@OUT", "t.h", "t::Table", std::to_string(c.first),
                                  std::to_string(c.last)};
    if (c.base != nullptr) {
        args.push_back("--base");
        args.push_back(fixture(c.base));
    }
    expectFailureAt(runTool(args), c.where, c.mentions);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GlyphTableGenError, testing::ValuesIn(ErrorCases),
                         generator_test::caseName<ErrorCase>);

TEST(GlyphTableGenCommandLine, BadArgumentsAreRejected) {
    const std::string input = fixture("base.glyphs");
    const std::vector<std::vector<std::string>> cases{
        {input, "@OUT", "t.h", "t::Table", "67", "64"},   // first > last
        {input, "@OUT", "t.h", "t::Table", "64", "256"},  // code out of range
        {input, "@OUT", "t.h", "t::1Table", "64", "67"},  // not an identifier
        {input, "@OUT", "t.h", "::Table", "64", "67"},    // empty namespace
        {input, "@OUT", "t.h", "t::Table", "64"},         // too few arguments
        {input, "@OUT", "t.h", "t::Table", "64", "67", "--bas", input},
    };
    for (const auto& args : cases) {
        RunResult result = runTool(args);
        // Every case has at least five arguments, which the indexes 3 and 4 in the message rely
        // on.
        EXPECT_EQ(result.exitCode, 2) << args[3] << " " << args[4];
        EXPECT_FALSE(result.outputWritten);
    }
}

TEST(GlyphTableGenCommandLine, MissingInputFileIsAnError) {
    RunResult result = runTool({fixture("no_such_file.glyphs"), "@OUT", "t.h", "T", "0", "0"});
    EXPECT_EQ(result.exitCode, 1);
    // The name is followed directly by the error, without a line number, as no line was read.
    EXPECT_NE(result.errors.find("no_such_file.glyphs: error: cannot open"), std::string::npos) << result.errors;
    EXPECT_FALSE(result.outputWritten);
}

// The output declares exactly the requested symbol, in its namespace, with
// the header included as given; codes outside the range (10 here) are left
// out.
TEST(GlyphTableGenOutput, DefinesTheSymbolForTheRequestedRange) {
    RunResult result = runTool({fixture("base.glyphs"), "@OUT", "some/dir/table.h", "a::b::Glyphs", "65", "65"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.output.find("#include \"some/dir/table.h\""), std::string::npos);
    EXPECT_NE(result.output.find("namespace a::b {"), std::string::npos);
    EXPECT_NE(result.output.find("const std::array<std::uint8_t, 1 * 16> Glyphs = {"), std::string::npos);
    EXPECT_NE(result.output.find("0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, "
                                 "0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAA,"),
              std::string::npos)
        << result.output;
    // 0xCC opens BaseB and occurs nowhere in BaseA, so its absence shows that the range ended at
    // 65.
    EXPECT_EQ(result.output.find("0xCC"), std::string::npos);  // code 66 not included
}

TEST(GlyphTableGenOutput, SymbolWithoutNamespaceIsGlobal) {
    // A header already in angle brackets must be passed on without added quotes. The search for
    // "namespace" below covers the whole output, comments included.
    RunResult result = runTool({fixture("base.glyphs"), "@OUT", "<table.h>", "Glyphs", "10", "10"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.output.find("#include <table.h>"), std::string::npos);
    EXPECT_EQ(result.output.find("namespace"), std::string::npos);
    EXPECT_NE(result.output.find("const std::array<std::uint8_t, 1 * 16> Glyphs = {"), std::string::npos);
}

}  // namespace
