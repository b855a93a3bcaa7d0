// The terminal's character set: every code page 437 glyph rendered for a
// terminal of each kind and replayed on a model terminal reading that
// kind's bytes; typed bytes of 8-bit codesets read back as the codes they
// name; the locale's codeset.
#include "platform/front_ends/terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/front_ends/terminal/frame_renderer.h"
#include "platform/front_ends/terminal/key_decoder.h"
#include "platform/front_ends/terminal/terminal_profile.h"
#include "platform/pc/text_codec.h"
#include "platform/run_time/text_file.h"
#include "test_support/terminal_model.h"

namespace platform::terminal {
namespace {

using testing::ModelCharset;
using testing::TerminalModel;

// xterm's alternate character set, as its terminfo entry gives it.
const AlternateCharset XtermAcs{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
// The Linux console's: shifted in and out with SO and SI, and a solid block.
const AlternateCharset ConsoleAcs{"++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f",
                                  "\x1b)0"};

// Every code, 00h..FFh, one a cell from the top left, white on blue.
TextFrame All_Codes() {
    TextFrame f;
    for (FrameCell& c : f.cells) {
        c.character = ' ';
        c.fg = {170, 170, 170};
        c.bg = {0, 0, 0};
    }
    for (int code = 0; code < 256; ++code) {
        FrameCell& c = f.At(code % 80, code / 80);
        c.character = std::uint8_t(code);
        c.fg = {255, 255, 255};
        c.bg = {0, 0, 170};
    }
    f.cursor = {true, 10, 10, 14, 15};
    return f;
}

TerminalProfile Profile_With(const TerminalCharset& charset) {
    TerminalProfile p;
    p.colours = ColourMode::TrueColour;
    p.charset = charset;
    return p;
}

// Renders every code for Charset and replays it on a model reading
// Model's bytes; the model is left for the caller to read.
TerminalModel Rendered(const TerminalCharset& charset, ModelCharset model_charset, std::string* bytes = nullptr) {
    FrameRenderer renderer(Profile_With(charset));
    TerminalModel model(ColourMode::TrueColour, 80, 25, model_charset);
    // What the front end writes once at the start for the alternate set.
    model.Apply(charset.Alternate_Enable());
    std::string out = renderer.Render(All_Codes(), {});
    model.Apply(out);
    if (bytes) *bytes = out;
    return model;
}

char32_t Shown(const TerminalModel& model, int code) { return model.At(code % 80, code / 80).glyph; }

// Every cell where it belongs: after all 256 codes the cursor stands where
// the frame puts it, and the cells after them are untouched blanks.
void Expect_Layout_Intact(const TerminalModel& model) {
    ASSERT_TRUE(model.Faults().empty()) << model.Faults().front();
    EXPECT_EQ(model.Cursor_X(), 10);
    EXPECT_EQ(model.Cursor_Y(), 10);
    for (int x = 256 % 80; x < 80; ++x) ASSERT_EQ(model.At(x, 3).glyph, U' ') << x;
    EXPECT_EQ(model.At(79, 24).glyph, U' ');
    EXPECT_FALSE(model.Line_Drawing_On()) << "a frame ends in the terminal's own set";
}

TEST(TerminalCharsetKinds, Utf8ShowsEveryGlyphAsItsUnicodeCharacter) {
    TerminalModel model = Rendered(TerminalCharset::Utf8(), ModelCharset::Utf8);
    Expect_Layout_Intact(model);
    for (int code = 1; code < 256; ++code)
        EXPECT_EQ(Shown(model, code), text::Cp437_To_Unicode(std::uint8_t(code))) << code;
}

// A code page 437 terminal gets the cells' own bytes; the codes of control
// characters never reach it as such.
TEST(TerminalCharsetKinds, Cp437SendsEveryCellByteAsItselfButTheControlOnes) {
    std::string bytes;
    TerminalModel model = Rendered(TerminalCharset::Cp437(), ModelCharset::Cp437, &bytes);
    Expect_Layout_Intact(model);
    for (int code = 0x20; code < 256; ++code) {
        if (code == 0x7F) continue;
        EXPECT_EQ(Shown(model, code), text::Cp437_To_Unicode(std::uint8_t(code))) << code;
        if (code >= 0x80) {
            EXPECT_NE(bytes.find(char(code)), std::string::npos) << code;
        }
    }
    const TerminalCharset cp437 = TerminalCharset::Cp437();
    for (int code = 0; code < 0x20; ++code) {
        const auto& g = cp437.Glyph_Of(std::uint8_t(code));
        ASSERT_EQ(g.size, 1);
        auto b = static_cast<unsigned char>(g.bytes[0]);
        EXPECT_TRUE(b >= 0x20 && b != 0x7F) << code;
    }
    EXPECT_EQ(Shown(model, 0x07), U'\u2219') << "the bullet by the small bullet";
    EXPECT_EQ(Shown(model, 0x1B), U'<') << "the arrow at the Esc code is no Esc";
    EXPECT_EQ(Shown(model, 0x7F), U'^');
}

// Latin-1: its own letters as its bytes, lines and shades through the
// alternate character set, the rest one ASCII column each.
TEST(TerminalCharsetKinds, Latin1LettersAsLatin1BytesAndLinesThroughTheAlternateSet) {
    std::string bytes;
    TerminalCharset latin1 = TerminalCharset::For_Codeset("ISO-8859-1", XtermAcs);
    TerminalModel model = Rendered(latin1, ModelCharset::Latin1, &bytes);
    Expect_Layout_Intact(model);
    // e acute, n tilde and the pound sign as Latin-1 bytes.
    for (auto [code, latin] : {std::pair{0x82, 0xE9}, {0xA4, 0xF1}, {0x9C, 0xA3}, {0xE1, 0xDF}, {0xF8, 0xB0}}) {
        EXPECT_EQ(Shown(model, code), char32_t(latin)) << code;
        EXPECT_FALSE(model.At(code % 80, code / 80).line_drawing) << code;
        EXPECT_NE(bytes.find(char(latin)), std::string::npos) << code;
    }
    EXPECT_EQ(bytes.find("\xc3"), std::string::npos) << "no UTF-8 lead byte";
    // Lines, corners and shades from the line-drawing set, doubles as singles.
    struct Line {
        int code;
        char32_t shown;
    } lines[] = {{0xC4, U'\u2500'}, {0xCD, U'\u2500'}, {0xB3, U'\u2502'}, {0xBA, U'\u2502'}, {0xC9, U'\u250C'},
                 {0xBB, U'\u2510'}, {0xC8, U'\u2514'}, {0xBC, U'\u2518'}, {0xCE, U'\u253C'}, {0xB0, U'\u2592'},
                 {0xB1, U'\u2592'}, {0xB2, U'\u2592'}, {0xDB, U'\u2592'}, {0xF3, U'\u2264'}};
    for (const Line& l : lines) {
        EXPECT_EQ(Shown(model, l.code), l.shown) << l.code;
        EXPECT_TRUE(model.At(l.code % 80, l.code / 80).line_drawing) << l.code;
    }
    // The rest: one column each.
    EXPECT_EQ(Shown(model, 0xDC), U'_');
    EXPECT_EQ(Shown(model, 0xE0), U'a');
    EXPECT_EQ(Shown(model, 0x01), U'o');
}

// Without an alternate character set (or with none in terminfo), lines are
// drawn in ASCII.
TEST(TerminalCharsetKinds, AsciiWithAndWithoutTheAlternateSet) {
    struct Case {
        const char* name;
        AlternateCharset acs;
        char32_t corner, line, shade, block, pound;
    } cases[] = {
        {"no alternate set", {}, U'+', U'=', U'#', U'#', U'L'},
        {"xterm's", XtermAcs, U'\u250C', U'\u2500', U'\u2592', U'\u2592', U'\u00A3'},
        {"the console's, with a block", ConsoleAcs, U'\u250C', U'\u2500', U'\u2592', U'\u2588', U'\u00A3'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        TerminalCharset ascii = TerminalCharset::For_Codeset("ANSI_X3.4-1968", c.acs);
        TerminalModel model = Rendered(ascii, ModelCharset::Ascii, &bytes);
        Expect_Layout_Intact(model);
        for (char b : bytes) ASSERT_LT(static_cast<unsigned char>(b), 0x80);
        EXPECT_EQ(Shown(model, 0xC9), c.corner);
        EXPECT_EQ(Shown(model, 0xCD), c.line);
        EXPECT_EQ(Shown(model, 0xB2), c.shade);
        EXPECT_EQ(Shown(model, 0xDB), c.block);
        EXPECT_EQ(Shown(model, 0x82), U'e');
        EXPECT_EQ(Shown(model, 0x9C), c.pound);
    }
}

// A codeset whose upper half holds line drawing of its own (KOI8-R) uses
// it; C1 bytes are never sent.
TEST(TerminalCharsetKinds, Koi8rDrawsLinesWithItsOwnBytes) {
    TerminalCharset koi8 = TerminalCharset::For_Codeset("KOI8-R", XtermAcs);
    const auto& box = koi8.Glyph_Of(0xCD);  // double horizontal, A0h in KOI8-R
    EXPECT_EQ(box.size, 1);
    EXPECT_EQ(static_cast<unsigned char>(box.bytes[0]), 0xA0);
    EXPECT_FALSE(box.alternate);
    for (int code = 0; code < 256; ++code) {
        const auto& g = koi8.Glyph_Of(std::uint8_t(code));
        ASSERT_EQ(g.size, 1) << code;
        auto b = static_cast<unsigned char>(g.bytes[0]);
        EXPECT_FALSE(b < 0x20 || (b >= 0x7F && b < 0xA0)) << "control byte for " << code;
    }
}

// No glyph is ever more than one cell: replayed over a full screen of
// random codes in each charset, the model holds every cell in place.
TEST(TerminalCharsetKinds, EveryGlyphIsOneCellInEveryKind) {
    struct Case {
        TerminalCharset charset;
        ModelCharset model;
    } cases[] = {{TerminalCharset::Utf8(), ModelCharset::Utf8},
                 {TerminalCharset::Cp437(), ModelCharset::Cp437},
                 {TerminalCharset::For_Codeset("ISO-8859-1", XtermAcs), ModelCharset::Latin1},
                 {TerminalCharset::For_Codeset("ISO-8859-15", ConsoleAcs), ModelCharset::Latin1},
                 {TerminalCharset::For_Codeset("ANSI_X3.4-1968"), ModelCharset::Ascii}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset.Codeset());
        TextFrame f = All_Codes();
        unsigned seed = 7;
        for (FrameCell& cell : f.cells) {
            seed = seed * 1103515245u + 12345u;
            cell.character = std::uint8_t(seed >> 16);
        }
        // A marker in the last column of every row shows each row stayed whole.
        for (int y = 0; y < 25; ++y) f.At(79, y).character = std::uint8_t('A' + y);
        f.cursor.visible = false;
        FrameRenderer renderer(Profile_With(c.charset));
        TerminalModel model(ColourMode::TrueColour, 80, 25, c.model);
        model.Apply(renderer.Render(f, {}));
        ASSERT_TRUE(model.Faults().empty()) << model.Faults().front();
        for (int y = 0; y < 25; ++y) EXPECT_EQ(model.At(79, y).glyph, char32_t('A' + y)) << y;
    }
}

TEST(TerminalCharsetKinds, TheKindTheCodesetsNameSays) {
    EXPECT_EQ(Kind_Of_Codeset("UTF-8"), CharsetKind::Utf8);
    EXPECT_EQ(Kind_Of_Codeset("utf8"), CharsetKind::Utf8);
    EXPECT_EQ(Kind_Of_Codeset("IBM437"), CharsetKind::Cp437);
    EXPECT_EQ(Kind_Of_Codeset("cp437"), CharsetKind::Cp437);
    EXPECT_EQ(Kind_Of_Codeset("ISO-8859-1"), CharsetKind::Other);
    EXPECT_EQ(Kind_Of_Codeset("ANSI_X3.4-1968"), CharsetKind::Other);
}

std::optional<std::string> Only_Latin1_Installed(const std::string& name) {
    if (name == "fr_FR") return "ISO-8859-1";
    if (name == "C.UTF-8") return "UTF-8";
    return std::nullopt;
}

TEST(TerminalCharsetLocale, TheLocalesCodesetOrNothingForC) {
    EXPECT_EQ(Locale_Codeset("fr_FR", Only_Latin1_Installed), "ISO-8859-1");
    EXPECT_EQ(Locale_Codeset("C.UTF-8", Only_Latin1_Installed), "UTF-8");
    EXPECT_EQ(Locale_Codeset("de_DE.ISO-8859-15@euro", Only_Latin1_Installed), "ISO-8859-15") << "read from the name";
    EXPECT_EQ(Locale_Codeset("en_US.IBM437", Only_Latin1_Installed), "IBM437");
    EXPECT_EQ(Locale_Codeset("C", Only_Latin1_Installed), std::nullopt);
    EXPECT_EQ(Locale_Codeset("POSIX", Only_Latin1_Installed), std::nullopt);
    EXPECT_EQ(Locale_Codeset("", Only_Latin1_Installed), std::nullopt);
    EXPECT_EQ(Locale_Codeset("xx_YY", Only_Latin1_Installed), std::nullopt) << "not installed, no codeset named";
    // The host's own C.UTF-8 (Debian's libc has it).
    EXPECT_EQ(Installed_Locale_Codeset("C.UTF-8"), "UTF-8");
    EXPECT_EQ(Installed_Locale_Codeset("no_SUCH.locale"), std::nullopt);
}

// A host whose file names are spelt as a terminal in a locale spells them.
class SpellingHost : public HeadlessFrontEnd {
public:
    explicit SpellingHost(FileNameSpelling spelling) : spelling_(spelling) {}
    std::optional<std::string_view> File_Name_Spelling(std::uint8_t code) const override {
        if (spelling_.Utf8()) return std::nullopt;
        return spelling_.Of(code);
    }

private:
    FileNameSpelling spelling_;
};

// The spelling the terminal's profile takes from a locale of that codeset
// (read from the locale's name, as for one not installed).
FileNameSpelling Spelling_For_Locale(const std::string& locale) {
    std::string error;
    auto profile = Detect_Profile(
        [&](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "TERM") return "xterm";
            if (std::string_view(name) == "LC_ALL") return locale;
            return std::nullopt;
        },
        error, nullptr, nullptr);
    EXPECT_TRUE(profile) << error;
    return profile ? profile->file_names : FileNameSpelling();
}

TEST(TerminalFileNames, SavedFilesAreNamedInTheLocalesCodeset) {
    struct Case {
        const char* locale;
        const char* dos_name;  // code page 437
        const char* host_name;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "J\x82\x9C\xA4-cod.zor", "J\xC3\xA9\xC2\xA3\xC3\xB1-cod.zor"},
        {"en_US.UTF-8", "\xC4\xB0\x7F\x01", "\xE2\x94\x80\xE2\x96\x91\xE2\x8C\x82\xE2\x98\xBA"},
        {"fr_FR.ISO-8859-1", "J\x82\x9C\xA4-cod.zor", "J\xE9\xA3\xF1-cod.zor"},
        {"de_DE.ISO-8859-1",
         "Stra\xE1"
         "e \xF8\xFF",
         "Stra\xDF"
         "e \xB0\xA0"},
        {"de_DE.ISO-8859-1", "\xC4\xB0\x7F\x01\x03x", "x"},  // lines, shades and pictures: none
        {"ru_RU.KOI8-R", "J\x82\x9C\xA4-cod.zor", "J-cod.zor"},
        {"ru_RU.KOI8-R", "\xC4\xB0\xF8\xFFx", "\x80\x90\x9C\x9Ax"},  // KOI8-R's line, shade, degree, nbsp
        {"ru_RU.KOI8-R", "\x01\x7F", ""},
        {"en_US.ANSI_X3.4-1968", "J\x82\x9C\xA4-cod.zor", "J-cod.zor"},
        {"en_US.US-ASCII",
         "\xC4\x01\x7F"
         "ab",
         "ab"},
        {"en_US.IBM437", "J\x82\x9C\xA4\x01\x7F-cod.zor", "J\x82\x9C\xA4-cod.zor"},
        {"ja_JP.ISO-2022-JP", "J\x82\xE0-cod.zor", "J-cod.zor"},  // its shifts are controls
        {"no_SUCH.CODESET", "J\x82-cod.zor", "J-cod.zor"},
    };
    for (const Case& c : cases) {
        SpellingHost host(Spelling_For_Locale(c.locale));
        std::string name;
        host.Run([&] { name = platform::Host_File_Name(ByteString(c.dos_name)); });
        EXPECT_EQ(name, c.host_name) << c.locale << " " << c.dos_name;
    }
    // Outside a running program (and for the other front ends): UTF-8.
    EXPECT_EQ(platform::Host_File_Name(ByteString("J\x82")), "J\xC3\xA9");
    EXPECT_TRUE(Spelling_For_Locale("C").Utf8()) << "the C locale's terminal is asked first";
}

std::vector<InputEvent> Typed(const TerminalCharset& charset, std::string_view bytes) {
    KeyDecoder decoder;
    decoder.Read_Eight_Bit(charset.Typed_Table());
    decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 0);
    return decoder.Take(0);  // at once: no byte waits for another
}

