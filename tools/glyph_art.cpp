/*
 * Turns glyph art text into 16-byte bitmaps and joins a range of them into one flat byte table.
 * readGlyphFile opens a path and hands the stream to readGlyphArt, which goes line by line,
 * alternating between waiting for a header and collecting the rows of the code that parseHeader
 * returned. The first fault ends the read with an error text and no result, so a GlyphArt that
 * comes back holds only whole glyphs. glyphTable then works from one or two such results and uses
 * the path and line count stored in them to word its own errors.
 */
#include "glyph_art.h"

#include <fstream>
#include <istream>
#include <sstream>
#include <string_view>

#include "generator_support.h"

namespace generator {

namespace {

constexpr int CodeCount = GlyphArt::CodeCount;
constexpr int Rows = GlyphArt::Rows;
constexpr int Columns = GlyphArt::Columns;

// substr clamps to the text's length, so a line shorter than the prefix compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Parses "code N" or "code N 'c'". Returns the code or an error text.
std::optional<int> parseHeader(std::string_view line, std::string& error) {
    // The caller must have checked that the line starts with "code"; substr would throw on a line
    // shorter than four characters.
    std::string_view rest = line.substr(4);  // after "code"
    if (rest.empty() || rest.front() != ' ') {
        error = "expected \"code N\"";
        return std::nullopt;
    }
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    int code = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        code = code * 10 + (rest[digits] - '0');
        // Stops before a long run of digits can overflow int. The value is already past 255 by
        // then, so the range check below rejects it: "code 123456" stops at 12345.
        if (code > 9999) {
            break;
        }
        ++digits;
    }
    if (digits == 0) {
        error = "expected a decimal code after \"code\"";
        return std::nullopt;
    }
    if (code >= CodeCount) {
        error = "code out of range 0..255";
        return std::nullopt;
    }
    rest.remove_prefix(digits);
    if (rest.empty()) {
        return code;
    }
    if (rest.front() != ' ') {
        error = "expected a decimal code after \"code\"";
        return std::nullopt;
    }
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    // Exactly three characters must remain, so trailing spaces are a fault, while "code 32 ' '"
    // passes.
    if (rest.size() != 3 || rest[0] != '\'' || rest[2] != '\'') {
        error = "unexpected text after the code (only a quoted character may follow)";
        return std::nullopt;
    }
    // Compared as unsigned, since a plain char may be negative for bytes from 128 up.
    if (static_cast<unsigned char>(rest[1]) != code) {
        const auto quoted = static_cast<unsigned char>(rest[1]);
        error = (quoted >= 0x20 && quoted < 0x7F ? "quoted character '" + std::string(1, rest[1]) + "'"
                                                 : "quoted byte " + std::to_string(quoted)) +
                " does not match code " + std::to_string(code);
        return std::nullopt;
    }
    return code;
}

}  // namespace

