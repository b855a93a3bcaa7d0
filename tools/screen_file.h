// Screen image files (.screen) read into an 80x25 text screen of
// (character, attribute) cells: what screen_image_gen does, callable from a
// program (its fuzzer) as well as from the tool.
//
// Screen file format (UTF-8 text):
//
//   ; a comment                 lines starting with ';' and blank lines are
//                               ignored everywhere
//   [legend]                    one line per colour letter:
//   r = 04   ; red on black       <letter> = <attribute, two hex digits>
//                                 a letter is any printable ASCII character
//                                 but ' ' and ';'; text after ';' is a note
//   [glyphs]                    optional aliases for codes that are hard to
//   ⍽ = FF   ; the hard blank     see or type: <character> = <code in hex>;
//                                 the character must not already stand for
//                                 a code page 437 code
//   [characters]                25 rows of 80 cells between bars:
//   |FATAL⍽SYSTEM ...       |     each cell one character, the code page 437
//                                 code whose glyph it is (see platform/pc/text_codec.h) or an
//                                 alias of [glyphs]
//   [colours]                   25 rows of 80 colour letters between bars,
//   |rrrrRRRR ...           |     each the attribute of the cell beneath
//
// The bars keep trailing blanks visible and safe from editors; a note after
// ';' may follow the closing bar.  Each section
// appears once, in any order; [characters], [colours] and [legend] are
// required.
//
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace generator {

constexpr std::size_t ScreenImageBytes = 80 * 25 * 2;
using ScreenCells = std::array<std::uint8_t, ScreenImageBytes>;

// Reads a screen file from In, named Path in messages: the cells row by row,
// character then attribute. On a fault: nothing, and Error holds
// "<path>:<line>: error: <message>" (or "<path>: error: ..." when the input
// cannot be read at all).
std::optional<ScreenCells> readScreenImage(std::istream& in, const std::string& path, std::string& error);

}  // namespace generator