InputEvent Char(std::uint8_t code) { return InputEvent::Key(0, code); }

TEST(TerminalCharsetTyping, TypedBytesBecomeTheCodesTheyName) {
    TerminalCharset latin1 = TerminalCharset::For_Codeset("ISO-8859-1");
    EXPECT_EQ(Typed(latin1, "\xe9"), std::vector{Char(0x82)}) << "e acute";
    EXPECT_EQ(Typed(latin1, "\xf1\xa3\xe4"), (std::vector{Char(0xA4), Char(0x9C), Char(0x84)}));
    EXPECT_EQ(Typed(latin1,
                    "\xe9"
                    "b"),
              (std::vector{Char(0x82), InputEvent::Key(0x30, 'b')}));
    EXPECT_EQ(Typed(latin1, "\xfd"), std::vector{InputEvent::Bell(0xFD)}) << "y acute: none in code page 437";
    EXPECT_EQ(Typed(latin1, "\x1b\xe9"), std::vector{Char(0x82)}) << "Alt with a letter that has no key";
    TerminalCharset koi8 = TerminalCharset::For_Codeset("KOI8-R");
    EXPECT_EQ(Typed(koi8, "\x80"), std::vector{Char(0xC4)}) << "KOI8-R's horizontal line";
    EXPECT_EQ(Typed(koi8, "\xc1"), std::vector{InputEvent::Bell(0x0430)}) << "Cyrillic a";
    TerminalCharset cp437 = TerminalCharset::Cp437();
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(Typed(cp437, std::string(1, char(b))), std::vector{Char(std::uint8_t(b))}) << b;
    // ASCII: nothing above 7Fh.
    TerminalCharset ascii = TerminalCharset::For_Codeset("ANSI_X3.4-1968");
    EXPECT_EQ(Typed(ascii, "\xe9").at(0).kind, EventKind::Bell);
}

}  // namespace
}  // namespace platform::terminal
