// glyph_table_gen: turns a glyph art file into a C++ source file that
// defines a table of 8x16 glyph bitmaps.
//
//   glyph_table_gen <input.glyphs> <output.cpp> <header-include> <symbol>
//                   <first code> <last code> [--base <other.glyphs>]
//
// The output defines
//   const std::array<std::uint8_t, N * 16> <symbol>
// with N = last - first + 1: the glyphs of codes first..last in code order,
// 16 row bytes each, row 0 (the top) first, bit 7 the leftmost pixel.
// <symbol> may be namespace-qualified (ns::Name); <header-include> is the
// header that declares it, written as #include "<header-include>" (or as
// given, if it is already in <> or "").
//
// Glyph art format:
//   ; comment              (a line starting with ';', anywhere)
//   code 65 'A'            (header: decimal code 0..255, optionally the
//   ........                printable ASCII character in quotes, which
//   ...#....                must match the code)
//   ...                    (exactly 16 rows of exactly 8 characters,
//                           '#' set pixel, '.' clear pixel)
// Blank lines between glyphs are ignored. Each code appears at most once,
// in any order. Codes outside first..last are read and checked but not
// written. With --base, codes in first..last that the input lacks are
// taken from the base file.
//
// Errors are reported as "file:line: error: message" on stderr, with exit
// code 1 (2 for a bad command line); no output is written then.

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "generator_support.h"

namespace {

const generator::Tool Tool{"glyph_table_gen",
                           "<input.glyphs> <output.cpp> <header-include> <symbol> <first code> "
                           "<last code> [--base <other.glyphs>]"};

constexpr int CodeCount = 256;
constexpr int Rows = 16;
constexpr int Columns = 8;

using Bitmap = std::array<std::uint8_t, Rows>;

struct Glyph {
    bool defined = false;
    int line = 0;  // line of the "code" header
    Bitmap rows{};
};

struct GlyphFile {
    std::string path;
    int lineCount = 0;
    std::array<Glyph, CodeCount> glyphs{};
};

struct ParseError {
    std::string message;
};

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Parses "code N" or "code N 'c'". Returns the code or an error text.
std::optional<int> parseHeader(std::string_view line, std::string& error)
{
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
    if (rest.size() != 3 || rest[0] != '\'' || rest[2] != '\'') {
        error = "unexpected text after the code (only a quoted character may follow)";
        return std::nullopt;
    }
    if (static_cast<unsigned char>(rest[1]) != code) {
        error = "quoted character '" + std::string(1, rest[1]) + "' does not match code " +
                std::to_string(code);
        return std::nullopt;
    }
    return code;
}

std::optional<GlyphFile> readGlyphFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = generator::errorIn(path) + "cannot open file";
        return std::nullopt;
    }
    GlyphFile file;
    file.path = path;

    int current = -1;  // code of the glyph being read, -1 between glyphs
    int rowsRead = 0;
    std::string line;
    int lineNo = 0;
    auto fail = [&](int at, const std::string& message) {
        error = generator::errorAt(path, at) + message;
        return std::nullopt;
    };

    while (generator::readLine(in, line, lineNo)) {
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
            Glyph& glyph = file.glyphs[static_cast<std::size_t>(*code)];
            if (glyph.defined) {
                return fail(lineNo, "duplicate code " + std::to_string(*code) +
                                        " (first defined at line " + std::to_string(glyph.line) +
                                        ")");
            }
            glyph.defined = true;
            glyph.line = lineNo;
            current = *code;
            rowsRead = 0;
            continue;
        }
        if (startsWith(line, "code")) {
            return fail(lineNo, "code " + std::to_string(current) + " has " +
                                    std::to_string(rowsRead) + " rows, 16 expected");
        }
        if (line.size() != Columns) {
            return fail(lineNo, "row is " + std::to_string(line.size()) +
                                    " characters wide, 8 expected");
        }
        std::uint8_t byte = 0;
        for (int column = 0; column < Columns; ++column) {
            char pixel = line[static_cast<std::size_t>(column)];
            if (pixel == '#') {
                byte = static_cast<std::uint8_t>(byte | (0x80u >> column));
            } else if (pixel != '.') {
                std::ostringstream shown;
                if (pixel >= 0x20 && pixel < 0x7F) {
                    shown << '\'' << pixel << '\'';
                } else {
                    shown << "byte " << static_cast<int>(static_cast<unsigned char>(pixel));
                }
                return fail(lineNo, "unexpected " + shown.str() + " in column " +
                                        std::to_string(column + 1) +
                                        " (rows use only '#' and '.')");
            }
        }
        file.glyphs[static_cast<std::size_t>(current)].rows[static_cast<std::size_t>(rowsRead)] =
            byte;
        if (++rowsRead == Rows) {
            current = -1;
        }
    }
    if (in.bad()) {
        error = generator::errorIn(path) + "read failed";
        return std::nullopt;
    }
    if (current >= 0) {
        return fail(lineNo, "file ends inside code " + std::to_string(current) + " after " +
                                std::to_string(rowsRead) + " rows, 16 expected");
    }
    file.lineCount = lineNo;
    return file;
}

