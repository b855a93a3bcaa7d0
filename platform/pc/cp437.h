// Code page 437, the PC's character set, against Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace platform::terminal {

// The glyph each of the 256 codes shows on a PC screen, as a Unicode code
// point: 01h..1Fh and 7Fh are the PC's pictures (smiley, card suits, notes,
// arrows, house), not control characters; 00h shows blank (U+0020) and FFh
// is the no-break space (U+00A0).
extern const std::array<char32_t, 256> kCp437ToUnicode;

inline char32_t Cp437_To_Unicode(std::uint8_t code) { return kCp437ToUnicode[code]; }

// The code whose glyph is this code point, if code page 437 has one.
// Printable ASCII maps to itself, U+0000 to 00h; a few look-alike code
// points (beta for sharp s, the Ohm sign, the Greek forms some PC fonts
// use for E0h..EEh) are accepted too. The control code points U+0001..U+001F
// and U+007F have no glyph of their own and give no code.
std::optional<std::uint8_t> Unicode_To_Cp437(char32_t code_point);

}  // namespace platform::terminal