std::optional<GlyphArt> readGlyphArt(std::istream& in, const std::string& path, std::string& error) {
    GlyphArt file;
    file.path = path;

    int current = -1;  // code of the glyph being read, -1 between glyphs
    int rowsRead = 0;
    std::string line;
    int lineNo = 0;
    auto fail = [&](int at, const std::string& message) {
        error = errorAt(path, at) + message;
        return std::nullopt;
    };

    while (readLine(in, line, lineNo)) {
        // Tested before the state is looked at, so a comment may also stand between the rows of a
        // glyph.
        if (startsWith(line, ";")) {
            continue;
        }
        if (current < 0) {
            if (line.empty()) {
                continue;
            }
            if (!startsWith(line, "code")) {
                return fail(lineNo, "expected a \"code N\" line");
            }
            std::string headerError;
            std::optional<int> code = parseHeader(line, headerError);
            if (!code) {
                return fail(lineNo, headerError);
            }
            GlyphArt::Glyph& glyph = file.glyphs[static_cast<std::size_t>(*code)];
            if (glyph.defined) {
                return fail(lineNo, "duplicate code " + std::to_string(*code) + " (first defined at line " +
                                        std::to_string(glyph.line) + ")");
            }
            glyph.defined = true;
            glyph.line = lineNo;
            current = *code;
            rowsRead = 0;
            continue;
        }
        // Tested before the width, so a glyph cut short by the next header is reported by its row
        // count and not as a row of the wrong width.
        if (startsWith(line, "code")) {
            return fail(lineNo,
                        "code " + std::to_string(current) + " has " + std::to_string(rowsRead) + " rows, 16 expected");
        }
        // An empty line inside a glyph ends up here too, as a row 0 characters wide.
        if (line.size() != Columns) {
            return fail(lineNo, "row is " + std::to_string(line.size()) + " characters wide, 8 expected");
        }
        std::uint8_t byte = 0;
        for (int column = 0; column < Columns; ++column) {
            char pixel = line[static_cast<std::size_t>(column)];
            if (pixel == '#') {
                // Column 0 sets bit 7, the leftmost pixel: "...#...." gives 0x80 >> 3 = 0x10.
                byte = static_cast<std::uint8_t>(byte | (0x80u >> column));
            } else if (pixel != '.') {
                std::ostringstream shown;
                if (pixel >= 0x20 && pixel < 0x7F) {
                    shown << '\'' << pixel << '\'';
                } else {
                    // Going through unsigned char shows a high byte as 128..255 and not as a
                    // negative number.
                    shown << "byte " << static_cast<int>(static_cast<unsigned char>(pixel));
                }
                return fail(lineNo, "unexpected " + shown.str() + " in column " + std::to_string(column + 1) +
                                        " (rows use only '#' and '.')");
            }
        }
        file.glyphs[static_cast<std::size_t>(current)].rows[static_cast<std::size_t>(rowsRead)] = byte;
        // Returning to the header state after the last row also keeps rowsRead a valid index into
        // rows.
        if (++rowsRead == Rows) {
            current = -1;
        }
    }
    // The loop ends on a read error as well as at the end of input. Checking this first keeps a
    // failed read from being reported as a file that ends inside a glyph.
    if (in.bad()) {
        error = errorIn(path) + "read failed";
        return std::nullopt;
    }
    if (current >= 0) {
        return fail(lineNo, "file ends inside code " + std::to_string(current) + " after " + std::to_string(rowsRead) +
                                " rows, 16 expected");
    }
    // Kept for glyphTable, which reports a missing code at this line, as no line of its own
    // exists.
    file.lineCount = lineNo;
    return file;
}

std::optional<GlyphArt> readGlyphFile(const std::string& path, std::string& error) {
    // Binary mode hands line ends to readLine untranslated on every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errorIn(path) + "cannot open file";
        return std::nullopt;
    }
    return readGlyphArt(in, path, error);
}

// Both ends are included and must lie in 0..255, as they index glyphs unchecked; first above last
// gives an empty table. A glyph in art wins over the same code in base, and base may be null. Row
// r of a code lands at (code - first) * 16 + r, so for 65..66 the table has 32 bytes and code 66
// starts at byte 16.
std::optional<std::vector<std::uint8_t>> glyphTable(const GlyphArt& art, const GlyphArt* base, int first, int last,
                                                    std::string& error) {
    std::vector<std::uint8_t> table;
    for (int code = first; code <= last; ++code) {
        const GlyphArt::Glyph* glyph = &art.glyphs[static_cast<std::size_t>(code)];
        if (!glyph->defined && base != nullptr) {
            glyph = &base->glyphs[static_cast<std::size_t>(code)];
            if (!glyph->defined) {
                error = errorAt(base->path, base->lineCount) + "code " + std::to_string(code) + " is in neither " +
                        art.path + " nor this base file";
                return std::nullopt;
            }
        } else if (!glyph->defined) {
            error = errorAt(art.path, art.lineCount) + "code " + std::to_string(code) +
                    " is missing (needed for codes " + std::to_string(first) + ".." + std::to_string(last) +
                    ", no --base given)";
            return std::nullopt;
        }
        table.insert(table.end(), glyph->rows.begin(), glyph->rows.end());
    }
    return table;
}

}  // namespace generator
