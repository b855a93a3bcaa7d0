// Code page 437 against the glyphs a PC shows, and UTF-8 both ways.
#include "platform/pc/text_codec.h"

#include <gtest/gtest.h>

#include <set>

namespace platform::text {
namespace {

// The codes below 20h and 7Fh map to the symbols the screen shows for them, not to the control
// characters of the same number: 0Dh is a note, 1Bh an arrow. Code 00h shows as a blank, and E1h
// is the sharp s, not beta.
TEST(Cp437, CodesShowThePcGlyphs) {
    const struct {
        std::uint8_t code;
        char32_t glyph;
    } cases[] = {
        {0x00, 0x0020}, {0x01, 0x263A}, {0x02, 0x263B}, {0x03, 0x2665}, {0x06, 0x2660}, {0x07, 0x2022}, {0x08, 0x25D8},
        {0x0A, 0x25D9}, {0x0D, 0x266A}, {0x0F, 0x263C}, {0x10, 0x25BA}, {0x13, 0x203C}, {0x14, 0x00B6}, {0x18, 0x2191},
        {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7},
        {0x84, 0x00E4}, {0x9E, 0x20A7}, {0xA9, 0x2310}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554},
        {0xCE, 0x256C}, {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xEA, 0x03A9}, {0xF9, 0x2219},
        {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(Cp437_To_Unicode(c.code), c.glyph);
    }
}

TEST(Cp437, NoCodeShowsAsAControlCharacter) {
    for (int code = 0; code < 256; ++code) {
        const char32_t cp = Cp437_To_Unicode(static_cast<std::uint8_t>(code));
        // Covers both control ranges and DEL. U+00A0 lies just past the upper range and must pass,
        // because code FFh maps to it.
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << code;
    }
}

TEST(Cp437, EveryCodeReadsBackFromItsGlyph) {
    std::set<char32_t> seen;
    // Starts at 1 because codes 00h and 20h share U+0020. Including 00h would fail both the
    // uniqueness check and the read back, where the space gives 20h.
    for (int code = 1; code < 256; ++code) {
        const char32_t cp = Cp437_To_Unicode(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(seen.insert(cp).second) << "two codes share U+" << std::hex << static_cast<unsigned>(cp);
        // An empty optional compares unequal to any number, so a glyph with no way back fails here
        // too.
        EXPECT_EQ(Unicode_To_Cp437(cp), code) << code;
    }
    EXPECT_EQ(Unicode_To_Cp437(U' '), 0x20);  // code 00h's blank is the space
}

// Reading accepts more characters than drawing produces: beta reads as E1h, which draws as U+00DF,
// so a round trip from such a character does not return it.
TEST(Cp437, LookAlikesReadAsTheirCode) {
    EXPECT_EQ(Unicode_To_Cp437(0x03B2), 0xE1);  // beta
    EXPECT_EQ(Unicode_To_Cp437(0x2126), 0xEA);  // Ohm sign
    EXPECT_EQ(Unicode_To_Cp437(0x03BC), 0xE6);  // mu
    EXPECT_EQ(Unicode_To_Cp437(0x2208), 0xEE);  // element of
    EXPECT_EQ(Unicode_To_Cp437(0x0000), 0x00);
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoCode) {
    // A number that is also a valid code is not passed through. U+0001 has no code although 01h
    // exists, since that code's character is U+263A, and U+00F8 is not code F8h.
    for (char32_t cp : {char32_t{0x01}, char32_t{0x1B}, char32_t{0x7F}, char32_t{0x85}, char32_t{0xF8},
                        char32_t{0x20AC}, char32_t{0x1F600}, char32_t{0x10FFFF}}) {
        EXPECT_FALSE(Unicode_To_Cp437(cp)) << std::hex << static_cast<unsigned>(cp);
    }
}

// NeedMore means the bytes so far could still begin a valid character. Invalid has length 1 even
// for longer bad sequences, so a caller can step over one byte and try again: after C3h in C3h
// 41h, the 'A' is still there to decode.
TEST(Utf8, DecodesOnlyTheWellFormedEncoding) {
    const struct {
        std::string_view bytes;
        Utf8Char::Status status;
        std::size_t length;
        char32_t code_point;
    } cases[] = {
        {"A", Utf8Char::Ok, 1, U'A'},
        {"\xC3\xA4x", Utf8Char::Ok, 2, 0xE4},
        {"\xE2\x94\x80", Utf8Char::Ok, 3, 0x2500},
        {"\xF0\x9F\x98\x80", Utf8Char::Ok, 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", Utf8Char::Ok, 4, 0x10FFFF},
        {"\xE2\x94", Utf8Char::NeedMore, 0, 0},  // cut short
        {"\xF0", Utf8Char::NeedMore, 0, 0},
        {"\x80", Utf8Char::Invalid, 1, 0},              // a lone continuation byte
        {"\xC0\x80", Utf8Char::Invalid, 1, 0},          // overlong NUL
        {"\xE0\x80\xAF", Utf8Char::Invalid, 1, 0},      // overlong slash
        {"\xED\xA0\x80", Utf8Char::Invalid, 1, 0},      // a surrogate
        {"\xF4\x90\x80\x80", Utf8Char::Invalid, 1, 0},  // beyond U+10FFFF
        {"\xC3"
         "A",
         Utf8Char::Invalid, 1, 0},  // no continuation
        {"\xFF", Utf8Char::Invalid, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const Utf8Char u = Decode_Utf8(c.bytes);
        EXPECT_EQ(u.status, c.status);
        // The length and code point are not compared for an incomplete character, so the zeros in
        // those rows are not expectations.
        if (c.status == Utf8Char::NeedMore) continue;
        EXPECT_EQ(u.length, c.length);
        EXPECT_EQ(u.code_point, c.code_point);
    }
}

TEST(Utf8, EncodingReadsBackForEveryPlane) {
    // The values sit on both sides of each change in encoded length: 7Fh and 80h, 7FFh and 800h,
    // FFFFh and 10000h, plus the two ends of the range.
    for (char32_t cp : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFF},
                        char32_t{0x10000}, char32_t{0x10FFFF}}) {
        const std::string bytes = Utf8(cp);
        const Utf8Char u = Decode_Utf8(bytes);
        EXPECT_EQ(u.status, Utf8Char::Ok) << std::hex << unsigned(cp);
        EXPECT_EQ(u.length, bytes.size());
        EXPECT_EQ(u.code_point, cp);
    }
}

TEST(Utf8, TextDecodesWholeOrNamesItsFirstBadByte) {
    // The literal is split because a hex escape takes every hex digit after it, and the 'b' would
    // be read as part of \x80.
    EXPECT_EQ(Decode_Utf8_Text("a\xE2\x94\x80"
                               "b"),
              std::u32string(U"a\u2500b"));
    // An index neither bad input can give, so a call that failed to store its result would show.
    std::size_t bad = 99;
    // In a whole text nothing more can follow, so a cut-off character is an error here, reported
    // at its first byte.
    EXPECT_FALSE(Decode_Utf8_Text("ab\xC3", &bad));  // cut short at the end
    EXPECT_EQ(bad, 2u);
    // E4h announces three bytes but C3h cannot continue it, so the fault is at index 0 although
    // C3h A4h is well formed.
    EXPECT_FALSE(Decode_Utf8_Text("\xE4\xC3\xA4", &bad));
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(Utf8(U"\u263A\u2302"), "\xE2\x98\xBA\xE2\x8C\x82");
}

}  // namespace
}  // namespace platform::text
