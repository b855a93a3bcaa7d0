// A small model of an ANSI-BBS terminal of code page 437 as SyncTERM
// behaves, for the door's tests: one byte a cell, auto-wrap on (am) with
// no held cursor at the last column (no xenl), so that writing row 25,
// column 80 scrolls the screen; every byte below 20h it does not act on
// (all but BEL, BS, TAB, LF, CR, ESC) drawn as its glyph; its answers to
// the device attributes, its capabilities and the cursor position; the
// loadable font (DCS CTerm:Font), font selection and OSC 4 palette kept.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::terminal::testing {

// Takes the bytes a program writes to its terminal and works out the screen they would leave. Each
// byte passes through a state machine that draws it, acts on it or collects it into a sequence; a
// finished sequence goes to the handler of its kind, which changes the cursor, pen, cells or
// settings, or queues an answer. The state and the partial sequence outlive a call, so a sequence
// may be split between calls at any byte. Tests then read the cells, counters and list of
// unrecognised sequences, and must collect the answers themselves to pass them on.
class Cp437ScreenModel {
public:
    static constexpr int Columns = 80, Rows = 25;
    struct Cell {
        std::uint8_t code = ' ';
        int fg = 7, bg = 0;  // palette indices 0..15 (bold adds 8 to the foreground)
    };
    // Capabilities: the numbers of its CSI < c answer beyond the 0 (empty:
    // it does not answer).
    explicit Cp437ScreenModel(std::vector<int> capabilities = {1, 2, 3, 4, 5, 6, 7})
        : capabilities_(std::move(capabilities)) {}

    void Apply(std::string_view bytes) {
        for (char c : bytes) Byte(static_cast<std::uint8_t>(c));
    }
    // What it has sent back, taken.
    std::string Take_Answers() { return std::exchange(answers_, {}); }

    // Unchecked: X must be 0..79 and Y 0..24, as an X of 80 would give the first cell of the next
    // row. Copy the cell if more bytes are to follow, since a scroll erases from the vector and
    // invalidates the reference.
    const Cell& At(int x, int y) const { return cells_[std::size_t(y * Columns + x)]; }
    // Row Y (0-based) as its bytes.
    std::string Row(int y) const {
        std::string s;
        for (int x = 0; x < Columns; ++x) s += char(At(x, y).code);
        return s;
    }
    // The bytes stay in code page 437, not UTF-8; with the line ends there are 25 * 81 = 2025 of
    // them.
    std::string Text() const {
        std::string s;
        for (int y = 0; y < Rows; ++y) s += Row(y) + "\n";
        return s;
    }
    // Scrolls since the screen was last cleared (CSI 2J).
    int Scrolls() const { return scrolls_; }
    // Control bytes drawn as glyphs, by byte.
    const std::vector<std::uint8_t>& Control_Glyphs() const { return control_glyphs_; }
    bool Auto_Wrap() const { return wrap_; }
    int Font_Loads() const { return font_loads_; }
    const std::map<int, std::vector<std::uint8_t>>& Fonts() const { return fonts_; }
    int Font_In_Use() const { return font_in_use_; }
    // Counts the OSC 4 sequences themselves, including those for an index outside 0..15; OSC 104
    // empties the palette but leaves this count.
    int Palette_Sets() const { return palette_sets_; }
    const std::array<std::string, 16>& Palette() const { return palette_; }
    const std::vector<std::string>& Unknown() const { return unknown_; }
    int Cursor_X() const { return x_; }
    int Cursor_Y() const { return y_; }

private:
    // OSC and DCS end with the two bytes ESC \, so each needs a state of its own for the time
    // between them.
    enum class State { Text, Escape, Csi, Osc, OscEscape, Dcs, DcsEscape };

