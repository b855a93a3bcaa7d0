// UTF-8 both ways.
#include "platform/pc/text_codec.h"

namespace platform::text {

// The first byte fixes the length and the top bits; each further byte adds six. C3h A9h gives 3,
// then 3 * 64 + 29h = E9h.
Utf8Char Decode_Utf8(std::span<const std::uint8_t> s) {
    const std::uint8_t b0 = s[0];
    if (b0 < 0x80) return {Utf8Char::Ok, 1, b0};
    std::size_t length;
    char32_t cp;
    // C0h and C1h are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        // The defaults of Utf8Char: Invalid, length 1.
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Reached only when the bytes so far are valid, so E0h 80h is Invalid, not NeedMore. The
        // length here is 0, so a caller must test the status before advancing.
        if (i >= s.size()) return {Utf8Char::NeedMore, 0, 0};
        const std::uint8_t b = s[i];
        std::uint8_t low = 0x80, high = 0xBF;
        if (i == 1) {  // no overlong forms, no surrogates, nothing above U+10FFFF
            // After E0h a second byte below A0h would encode something under U+0800, which fits in
            // two bytes. After EDh, A0h and up would be surrogates.
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        }
        if (b < low || b > high) return {};
        cp = cp << 6 | (b & 0x3F);
    }
    return {Utf8Char::Ok, length, cp};
}

Utf8Char Decode_Utf8(std::string_view s) {
    return Decode_Utf8(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

bool Decode_Utf8_Text(std::string_view text, std::u32string& out, std::size_t* bad_at) {
    // Never more characters than bytes: room for them all, each written in
    // place, the string cut to the characters at the end.
    out.resize(text.size());
    // Stays valid through the loop, as the string is not resized again until the way out.
    char32_t* const first = out.data();
    char32_t* next = first;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {  // ASCII: a character of one byte
            *next++ = b;
            ++i;
            continue;
        }
        const Utf8Char c = Decode_Utf8(std::string_view(text.data() + i, text.size() - i));
        // NeedMore fails as well: no more bytes will come, so a cut character is an error.
        if (c.status != Utf8Char::Ok) {
            if (bad_at) *bad_at = i;
            out.resize(std::size_t(next - first));
            return false;
        }
        *next++ = c.code_point;
        i += c.length;
    }
    out.resize(std::size_t(next - first));
    return true;
}

std::optional<std::u32string> Decode_Utf8_Text(std::string_view text, std::size_t* bad_at) {
    std::u32string out;
    // Drops the characters decoded before the bad byte; the other overload keeps them.
    if (!Decode_Utf8_Text(text, out, bad_at)) return std::nullopt;
    return out;
}

// The first byte carries the length mark and the top bits, the others six bits each: U+20AC
// becomes E2h 82h ACh.
void Append_Utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string Utf8(char32_t code_point) {
    std::string out;
    Append_Utf8(out, code_point);
    return out;
}

std::string Utf8(std::u32string_view code_points) {
    std::string out;
    for (char32_t c : code_points) Append_Utf8(out, c);
    return out;
}

}  // namespace platform::text
