// Fuzz target: the screen file reader (what screen_image_gen builds the
// program's screens from) on any text.
//
// What must hold:
// - nothing crashes or hangs, nothing is reported by the sanitizers;
// - a fault is reported as "<file>:<line>: error: <message>", naming one
//   of the input's lines, in printable text;
// - a comment line put before the input changes nothing but moves the
//   reported line by one; CR LF line ends read like LF;
// - no table comes from a file that does not say exactly that table: a
//   screen read is written back as a screen file and must read back the
//   same, and so must any screen made of the input's bytes.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "platform/pc/text_codec.h"
#include "test_support/reader_checks.h"
#include "tools/screen_file.h"

namespace {

using generator::ScreenCells;
using reader_fuzz::Fail;

// The checking code gets no coverage hooks: only the reader's paths are
// worth the fuzzer's attention, and writing a whole screen back for every
// input cost nearly as much as reading it.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

const std::string kPath = "fuzz.screen";

// One stream for every read, given each text in turn: a stream made anew
// for each read (five an input) cost as much as a short read.
std::optional<ScreenCells> Read(const std::string& text, std::string& error) {
    static std::istringstream in;
    in.clear();
    in.str(text);
    return generator::readScreenImage(in, kPath, error);
}

// Each code's glyph in UTF-8 and its alias in the private use area, and
// whether the glyph reads back as the code: worked out once.
struct Spelling {
    char bytes[4];
    std::size_t size;
};
struct Spellings {
    std::array<Spelling, 256> glyph, alias;
    std::array<bool, 256> reads_back;
};

NO_COVERAGE Spelling Spelling_Of(char32_t c) {
    std::string utf8;
    platform::text::Append_Utf8(utf8, c);
    Spelling s{};
    utf8.copy(s.bytes, sizeof s.bytes);
    s.size = utf8.size();
    return s;
}

NO_COVERAGE const Spellings& The_Spellings() {
    static const Spellings spellings = [] {
        Spellings s;
        for (int code = 0; code < 256; ++code) {
            const char32_t glyph = platform::text::Cp437_To_Unicode(std::uint8_t(code));
            s.glyph[std::size_t(code)] = Spelling_Of(glyph);
            s.alias[std::size_t(code)] = Spelling_Of(0xE000 + char32_t(code));
            s.reads_back[std::size_t(code)] = platform::text::Unicode_To_Cp437(glyph) == code;
        }
        return s;
    }();
    return spellings;
}

// Image as a screen file, into Out: a colour letter per attribute, each
// code as its glyph, or as an alias in the private use area where the glyph
// does not read back as that code. False when the image has more
// attributes than there are colour letters.
NO_COVERAGE bool Write_Screen(const ScreenCells& image, std::string& out) {
    const Spellings& spellings = The_Spellings();
    std::array<char, 256> letters{};  // 0: no letter yet
    char next = '!';
    // The parts keep their room from input to input.
    static std::string legend, glyphs, characters, colours;
    legend = "[legend]\n";
    glyphs = "[glyphs]\n";
    bool aliases[256] = {};
    for (std::size_t i = 0; i < image.size(); i += 2) {
        const std::uint8_t attribute = image[i + 1];
        if (!letters[attribute]) {
            if (next > '~') return false;
            letters[attribute] = next;
            char hex[16];
            std::snprintf(hex, sizeof hex, " = %02X ; a note\n", attribute);
            legend += std::string(1, next) + hex;
            next = char(next + 1 == ';' ? next + 2 : next + 1);
        }
        const std::uint8_t code = image[i];
        if (!spellings.reads_back[code] && !aliases[code]) {
            aliases[code] = true;
            glyphs.append(spellings.alias[code].bytes, spellings.alias[code].size);
            char hex[8];
            std::snprintf(hex, sizeof hex, " = %02x\n", code);
            glyphs += hex;
        }
    }
    characters = "[characters]\n";
    colours = "[colours]\n";
    for (int y = 0; y < 25; ++y) {
        // A row's characters gathered here, each cell's bytes from the table.
        char row[80 * 4];
        char* end = row;
        char row_colours[80];
        for (int x = 0; x < 80; ++x) {
            const std::size_t at = std::size_t((y * 80 + x) * 2);
            const std::uint8_t code = image[at];
            const Spelling& glyph = aliases[code] ? spellings.alias[code] : spellings.glyph[code];
            std::memcpy(end, glyph.bytes, glyph.size);
            end += glyph.size;
            row_colours[x] = letters[image[at + 1]];
        }
        characters += '|';
        characters.append(row, std::size_t(end - row));
        characters += "|\n";
        colours += '|';
        colours.append(row_colours, sizeof row_colours);
        colours += "|  ; row ";
        colours += std::to_string(y + 1);
        colours += '\n';
    }
    // The sections in an order of their own, with a comment between.
    out = "; written back\n";
    out += colours;
    out += glyphs;
    out += "\n; and\n";
    out += characters;
    out += legend;
    return true;
}

NO_COVERAGE void Check_Round_Trip(const ScreenCells& image, const char* what) {
    static std::string text;
    if (!Write_Screen(image, text)) return;
    std::string error;
    const std::optional<ScreenCells> again = Read(text, error);
    if (!again) Fail(std::string(what) + " written back does not read", error + "\n" + text);
    if (*again != image) Fail(std::string(what) + " written back reads as another screen", text);
}

// Text with every LF made CR LF, into Out.
NO_COVERAGE void With_Crlf(const std::string& text, std::string& out) {
    out.clear();
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
}

// A screen made of Data's bytes over and over.
NO_COVERAGE void Repeat(const std::uint8_t* data, std::size_t size, ScreenCells& made) {
    for (std::size_t i = 0, k = 0; i < made.size(); ++i, k = k + 1 == size ? 0 : k + 1) made[i] = data[k];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<ScreenCells> image = Read(text, error);

    // The texts made from the input keep their room from input to input.
    static std::string shifted_text, crlf_text;
    shifted_text = "; a comment first\n";
    shifted_text += text;
    std::string shifted_error;
    const std::optional<ScreenCells> shifted = Read(shifted_text, shifted_error);
    if (image.has_value() != shifted.has_value() || (image && *image != *shifted)) {
        Fail("a comment line before the input changes what it reads as", error + "\n" + shifted_error);
    }
    std::string crlf_error;
    With_Crlf(text, crlf_text);
    const std::optional<ScreenCells> crlf = Read(crlf_text, crlf_error);
    if (text.find('\r') == std::string::npos &&
        (image.has_value() != crlf.has_value() || (image && *image != *crlf) || error != crlf_error)) {
        Fail("CR LF line ends read otherwise than LF", error + "\n" + crlf_error);
    }

    if (!image) {
        std::string message, shifted_message;
        const int line = reader_fuzz::Check_Report(error, kPath, text, message);
        const int shifted_line = reader_fuzz::Check_Report(shifted_error, kPath, shifted_text, shifted_message);
        if (shifted_line != line + 1) Fail("the reported line does not follow the input", error + "\n" + shifted_error);
        (void)shifted_message;
    } else {
        Check_Round_Trip(*image, "a screen read");
    }

    // Any screen, made of the input's bytes, reads back from its file.
    if (size > 0) {
        ScreenCells made;
        Repeat(data, size, made);
        Check_Round_Trip(made, "a screen of the input's bytes");
    }
    return 0;
}