    void Draw(std::uint8_t code) {
        if (x_ >= Columns) {  // only with auto-wrap off: the last column again
            x_ = Columns - 1;
        }
        Cell& c = cells_[std::size_t(y_ * Columns + x_)];
        c.code = code;
        // Bold is added only here, so the order of bold and colour does not matter: 1;34 and 34;1
        // both draw in 4 + 8 = 12.
        c.fg = fg_ + (bold_ ? 8 : 0);
        c.bg = bg_;
        // The wrap happens at once, not at the next glyph: from column 79 of row 24, x_ reaches
        // 80, returns to 0 and the line feed scrolls. With wrap off the cursor stays at 79 and the
        // next glyph overwrites this one.
        if (++x_ >= Columns) {
            if (wrap_) {
                x_ = 0;
                Line_Feed();
            } else {
                x_ = Columns - 1;
            }
        }
    }
    // Keeps the column; a wrap sets it to 0 itself before calling.
    void Line_Feed() {
        if (++y_ >= Rows) {
            y_ = Rows - 1;
            ++scrolls_;
            // Dropping the first 80 cells moves every row up one, and the resize adds a bottom row
            // of default cells (7 on 0), whatever the current background.
            cells_.erase(cells_.begin(), cells_.begin() + Columns);
            cells_.resize(std::size_t(Columns * Rows));
        }
    }
    void Byte(std::uint8_t b) {
        switch (state_) {
            case State::Text:
                if (b == 0x1B)
                    state_ = State::Escape;
                else if (b == '\r')
                    x_ = 0;
                else if (b == '\n')
                    Line_Feed();
                else if (b == '\b')
                    x_ = x_ > 0 ? x_ - 1 : 0;
                else if (b == '\a')
                    ++bells_;
                else if (b == '\t')
                    x_ = std::min(Columns - 1, (x_ / 8 + 1) * 8);
                else {
                    if (b < 0x20) control_glyphs_.push_back(b);
                    Draw(b);
                }
                return;
            case State::Escape:
                if (b == '[') {
                    state_ = State::Csi;
                    sequence_.clear();
                } else if (b == ']') {
                    state_ = State::Osc;
                    sequence_.clear();
                } else if (b == 'P') {
                    state_ = State::Dcs;
                    sequence_.clear();
                } else {
                    unknown_.push_back(std::string("ESC ") + char(b));
                    state_ = State::Text;
                }
                return;
            case State::Csi:
                // Only a byte in 40h..7Eh ends the sequence. Markers, digits, semicolons and the
                // space of a font selection all come before it and are collected.
                if (b >= 0x40 && b <= 0x7E) {
                    Csi(sequence_, char(b));
                    state_ = State::Text;
                } else {
                    sequence_ += char(b);
                }
                return;
            case State::Osc:
                // An OSC may end with BEL or with ESC \; in a DCS, BEL is collected like any other
                // byte.
                if (b == 0x1B)
                    state_ = State::OscEscape;
                else if (b == 0x07) {
                    Osc(sequence_);
                    state_ = State::Text;
                } else
                    sequence_ += char(b);
                return;
            case State::OscEscape:
                // If another byte follows the ESC, the sequence is dropped without a note and that
                // byte is swallowed too.
                if (b == '\\') Osc(sequence_);
                state_ = State::Text;
                return;
            case State::Dcs:
                if (b == 0x1B)
                    state_ = State::DcsEscape;
                else
                    sequence_ += char(b);
                return;
            case State::DcsEscape:
                if (b == '\\') Dcs(sequence_);
                state_ = State::Text;
                return;
        }
    }
    // Empty places count as 0 and other characters are skipped: "5;;7" gives 5, 0, 7 and "0;40 "
    // gives 0, 40.
    static std::vector<int> Numbers(std::string_view s) {
        std::vector<int> p;
        int n = 0;
        bool any = false;
        for (char c : s) {
            if (c >= '0' && c <= '9') {
                n = n * 10 + (c - '0');
                any = true;
            } else if (c == ';') {
                p.push_back(n);
                n = 0;
                any = false;
            }
        }
        // Adds the number after the last semicolon, even an empty one, but leaves the list empty
        // for an empty string, so that a bare sequence can be told apart.
        if (any || !s.empty()) p.push_back(n);
        return p;
    }
    void Csi(const std::string& s, char final) {
        char marker = !s.empty() && (s[0] == '?' || s[0] == '<' || s[0] == '=' || s[0] == '>') ? s[0] : 0;
        std::vector<int> p = Numbers(marker ? std::string_view(s).substr(1) : std::string_view(s));
        // A missing parameter and a 0 both take the default, so ";5" with H goes to row 1, column
        // 5.
        auto arg = [&](std::size_t i, int d) { return i < p.size() && p[i] != 0 ? p[i] : d; };
        bool space = !s.empty() && s.back() == ' ';
        // Must come before the switch, where a final D without the space moves the cursor left.
        if (space && final == 'D') {
            if (p.size() >= 2) font_in_use_ = p[1];
            return;
        }
        if (marker == '?') {
            // One sequence may name several modes: ?7;25l turns off auto-wrap and hides the
            // cursor. The mouse modes are accepted without effect, so they are not noted as
            // unknown.
            for (int m : p) {
                if (m == 7)
                    wrap_ = final == 'h';
                else if (m == 25)
                    cursor_visible_ = final == 'h';
                else if (m == 1000 || m == 1003 || m == 1006) {
                } else
                    unknown_.push_back("mode " + std::to_string(m));
            }
            return;
        }
        if (marker == '<' && final == 'c') {
            if (capabilities_.empty()) return;
            answers_ += "\x1b[<0";
            for (int c : capabilities_) answers_ += ";" + std::to_string(c);
            answers_ += "c";
            return;
        }
        if (marker) {
            unknown_.push_back("CSI " + s + final);
            return;
        }
        switch (final) {
            case 'c':
                answers_ += "\x1b[=67;84;101;114;109;1;332c";
                return;
            case 'n':
                // Reports row, then column, both from 1. With wrap on, 80 glyphs written from the
                // top left corner give 2;1, as no cursor is held at the edge.
                if (arg(0, 0) == 6) answers_ += "\x1b[" + std::to_string(y_ + 1) + ";" + std::to_string(x_ + 1) + "R";
                return;
            case 'H':
            case 'f':
                // Positions past the edge are clamped, so 99;99 lands on x 79, y 24. No lower
                // clamp is needed because arg turns 0 into 1.
                y_ = std::min(arg(0, 1), Rows) - 1;
                x_ = std::min(arg(1, 1), Columns) - 1;
                return;
            case 'A':
                y_ = std::max(0, y_ - arg(0, 1));
                return;
            case 'B':
                // Stops at the bottom row; unlike a line feed, this move never scrolls.
                y_ = std::min(Rows - 1, y_ + arg(0, 1));
                return;
            case 'C':
                x_ = std::min(Columns - 1, x_ + arg(0, 1));
                return;
            case 'D':
                x_ = std::max(0, x_ - arg(0, 1));
                return;
            case 'G':
                x_ = std::min(arg(0, 1), Columns) - 1;
                return;
            case 'X':
                // Erases within the row only and leaves the cursor where it is. Erased cells take
                // the current background but foreground 7.
                for (int i = 0; i < arg(0, 1) && x_ + i < Columns; ++i)
                    cells_[std::size_t(y_ * Columns + x_ + i)] = {' ', 7, bg_};
                return;
            case 'J':
                // The cursor does not go home, so a program has to move it there itself. Clearing
                // restarts the scroll count, which lets a test count from a fresh screen.
                if (arg(0, 0) == 2) {
                    for (Cell& c : cells_) c = {' ', 7, bg_};
                    scrolls_ = 0;
                }
                return;
            case 'K':
                for (int i = x_; i < Columns; ++i) cells_[std::size_t(y_ * Columns + i)] = {' ', 7, bg_};
                return;
            case 'm':
                // A bare CSI m means reset, the same as CSI 0 m.
                if (p.empty()) p.push_back(0);
                // Values act in order, so a 0 undoes those before it: 0;1;33;44 leaves glyphs
                // drawn in 11 on 4. Bright foregrounds come only from bold; 90..97 are noted as
                // unknown.
                for (int v : p) {
                    if (v == 0) {
                        fg_ = 7;
                        bg_ = 0;
                        bold_ = false;
                    } else if (v == 1)
                        bold_ = true;
                    else if (v >= 30 && v <= 37)
                        fg_ = v - 30;
                    else if (v >= 40 && v <= 47)
                        bg_ = v - 40;
                    else if (v >= 100 && v <= 107)
                        bg_ = v - 100 + 8;
                    else
                        unknown_.push_back("SGR " + std::to_string(v));
                }
                return;
            default:
                unknown_.push_back("CSI " + s + final);
        }
    }
    void Osc(const std::string& s) {
        if (s == "104") {
            palette_.fill("");
            return;
        }
        if (s.rfind("4;", 0) == 0) {
            // For "4;1;rgb:aa/00/00" the second semicolon is at 3, so the index is 1 and the rest
            // is kept as text, not parsed into a colour.
            std::size_t semi = s.find(';', 2);
            // std::stoi throws when no number stands here, which reaches the caller of Apply.
            int index = std::stoi(s.substr(2, semi - 2));
            if (index >= 0 && index < 16) palette_[std::size_t(index)] = s.substr(semi + 1);
            ++palette_sets_;
            return;
        }
        unknown_.push_back("OSC " + s.substr(0, 10));
    }
    void Dcs(const std::string& s) {
        const std::string prefix = "CTerm:Font:";
        if (s.rfind(prefix, 0) != 0) {
            // Ten characters are enough to recognise the sequence without copying a long payload
            // into the list.
            unknown_.push_back("DCS " + s.substr(0, 10));
            return;
        }
        // In "CTerm:Font:43:..." the prefix is 11 long and this colon is at 13, which leaves "43"
        // as the slot.
        std::size_t colon = s.find(':', prefix.size());
        int slot = std::stoi(s.substr(prefix.size(), colon - prefix.size()));
        std::vector<std::uint8_t> data;
        std::uint32_t bits = 0;
        int count = 0;
        for (char c : s.substr(colon + 1)) {
            int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 26
                    : c >= '0' && c <= '9' ? c - '0' + 52
                    : c == '+'             ? 62
                    : c == '/'             ? 63
                                           : -1;
            // Skips the = padding and any line breaks in the base64 data.
            if (v < 0) continue;
            bits = bits << 6 | std::uint32_t(v);
            if ((count += 6) >= 8) {
                count -= 8;
                data.push_back(std::uint8_t(bits >> count));
            }
        }
        // A later load into the same slot replaces the earlier one. The length is not checked
        // here, so a test has to compare it.
        fonts_[slot] = std::move(data);
        ++font_loads_;
    }

    std::vector<int> capabilities_;
    // Row by row, and 2000 cells after each byte: a scroll removes and adds the same number.
    std::vector<Cell> cells_ = std::vector<Cell>(std::size_t(Columns * Rows));
    State state_ = State::Text;
    // One buffer serves CSI, OSC and DCS, since only one can be open at a time; it is cleared when
    // a sequence starts, not when it ends.
    std::string sequence_, answers_;
    // Between bytes x_ stays in 0..79 and y_ in 0..24. Drawing and erasing index the cells without
    // a check, so any new cursor move must clamp too.
    int x_ = 0, y_ = 0, fg_ = 7, bg_ = 0;
    bool bold_ = false, wrap_ = true, cursor_visible_ = true;
    int scrolls_ = 0, bells_ = 0, font_loads_ = 0, font_in_use_ = 0, palette_sets_ = 0;
    std::vector<std::uint8_t> control_glyphs_;
    std::map<int, std::vector<std::uint8_t>> fonts_;
    std::array<std::string, 16> palette_{};
    std::vector<std::string> unknown_;
};

}  // namespace platform::terminal::testing
