/*
 * Sets up profiles for SyncTERM and door callers, reads CTerm's answers, and builds the sequences
 * that load a palette and a font. Door_Profile starts from a default profile and puts it through
 * Make_Syncterm, so both kinds of terminal share one set of choices. The sequence builders only
 * return strings, which the caller has to send; the one record of what was sent is the palette the
 * caller passes to Palette_Sequences.
 */
#include "platform/front_ends/terminal/terminal_bbs.h"

#include <algorithm>

namespace platform::terminal {

void Make_Syncterm(TerminalProfile& profile) {
    profile.syncterm = true;
    profile.charset = TerminalCharset::Cp437();
    profile.ask_charset = false;
    profile.wrap_off = true;
    profile.draws_controls = true;
    profile.alt_stand_ins = true;
    profile.bright_by_bold = true;
    // It knows none of xterm's further modes (cursor shapes, synchronized
    // output, metaSendsEscape, the keyboard protocol, resizing).
    profile.extended_modes = false;
    profile.meta_sends_escape = false;
    profile.vte = false;
    // Monochrome is kept, which is how a door caller without ANSI stays without colour.
    if (profile.colours != ColourMode::Monochrome) profile.colours = ColourMode::Ansi16;
    // SyncTERM's own strings go first, and a profile string with the same bytes is dropped: if the
    // profile has 7Fh as Backspace, Delete from the table wins. A second call leaves the list as
    // it is.
    KeyStrings keys = Syncterm_Key_Strings();
    for (const KeyString& k : profile.key_strings)
        if (std::none_of(keys.begin(), keys.end(), [&](const KeyString& s) { return s.bytes == k.bytes; }))
            keys.push_back(k);
    profile.key_strings = std::move(keys);
}

TerminalProfile Door_Profile(bool ansi) {
    TerminalProfile profile;
    profile.colours = ansi ? ColourMode::Ansi16 : ColourMode::Monochrome;
    profile.background_colour_erase = true;
    profile.mouse = false;
    Make_Syncterm(profile);
    // Has to follow Make_Syncterm, which sets it to true.
    profile.syncterm = false;  // until its answer says so
    return profile;
}

bool Is_Cterm_Attributes(const std::vector<int>& numbers) {
    static constexpr int Cterm[] = {67, 84, 101, 114, 109};
    // Only the first five numbers are compared, so further ones may follow. The size test comes
    // first because std::equal would read past the end of a shorter list.
    return numbers.size() >= 5 && std::equal(std::begin(Cterm), std::end(Cterm), numbers.begin());
}

CtermCapabilities Read_Cterm_Capabilities(const std::vector<int>& numbers) {
    CtermCapabilities c;
    // The first number is 0; the rest name what it can do.
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == 1) c.loadable_fonts = true;
        if (numbers[i] == 2) c.bright_backgrounds = true;
        if (numbers[i] == 3) c.palette = true;
    }
    return c;
}

InputEvent Alt_Stand_In(const InputEvent& key) {
    // Events of other kinds pass through untouched, whatever their scan and character fields hold.
    if (key.kind != EventKind::Key) return key;
    // Ctrl-X, Ctrl-D, Ctrl-E: scan code and control character.
    if ((key.scan == 0x2D && key.character == 0x18) || (key.scan == 0x20 && key.character == 0x04) ||
        (key.scan == 0x12 && key.character == 0x05))
        return InputEvent::Key(key.scan, 0);
    return key;
}

std::string Alt_Note_To_Fit(int columns) {
    // Longest first, so the first that fits is the fullest. The notes are plain ASCII, so a byte
    // is a column.
    for (std::string_view note : {" No Alt-letters here: Ctrl-X is Alt-X, Ctrl-D is Alt-D, Ctrl-E is Alt-E. ",
                                  " Ctrl-X is Alt-X, Ctrl-D Alt-D, Ctrl-E Alt-E.", " Ctrl-X: Alt-X."})
        if (int(note.size()) <= columns) return std::string(note);
    return "Ctrl-X";
}

// Swaps bits 0 and 2 (blue and red) and keeps bits 1 and 3 (green and bright): 1 becomes 4, 6
// becomes 3, 9 becomes 12.
int Ansi_Index(std::uint8_t c) { return (c & 0x0A) | ((c & 1) << 2) | ((c & 4) >> 2); }

std::string Palette_Sequences(const std::array<Rgb, 16>& colours, std::optional<std::array<Rgb, 16>>& sent) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = colours[std::size_t(i)];
        // Both arrays are indexed by attribute colour; only the number written out is in ANSI
        // order.
        if (sent && (*sent)[std::size_t(i)] == c) continue;
        out += "\x1b]4;" + std::to_string(Ansi_Index(std::uint8_t(i))) + ";rgb:";
        for (std::uint8_t v : {c.r, c.g, c.b}) {
            // The text ends in ':' only before the first component, so AAh, 55h, 00h come out as
            // aa/55/00.
            if (out.back() != ':') out += '/';
            out += Hex[v >> 4];
            out += Hex[v & 15];
        }
        out += "\x1b\\";
    }
    sent = colours;
    return out;
}

std::string Base64(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for every three bytes begun: 4096 bytes make 5464 digits.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes of the last group count as zero bits, and '=' takes the place of digits
        // that hold none of the input: the single byte 41h gives "QQ==".
        std::uint32_t n = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out += Digits[(n >> 18) & 63];
        out += Digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? Digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? Digits[n & 63] : '=';
    }
    return out;
}

std::string Font_Sequence(std::span<const std::uint8_t> glyphs) {
    // The font is loaded into the slot by the first sequence before the second selects that slot.
    // The length of Glyphs is not checked here.
    return "\x1bPCTerm:Font:" + std::to_string(FontSlot) + ":" + Base64(glyphs) + "\x1b\\\x1b[0;" +
           std::to_string(FontSlot) + " D";
}

}  // namespace platform::terminal
