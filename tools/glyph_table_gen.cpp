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
#include "glyph_art.h"

namespace {

const generator::Tool Tool{"glyph_table_gen",
                           "<input.glyphs> <output.cpp> <header-include> <symbol> <first code> "
                           "<last code> [--base <other.glyphs>]"};

constexpr int CodeCount = generator::GlyphArt::CodeCount;

std::optional<int> parseCode(const std::string& text) {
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
std::string render(const std::vector<std::uint8_t>& bitmaps, int first, int last, const std::string& basePath,
                   const generator::Arguments& args) {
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
        for (int row = 0; row < generator::GlyphArt::Rows; ++row) {
            table.rows += ' ';
            generator::appendHex(table.rows, bitmaps[static_cast<std::size_t>((code - first) * 16 + row)]);
        }
        table.rows += "\n";
    }
    return generator::sourceText(table);
}

}  // namespace

int main(int argc, char** argv) {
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
    std::optional<generator::GlyphArt> input = generator::readGlyphFile(inputPath, error);
    std::optional<generator::GlyphArt> base;
    if (input && !basePath.empty()) {
        base = generator::readGlyphFile(basePath, error);
    }
    std::optional<std::vector<std::uint8_t>> bitmaps;
    if (input && (base || basePath.empty())) {
        bitmaps = generator::glyphTable(*input, base ? &*base : nullptr, *first, *last, error);
    }
    if (!bitmaps) {
        std::cerr << error << "\n";
        return 1;
    }

    return generator::writeOutput(common.outputPath, render(*bitmaps, *first, *last, basePath, common));
}
