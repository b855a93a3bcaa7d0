#pragma once
// Small pure functions on the system's byte strings, shared by the forms,
// the field engine and the bar menu: the first characters of a text,
// removal of one character from the ends or from everywhere, the first
// capital letter (menu hot keys), centring in a fixed width and the text of
// a number.  Positions are 1-based, 0 means none; comparisons are exact
// byte comparisons, and a capital letter is one of 'A'..'Z' only.
#include <cstdint>

#include "platform/run_time/byte_string.h"

namespace screen {

using platform::ByteString;

// The first N characters of S (all of S when it is shorter).
ByteString Leading_Chars(std::uint8_t n, ByteString s);

// Mode, upper-cased first: 'L' removes Ch from the start while it is there,
// 'R' from the end, 'B' both, 'A' every occurrence; any other mode leaves S
// unchanged.
ByteString Remove_Char(std::uint8_t mode, std::uint8_t ch, ByteString s);

// Position of the first character of S in 'A'..'Z', 0 when there is none.
std::uint8_t Capital_Index(const ByteString& s);
// That character, or character 0 when there is none.
std::uint8_t Capital_Letter(const ByteString& s);

// Exactly Width characters: S placed in Fill characters from position
// (Width - length) div 2 + 1, so an odd spare character goes to the right;
// when S is longer than Width, its middle Width characters.
ByteString Centre_In_Width(ByteString s, std::uint8_t width, std::uint8_t fill);

// R in fixed-point notation with Decimals digits after the point (none when
// Decimals is 0), without leading spaces: Real_As_Text (40, 0) is "40".
ByteString Real_As_Text(double r, std::uint8_t decimals);

}  // namespace screen
