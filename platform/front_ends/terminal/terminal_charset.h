// The terminal's character set: the bytes that show each code page 437
// glyph on it, and what the bytes it sends for typed characters mean.
// Decided once at start-up, from the locale's codeset or, in the C/POSIX
// locale, from the terminal's answer to a probe.
//
//   UTF-8        every glyph as its Unicode character.
//   code page 437 the cells' own bytes; the codes of control characters
//                (00h..1Fh, 7Fh) by a stand-in, as no control byte of cell
//                content may reach the terminal.
//   any other    each glyph the codeset holds, in that codeset; line,
//                corner and shade characters through the terminal's
//                alternate character set where it has one; the rest as a
//                one-column ASCII stand-in, so the layout never breaks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::terminal {

enum class CharsetKind {
    Utf8,
    Cp437,
    Other,  // an 8-bit codeset (ISO-8859-x, KOI8, ASCII ...) through iconv
};

// What terminfo says of a terminal's alternate character set (VT100 line
// drawing): acsc pairs each VT100 graphic letter with the byte the terminal
// wants; smacs and rmacs switch it on and off; enacs makes it available.
struct AlternateCharset {
    std::string acsc, smacs, rmacs, enacs;
    bool Usable() const { return !acsc.empty() && !smacs.empty() && !rmacs.empty(); }
};

class TerminalCharset {
public:
    // The bytes of one glyph; Alternate: written with the alternate
    // character set on.
    struct Glyph {
        std::array<char, 4> bytes{};
        std::uint8_t size = 0;
        bool alternate = false;
    };

    TerminalCharset();  // UTF-8
    static TerminalCharset Utf8() { return TerminalCharset(); }
    static TerminalCharset Cp437();
    // Codeset: a name iconv knows; glyphs it cannot hold in one byte go
    // through Acs where it is usable, else an ASCII stand-in.
    static TerminalCharset For_Codeset(const std::string& codeset, const AlternateCharset& acs = {});
    // The kind the codeset's name says, then the charset for it.
    static TerminalCharset Named(const std::string& codeset, const AlternateCharset& acs = {});

    CharsetKind Kind() const { return kind_; }
    const std::string& Codeset() const { return codeset_; }
    const Glyph& Glyph_Of(std::uint8_t code) const { return glyphs_[code]; }
    // Switching the alternate character set on and off; empty when no glyph
    // uses it.
    const std::string& Alternate_On() const { return acs_on_; }
    const std::string& Alternate_Off() const { return acs_off_; }
    // Written once at start-up where the terminal needs it for the alternate
    // set (terminfo's enacs).
    const std::string& Alternate_Enable() const { return acs_enable_; }
    bool Uses_Alternate() const { return !acs_on_.empty(); }

    // What a typed byte 80h..FFh is, read in this codeset: the Unicode
    // character, 0 where the codeset has none.  Not used for UTF-8, whose
    // bytes are decoded in sequences.
    char32_t Typed(std::uint8_t byte) const { return byte >= 0x80 ? typed_[byte - 0x80] : byte; }
    const std::array<char32_t, 128>& Typed_Table() const { return typed_; }

private:
    CharsetKind kind_ = CharsetKind::Utf8;
    std::string codeset_ = "UTF-8";
    std::array<Glyph, 256> glyphs_{};
    std::array<char32_t, 128> typed_{};
    std::string acs_on_, acs_off_, acs_enable_;
};

// How the host's file names spell the code page 437 characters beyond
// printable ASCII, in the codeset of the locale (the one the screen
// follows): UTF-8 keeps the run time's own UTF-8 names; code page 437 has
// the codes themselves; any other codeset each character it holds, and
// nothing for the rest, which a name then leaves out.  No spelling holds a
// control byte or a slash, and stateful codesets (whose shifts are
// controls) hold nothing beyond ASCII.
class FileNameSpelling {
public:
    FileNameSpelling() = default;  // UTF-8
    static FileNameSpelling For_Codeset(const std::string& codeset);
    bool Utf8() const { return utf8_; }
    // The bytes for Code; empty for none.  Not for UTF-8.
    std::string_view Of(std::uint8_t code) const {
        return std::string_view(spellings_[code].bytes.data(), spellings_[code].size);
    }

private:
    bool utf8_ = true;
    std::array<TerminalCharset::Glyph, 256> spellings_{};
};

// The kind a codeset's name says (UTF-8 / utf8, IBM437 / CP437 / 437, and
// the rest).
CharsetKind Kind_Of_Codeset(const std::string& codeset);

// The one-column ASCII character that stands in for a code page 437 glyph
// on a terminal that cannot show it (the code itself for printable ASCII).
char Ascii_Stand_In(std::uint8_t code);

// The codeset of the locale named (as LC_ALL, LC_CTYPE or LANG name it);
// nothing for the C/POSIX locale, where the terminal is to be asked.
// Codeset_Of tells an installed locale's codeset (nothing when the locale
// is not installed: the codeset is then read from the name, as in
// "fr_FR.ISO-8859-1").
// The installed locale's codeset (setlocale and nl_langinfo for that
// locale), the program's own locale left as it was.
std::optional<std::string> Installed_Locale_Codeset(const std::string& locale_name);
std::optional<std::string> Locale_Codeset(
    const std::string& locale_name,
    std::optional<std::string> (*codeset_of)(const std::string&) = Installed_Locale_Codeset);

// The probe written in the C/POSIX locale at start-up, at the start of row
// 2 of a blank screen: a two-byte UTF-8 character, then the cursor
// position request; Erase takes it off again (written at once, and
// concealed where the terminal knows more than a VT100's modes).  A UTF-8
// terminal answers column 2, any other column 3.
inline constexpr std::string_view CharsetProbe = "\x1b[2H\xc3\xa9\x1b[6n";
inline constexpr std::string_view CharsetProbeConcealed = "\x1b[2H\x1b[8m\xc3\xa9\x1b[6n\x1b[0m";
inline constexpr std::string_view CharsetProbeErase = "\r\x1b[2K\x1b[H";
inline constexpr int CharsetProbeRow = 2;
// The answer's column: UTF-8 or not.
inline bool Probe_Says_Utf8(int column) { return column == 2; }

}  // namespace platform::terminal
