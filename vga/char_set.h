#pragma once
// The character-set loader: replaces the shapes of character codes 33..255
// in the adapter's character generator (font block 0, plane 2) with one of
// the two glyph sets compiled into the program, chosen by name.
#include <array>
#include <cstdint>

#include "platform/run_time/byte_string.h"

namespace vga {

// First and last code a glyph set covers; codes 0..32 are never touched.
constexpr int FirstGlyphCode = 33;
constexpr int LastGlyphCode = 255;
constexpr int GlyphCount = LastGlyphCode - FirstGlyphCode + 1;  // 223
constexpr int GlyphBytes = 16;

// The bitmaps of codes 33..255 in code order, 16 bytes per code; byte r is
// pixel row r from the top of the cell, bit 7 the leftmost pixel, a set bit
// a foreground pixel.  3568 bytes.
using GlyphTable = std::array<std::uint8_t, GlyphCount * GlyphBytes>;

// The standard VGA 8x16 shapes.
extern const GlyphTable SystemGlyphs;
// The program's own set: the standard shapes except at 49 redesigned codes.
extern const GlyphTable CustomGlyphs;
// The set loaded last (working copy the glyphs are written from).
extern GlyphTable GlyphBuffer;

// The 16 bytes of Code (33..255) in Table.
inline const std::uint8_t* Glyph_Of(const GlyphTable& table, int code) {
    return table.data() + (code - FirstGlyphCode) * GlyphBytes;
}

// Loads the set Name selects: "ZEPHROKS" the custom glyphs, "SYSTEM" the
// standard ones, in any mix of letter cases.  Any other name does nothing.
void Load_Char_Set(const platform::ByteString& name);

// Writes the 16-byte bitmap of Code into font block 0, with interrupts
// disabled for the whole register sequence.
void Load_Glyph(std::uint8_t code, const std::uint8_t* bitmap16);

}  // namespace vga
