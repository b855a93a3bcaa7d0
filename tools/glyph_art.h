// Glyph art (.glyphs) read into 8x16 bitmaps, and the table of a range of
// codes built from it: what glyph_table_gen does, callable from a program
// (its fuzzer) as well as from the tool.
//
// Glyph art format:
//   ; comment              (a line starting with ';', anywhere)
//   code 65 'A'            (header: decimal code 0..255, optionally the
//   ........                printable ASCII character in quotes, which
//   ...#....                must match the code)
//   ...                    (exactly 16 rows of exactly 8 characters,
//                           '#' set pixel, '.' clear pixel)
// Blank lines between glyphs are ignored. Each code appears at most once,
// in any order.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace generator {

struct GlyphArt {
    static constexpr int CodeCount = 256;
    static constexpr int Rows = 16;
    static constexpr int Columns = 8;
    using Bitmap = std::array<std::uint8_t, Rows>;

    struct Glyph {
        bool defined = false;
        int line = 0;  // line of the "code" header
        Bitmap rows{};
    };

    std::string path;
    int lineCount = 0;
    std::array<Glyph, CodeCount> glyphs{};
};

// Reads glyph art from In, named Path in messages. On a fault: nothing, and
// Error holds "<path>:<line>: error: <message>" (or "<path>: error: ..."
// when the input cannot be read at all).
std::optional<GlyphArt> readGlyphArt(std::istream& in, const std::string& path, std::string& error);
std::optional<GlyphArt> readGlyphFile(const std::string& path, std::string& error);

// The bitmaps of codes First..Last in code order, 16 row bytes each, from
// Art or, for codes it lacks, from Base. A code in neither is a fault
// reported like the reader's.
std::optional<std::vector<std::uint8_t>> glyphTable(const GlyphArt& art, const GlyphArt* base, int first, int last,
                                                    std::string& error);

}  // namespace generator
