// Text as the PC and the host hold it: code page 437, the PC's character
// set, against Unicode, and Unicode in UTF-8, the host's.  Every place that
// turns one into the other goes through here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::text {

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

// One character read from the front of UTF-8 bytes.  Only the well-formed
// encoding counts: no overlong forms, no surrogates, nothing above
// U+10FFFF.
struct Utf8Char {
    enum Status : std::uint8_t {
        Ok,        // Code_Point, Length bytes long
        NeedMore,  // the bytes so far start a character and end before it does
        Invalid,   // the first byte starts no character (Length 1)
    } status = Invalid;
    std::size_t length = 1;
    char32_t code_point = 0;
};
// Bytes must not be empty.
Utf8Char Decode_Utf8(std::span<const std::uint8_t> bytes);
Utf8Char Decode_Utf8(std::string_view bytes);

// The code points of Text, or nothing where it is not UTF-8 (a character
// cut short at the end counts as not); Bad_At, where given, is then set to
// the offset of the first byte that starts no character.
std::optional<std::u32string> Decode_Utf8_Text(std::string_view text, std::size_t* bad_at = nullptr);
// The same into Out, which keeps its room (a reader decoding line after
// line); false for text that is not UTF-8, Out then holding the characters
// before the bad byte.
bool Decode_Utf8_Text(std::string_view text, std::u32string& out, std::size_t* bad_at = nullptr);

// Code_Point in UTF-8, appended to Out (U+10FFFF at the most).
void Append_Utf8(std::string& out, char32_t code_point);
std::string Utf8(char32_t code_point);
std::string Utf8(std::u32string_view code_points);

}  // namespace platform::text
