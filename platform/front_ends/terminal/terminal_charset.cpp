// Glyph bytes and typed-byte meanings for the terminal's character set,
// worked out once through iconv and the terminal's alternate character set.
#include "platform/front_ends/terminal/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/front_ends/terminal/terminal_writer.h"
#include "platform/pc/text_codec.h"

namespace platform::terminal {

using text::Append_Utf8;
using text::Cp437_To_Unicode;

namespace {

// ASCII stand-ins for 00h..1Fh, 7Fh and 80h..FFh: the nearest look, one
// column each (lines as - = | and corners as +, shades . : #).
constexpr char StandInLow[34] = " oo*****#o#*****><|!PS_|^v><L-^v^";  // 00h..1Fh, 7Fh
constexpr char StandInHigh[129] =
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--24!<>"   // A0h
    ".:#|++++++|+++++"   // B0h
    "++++-++++++++=++"   // C0h
    "+++++++++++#_[]\""  // D0h
    "aBGpSsutFOOd8fen"   // E0h
    "=+><()/~o..vn2# ";  // F0h

// The VT100 line-drawing letter that draws a code page 437 glyph, 0 for
// none: double lines and mixed corners as their single forms, shades as
// the checker board, the full block as the solid block (where the
// terminal has it), and the few symbols the set holds.
char Acs_Letter(std::uint8_t code) {
    switch (code) {
        case 0xC4:
        case 0xCD:
            return 'q';
        case 0xB3:
        case 0xBA:
            return 'x';
        case 0xDA:
        case 0xC9:
        case 0xD5:
        case 0xD6:
            return 'l';
        case 0xBF:
        case 0xBB:
        case 0xB8:
        case 0xB7:
            return 'k';
        case 0xC0:
        case 0xC8:
        case 0xD4:
        case 0xD3:
            return 'm';
        case 0xD9:
        case 0xBC:
        case 0xBE:
        case 0xBD:
            return 'j';
        case 0xC3:
        case 0xCC:
        case 0xC6:
        case 0xC7:
            return 't';
        case 0xB4:
        case 0xB9:
        case 0xB5:
        case 0xB6:
            return 'u';
        case 0xC2:
        case 0xCB:
        case 0xD1:
        case 0xD2:
            return 'w';
        case 0xC1:
        case 0xCA:
        case 0xCF:
        case 0xD0:
            return 'v';
        case 0xC5:
        case 0xCE:
        case 0xD8:
        case 0xD7:
            return 'n';
        case 0xB0:
        case 0xB1:
        case 0xB2:
            return 'a';
        case 0xDB:
            return '0';
        case 0x04:
            return '`';
        case 0x07:
        case 0xF9:
            return '~';
        case 0xF8:
            return 'f';
        case 0xF1:
            return 'g';
        case 0xF3:
            return 'y';
        case 0xF2:
            return 'z';
        case 0xE3:
            return '{';
        case 0x9C:
            return '}';
        case 0x10:
        case 0x1A:
            return '+';
        case 0x11:
        case 0x1B:
            return ',';
        case 0x1E:
        case 0x18:
            return '-';
        case 0x1F:
        case 0x19:
            return '.';
        default:
            return 0;
    }
}

bool Printable_Byte(unsigned char b) { return (b >= 0x20 && b < 0x7F) || b >= 0xA0; }

TerminalCharset::Glyph One_Byte(char b, bool alternate = false) {
    TerminalCharset::Glyph g;
    g.bytes[0] = b;
    g.size = 1;
    g.alternate = alternate;
    return g;
}

std::string Normalised(const std::string& codeset) {
    std::string n;
    for (char c : codeset)
        if (c != '-' && c != '_' && c != ' ') n += char(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

// A conversion of one character through iconv: the bytes out, or nothing.
std::optional<std::string> Convert(iconv_t cd, const char* in, std::size_t in_size) {
    if (cd == iconv_t(-1)) return std::nullopt;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* in_p = const_cast<char*>(in);
    char* out_p = out;
    std::size_t out_left = sizeof out;
    if (::iconv(cd, &in_p, &in_size, &out_p, &out_left) == std::size_t(-1) || in_size != 0) return std::nullopt;
    // Any shift state back to the start, as a stateful codeset needs.
    if (::iconv(cd, nullptr, nullptr, &out_p, &out_left) == std::size_t(-1)) return std::nullopt;
    return std::string(out, std::size_t(out_p - out));
}

}  // namespace

char Ascii_Stand_In(std::uint8_t code) {
    if (code >= 0x20 && code < 0x7F) return char(code);
    if (code < 0x20) return StandInLow[code];
    if (code == 0x7F) return StandInLow[32];
    return StandInHigh[code - 0x80];
}

CharsetKind Kind_Of_Codeset(const std::string& codeset) {
    std::string n = Normalised(codeset);
    if (n == "UTF8") return CharsetKind::Utf8;
    if (n == "IBM437" || n == "CP437" || n == "437" || n == "CSPC8CODEPAGE437") return CharsetKind::Cp437;
    return CharsetKind::Other;
}

TerminalCharset::TerminalCharset() {
    for (int code = 0; code < 256; ++code) {
        char32_t c = Cp437_To_Unicode(std::uint8_t(code));
        // Never a control character, whatever the table says.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = U' ';
        std::string bytes;
        Append_Utf8(bytes, c);
        Glyph& g = glyphs_[code];
        g.size = std::uint8_t(bytes.size());
        std::memcpy(g.bytes.data(), bytes.data(), bytes.size());
    }
    for (int b = 0; b < 128; ++b) typed_[b] = char32_t(0x80 + b);
}

TerminalCharset TerminalCharset::Cp437() {
    TerminalCharset t;
    t.kind_ = CharsetKind::Cp437;
    t.codeset_ = "IBM437";
    // The codes of the control characters, 00h..1Fh and 7Fh, have glyphs
    // on a PC but are commands to a terminal: a look-alike of the set
    // stands in where there is one, else an ASCII one.
    auto stand_in = [](std::uint8_t code) -> char {
        switch (code) {
            case 0x07:
                return char(0xF9);  // bullet
            case 0x08:
            case 0x0A:
                return char(0xDB);  // inverse bullet, circle
            case 0x16:
                return char(0xDC);  // bar
            case 0x1C:
                return char(0xC0);  // right angle
            default:
                return Ascii_Stand_In(code);
        }
    };
    for (int code = 0; code < 256; ++code) {
        bool control = code < 0x20 || code == 0x7F;
        t.glyphs_[code] = One_Byte(control ? stand_in(std::uint8_t(code)) : char(code));
    }
    for (int b = 0; b < 128; ++b) t.typed_[b] = Cp437_To_Unicode(std::uint8_t(0x80 + b));
    return t;
}

TerminalCharset TerminalCharset::For_Codeset(const std::string& codeset, const AlternateCharset& acs) {
    TerminalCharset t;
    t.kind_ = CharsetKind::Other;
    t.codeset_ = codeset;
    iconv_t to = ::iconv_open(codeset.c_str(), "UTF-8");
    iconv_t from = ::iconv_open("UTF-8", codeset.c_str());
    // The terminal's byte for each VT100 graphic letter.
    std::array<char, 128> acs_byte{};
    if (acs.Usable()) {
        for (std::size_t i = 0; i + 1 < acs.acsc.size(); i += 2) {
            auto letter = static_cast<unsigned char>(acs.acsc[i]);
            auto byte = static_cast<unsigned char>(acs.acsc[i + 1]);
            if (letter < 128 && byte >= 0x20 && byte < 0x7F) acs_byte[letter] = char(byte);
        }
    }
    bool alternate_used = false;
    for (int code = 0; code < 256; ++code) {
        Glyph& g = t.glyphs_[code];
        if (code >= 0x20 && code < 0x7F) {
            g = One_Byte(char(code));
            continue;
        }
        // The codeset's own character, where it has it in one byte that is
        // not a control.
        std::string utf8;
        if (code != 0) Append_Utf8(utf8, Cp437_To_Unicode(std::uint8_t(code)));
        auto bytes = code == 0 ? std::optional<std::string>(" ") : Convert(to, utf8.data(), utf8.size());
        if (bytes && bytes->size() == 1 && Printable_Byte(static_cast<unsigned char>((*bytes)[0]))) {
            g = One_Byte((*bytes)[0]);
            continue;
        }
        char letter = Acs_Letter(std::uint8_t(code));
        if (letter == '0' && !acs_byte['0']) letter = 'a';  // no solid block: the checker board
        if (letter && acs_byte[std::size_t(letter)]) {
            g = One_Byte(acs_byte[std::size_t(letter)], true);
            alternate_used = true;
            continue;
        }
        g = One_Byte(Ascii_Stand_In(std::uint8_t(code)));
    }
    if (alternate_used) {
        t.acs_on_ = acs.smacs;
        t.acs_off_ = acs.rmacs;
        t.acs_enable_ = acs.enacs;
    }
    for (int b = 0; b < 128; ++b) {
        char byte = char(0x80 + b);
        t.typed_[b] = 0;
        auto utf8 = Convert(from, &byte, 1);
        if (!utf8 || utf8->empty()) continue;
        // One character back, decoded from its UTF-8.
        const text::Utf8Char c = text::Decode_Utf8(*utf8);
        if (c.status == text::Utf8Char::Ok && c.length == utf8->size()) t.typed_[b] = c.code_point;
    }
    if (to != iconv_t(-1)) ::iconv_close(to);
    if (from != iconv_t(-1)) ::iconv_close(from);
    return t;
}

TerminalCharset TerminalCharset::Named(const std::string& codeset, const AlternateCharset& acs) {
    switch (Kind_Of_Codeset(codeset)) {
        case CharsetKind::Utf8:
            return Utf8();
        case CharsetKind::Cp437:
            return Cp437();
        case CharsetKind::Other:
            break;
    }
    return For_Codeset(codeset, acs);
}

FileNameSpelling FileNameSpelling::For_Codeset(const std::string& codeset) {
    FileNameSpelling s;
    CharsetKind kind = Kind_Of_Codeset(codeset);
    if (kind == CharsetKind::Utf8) return s;
    s.utf8_ = false;
    if (kind == CharsetKind::Cp437) {
        for (int code = 0x80; code < 256; ++code) s.spellings_[code] = One_Byte(char(code));
        return s;
    }
    iconv_t to = ::iconv_open(codeset.c_str(), "UTF-8");
    for (int code = 1; code < 256 && to != iconv_t(-1); ++code) {
        if (code >= 0x20 && code < 0x7F) continue;
        std::string utf8;
        Append_Utf8(utf8, Cp437_To_Unicode(std::uint8_t(code)));
        auto bytes = Convert(to, utf8.data(), utf8.size());
        if (!bytes || bytes->empty() || bytes->size() > 4) continue;
        bool fit = std::none_of(bytes->begin(), bytes->end(), [](char b) {
            auto u = static_cast<unsigned char>(b);
            return u < 0x20 || u == 0x7F || u == '/';
        });
        if (!fit) continue;
        TerminalCharset::Glyph& g = s.spellings_[code];
        std::memcpy(g.bytes.data(), bytes->data(), bytes->size());
        g.size = std::uint8_t(bytes->size());
    }
    if (to != iconv_t(-1)) ::iconv_close(to);
    return s;
}

std::optional<std::string> Installed_Locale_Codeset(const std::string& locale_name) {
    // The program's own locale for characters, taken for the look-up and
    // put back at once (newlocale would do without, but leaks its search
    // path under LOCPATH).
    const char* current = ::setlocale(LC_CTYPE, nullptr);
    std::string saved = current ? current : "C";
    std::optional<std::string> codeset;
    if (::setlocale(LC_CTYPE, locale_name.c_str()))
        if (const char* name = ::nl_langinfo(CODESET); name && *name) codeset = name;
    ::setlocale(LC_CTYPE, saved.c_str());
    return codeset;
}

std::optional<std::string> Locale_Codeset(const std::string& locale_name,
                                          std::optional<std::string> (*codeset_of)(const std::string&)) {
    if (locale_name.empty() || locale_name == "C" || locale_name == "POSIX") return std::nullopt;
    if (codeset_of)
        if (auto codeset = codeset_of(locale_name)) return codeset;
    // Not installed: the codeset its name gives, if any; else the program
    // runs in the C locale.
    std::size_t dot = locale_name.find('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string codeset = locale_name.substr(dot + 1, locale_name.find('@', dot) - dot - 1);
    if (codeset.empty()) return std::nullopt;
    return codeset;
}

}  // namespace platform::terminal