std::optional<int> parseCode(const std::string& text)
{
    if (text.empty() || text.size() > 3) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value >= CodeCount) {
        return std::nullopt;
    }
    return value;
}

// The source defining the table of codes First..Last, one bitmap each.
std::string render(const std::vector<const Bitmap*>& bitmaps, int first, int last,
                   const std::string& basePath, const generator::Arguments& args)
{
    generator::ByteTable table;
    table.origin = "glyph_table_gen from " + generator::baseName(args.inputPath);
    if (!basePath.empty()) {
        table.origin += " on top of " + generator::baseName(basePath);
    }
    table.origin += ", codes " + std::to_string(first) + ".." + std::to_string(last);
    table.header = args.header;
    table.ns = args.ns;
    table.name = args.name;
    table.size = std::to_string(last - first + 1) + " * 16";
    for (int code = first; code <= last; ++code) {
        table.rows += "    // " + std::to_string(code);
        if (code > 32 && code < 127) {
            table.rows += " '" + std::string(1, static_cast<char>(code)) + "'";
        }
        table.rows += "\n   ";
        for (std::uint8_t byte : *bitmaps[static_cast<std::size_t>(code - first)]) {
            table.rows += ' ';
            generator::appendHex(table.rows, byte);
        }
        table.rows += "\n";
    }
    return generator::sourceText(table);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string basePath;
    if (args.size() == 8 && args[6] == "--base") {
        basePath = args[7];
        args.resize(6);
    }
    generator::Arguments common;
    if (std::optional<int> bad = generator::readArguments(Tool, args, 6, common)) {
        return *bad;
    }
    const std::string& inputPath = common.inputPath;
    std::optional<int> first = parseCode(args[4]);
    std::optional<int> last = parseCode(args[5]);
    if (!first || !last || *first > *last) {
        std::cerr << "glyph_table_gen: error: first and last code must be 0..255, "
                     "first <= last\n";
        return generator::usage(Tool);
    }

    std::string error;
    std::optional<GlyphFile> input = readGlyphFile(inputPath, error);
    if (!input) {
        std::cerr << error << "\n";
        return 1;
    }
    std::optional<GlyphFile> base;
    if (!basePath.empty()) {
        base = readGlyphFile(basePath, error);
        if (!base) {
            std::cerr << error << "\n";
            return 1;
        }
    }

    std::vector<const Bitmap*> bitmaps;
    for (int code = *first; code <= *last; ++code) {
        const Glyph& own = input->glyphs[static_cast<std::size_t>(code)];
        if (own.defined) {
            bitmaps.push_back(&own.rows);
            continue;
        }
        if (base) {
            const Glyph& fallback = base->glyphs[static_cast<std::size_t>(code)];
            if (fallback.defined) {
                bitmaps.push_back(&fallback.rows);
                continue;
            }
            std::cerr << generator::errorAt(basePath, base->lineCount) << "code " << code
                      << " is in neither " << inputPath << " nor this base file\n";
            return 1;
        }
        std::cerr << generator::errorAt(inputPath, input->lineCount) << "code " << code
                  << " is missing (needed for codes " << *first << ".." << *last
                  << ", no --base given)\n";
        return 1;
    }

    return generator::writeOutput(common.outputPath,
                                  render(bitmaps, *first, *last, basePath, common));
}
