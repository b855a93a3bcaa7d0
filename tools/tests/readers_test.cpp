// The two readers called as functions, on inputs their fuzzers found
// reported badly: an empty file, bytes that are no text in a report, and
// '[' as a colour letter.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/glyph_art.h"
#include "tools/screen_file.h"

namespace {

std::string screenError(const std::string& text) {
    std::istringstream in(text);
    std::string error;
    EXPECT_FALSE(generator::readScreenImage(in, "x.screen", error));
    return error;
}

// A screen of blanks in the colour of letter Letter, legend first.
std::string blankScreen(char letter, const std::string& legend) {
    std::string text = "[legend]\n" + legend + "[characters]\n";
    for (int y = 0; y < 25; ++y) text += "|" + std::string(80, ' ') + "|\n";
    text += "[colours]\n";
    for (int y = 0; y < 25; ++y) text += "|" + std::string(80, letter) + "|\n";
    return text;
}

TEST(Readers, AnEmptyFileIsReportedAboutTheWholeFile) {
    EXPECT_EQ(screenError(""), "x.screen: error: section [legend] is missing");

    std::istringstream in("");
    std::string error;
    std::optional<generator::GlyphArt> art = generator::readGlyphArt(in, "x.glyphs", error);
    ASSERT_TRUE(art);
    EXPECT_FALSE(generator::glyphTable(*art, nullptr, 65, 65, error));
    EXPECT_EQ(error, "x.glyphs: error: code 65 is missing (needed for codes 65..65, no --base given)");
    // A file of one comment line has a line to name.
    EXPECT_EQ(screenError("; nothing yet"), "x.screen:1: error: section [legend] is missing");
}

TEST(Readers, BytesThatAreNoTextNeverReachTheReport) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"[leg\x1b[31mend]\n",
         "x.screen:1: error: unknown section [leg?[31mend] (sections: [legend], [glyphs], "
         "[characters], [colours])"},
    };
    for (const auto& c : cases) EXPECT_EQ(screenError(c.text), c.error);

    for (const char* header : {"code 65 '\xbd'", "code 65 '\x07'"}) {
        std::istringstream in(std::string(header) + "\n");
        std::string error;
        EXPECT_FALSE(generator::readGlyphArt(in, "x.glyphs", error));
        const std::string byte = std::to_string(static_cast<unsigned char>(header[9]));
        EXPECT_EQ(error, "x.glyphs:1: error: quoted byte " + byte + " does not match code 65");
    }
}

TEST(Readers, OpeningBracketIsAColourLetterLikeAnyOther) {
    std::istringstream in(blankScreen('[', "[ = 1E   ; yellow on blue\n. = 07\n"));
    std::string error;
    std::optional<generator::ScreenCells> image = generator::readScreenImage(in, "x.screen", error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ((*image)[0], ' ');
    EXPECT_EQ((*image)[1], 0x1E);
    EXPECT_EQ((*image)[3999], 0x1E);
    // A whole line in brackets is still a section.
    EXPECT_EQ(screenError("[legend]\n[glyph]\n"),
              "x.screen:2: error: unknown section [glyph] (sections: [legend], [glyphs], [characters], "
              "[colours])");
}

}  // namespace
