// A small model of a terminal for the renderer's tests: it takes the bytes
// the renderer writes and keeps the cells, pens and cursor a terminal would
// show, and notes anything it does not expect (a control byte in text, an
// unknown sequence or mode, a write past the screen, a close of
// synchronized output never opened).  Its text comes in one character set:
// UTF-8, or one byte a cell as Latin-1, code page 437 or ASCII; the VT100
// line-drawing set is designated with ESC ( 0 or ESC ) 0 and shifted in
// with SO and SI, as terminfo's smacs and rmacs do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/front_ends/terminal/terminal_writer.h"
#include "platform/pc/text_codec.h"

namespace platform::terminal::testing {

enum class ModelCharset { Utf8, Latin1, Cp437, Ascii };

// The character a VT100 line-drawing letter shows, 0 for a letter it lacks.
inline char32_t Line_Drawing(char letter) {
    switch (letter) {
        case 'q':
            return U'\u2500';
        case 'x':
            return U'\u2502';
        case 'l':
            return U'\u250C';
        case 'k':
            return U'\u2510';
        case 'm':
            return U'\u2514';
        case 'j':
            return U'\u2518';
        case 't':
            return U'\u251C';
        case 'u':
            return U'\u2524';
        case 'w':
            return U'\u252C';
        case 'v':
            return U'\u2534';
        case 'n':
            return U'\u253C';
        case 'a':
            return U'\u2592';
        case '`':
            return U'\u25C6';
        case '~':
            return U'\u00B7';
        case 'f':
            return U'\u00B0';
        case 'g':
            return U'\u00B1';
        case 'y':
            return U'\u2264';
        case 'z':
            return U'\u2265';
        case '{':
            return U'\u03C0';
        case '}':
            return U'\u00A3';
        case '0':
            return U'\u2588';
        case '+':
            return U'\u2192';
        case ',':
            return U'\u2190';
        case '-':
            return U'\u2191';
        case '.':
            return U'\u2193';
        default:
            return 0;
    }
}

class TerminalModel {
public:
    struct Cell {
        char32_t glyph = U'?';
        Pen pen;
        bool line_drawing = false;  // drawn from the line-drawing set
    };
    TerminalModel(ColourMode mode, int columns = 80, int rows = 25, ModelCharset charset = ModelCharset::Utf8)
        : mode_(mode), columns_(columns), rows_(rows), charset_(charset), cells_(std::size_t(columns * rows)) {}

    // As made afresh with these arguments (every setting back to its
    // default), keeping the room of its cells: the fuzzer starts many
    // terminals an input.
    void Reset(ColourMode mode, int columns, int rows, ModelCharset charset = ModelCharset::Utf8);

    void Apply(std::string_view bytes);

    const Cell& At(int x, int y) const { return cells_[std::size_t(y * columns_ + x)]; }
    int Cursor_X() const { return x_; }
    int Cursor_Y() const { return y_; }
    bool Cursor_Visible() const { return cursor_visible_; }
    int Cursor_Shape() const { return cursor_shape_; }
    bool Synchronized() const { return synchronized_; }
    const std::vector<std::string>& Faults() const { return faults_; }
    // Without background colour erase, erased cells take the default
    // colours, as in GNU screen.
    void Set_Background_Colour_Erase(bool on) { bce_ = on; }
    // The terminal knows xterm's metaSendsEscape (1036); others note it as
    // an unknown mode, as kitty does.
    void Set_Knows_Meta_Sends_Escape(bool on) { knows_1036_ = on; }
    // The line-drawing set is the one in use now.
    bool Line_Drawing_On() const { return (shifted_ ? g1_graphics_ : g0_graphics_); }
    bool Mouse_Reports() const { return mouse_; }
    int Keyboard_Pushes() const { return pushes_; }

private:
    void Csi(std::string_view params, char final, bool question, bool space, char marker = 0);
    void Sgr(const std::vector<int>& p);
    void Put(char32_t c);

    ColourMode mode_;
    int columns_, rows_;
    ModelCharset charset_;
    std::vector<Cell> cells_;
    bool g0_graphics_ = false, g1_graphics_ = false, shifted_ = false;
    bool knows_1036_ = false, mouse_ = false;
    int pushes_ = 0;
    int x_ = 0, y_ = 0;
    bool wrap_pending_ = false;
    Pen pen_;
    bool cursor_visible_ = true;
    int cursor_shape_ = 0;
    bool synchronized_ = false;
    bool bce_ = true;
    std::vector<std::string> faults_;
    std::vector<int> params_;
};

inline void TerminalModel::Put(char32_t c) {
    if (wrap_pending_) {
        wrap_pending_ = false;
        x_ = 0;
        if (++y_ >= rows_) {
            faults_.push_back("scrolled");
            y_ = rows_ - 1;
        }
    }
    bool graphics = Line_Drawing_On() && c < 0x7F && Line_Drawing(char(c));
    if (graphics) c = Line_Drawing(char(c));
    Cell& cell = cells_[std::size_t(y_ * columns_ + x_)];
    cell.glyph = c;
    cell.pen = pen_;
    cell.line_drawing = graphics;
    if (x_ + 1 >= columns_)
        wrap_pending_ = true;
    else
        ++x_;
}

inline void TerminalModel::Reset(ColourMode mode, int columns, int rows, ModelCharset charset) {
    std::vector<Cell> cells = std::move(cells_);
    std::vector<std::string> faults = std::move(faults_);
    std::vector<int> params = std::move(params_);
    *this = TerminalModel(mode, 0, 0, charset);
    columns_ = columns;
    rows_ = rows;
    // Cleared in doubling copies of the first cell, not cell by cell.
    const std::size_t size = std::size_t(columns * rows);
    cells.resize(size);
    if (size > 0) cells[0] = Cell{};
    for (std::size_t done = 1; done < size; done *= 2) {
        std::memcpy(&cells[done], &cells[0], std::min(done, size - done) * sizeof(Cell));
    }
    faults.clear();
    cells_ = std::move(cells);
    faults_ = std::move(faults);
    params_ = std::move(params);
}

inline void TerminalModel::Sgr(const std::vector<int>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 0)
            pen_ = Pen{};
        else if (v == 1)
            pen_.bold = true;
        else if (v == 7)
            pen_.reverse = true;
        else if ((v == 38 || v == 48) && i + 1 < p.size()) {
            std::uint32_t c = 0;
            if (p[i + 1] == 2 && i + 4 < p.size()) {
                c = std::uint32_t(p[i + 2]) << 16 | std::uint32_t(p[i + 3]) << 8 | std::uint32_t(p[i + 4]);
                i += 4;
            } else if (p[i + 1] == 5 && i + 2 < p.size()) {
                c = std::uint32_t(p[i + 2]);
                i += 2;
            } else {
                faults_.push_back("bad extended colour");
            }
            (v == 38 ? pen_.fg : pen_.bg) = c;
        } else if (v >= 30 && v <= 37)
            pen_.fg = std::uint32_t(v - 30);
        else if (v >= 90 && v <= 97)
            pen_.fg = std::uint32_t(v - 90 + 8);
        else if (v >= 40 && v <= 47)
            pen_.bg = std::uint32_t(v - 40);
        else if (v >= 100 && v <= 107)
            pen_.bg = std::uint32_t(v - 100 + 8);
        else
            faults_.push_back("unknown SGR " + std::to_string(v));
    }
}

inline void TerminalModel::Csi(std::string_view params, char final, bool question, bool space, char marker) {
    // One list for every sequence: the fuzzers replay thousands a frame.
    std::vector<int>& p = params_;
    p.clear();
    int n = 0;
    bool any = false;
    for (char c : params) {
        if (c == ';') {
            p.push_back(any ? n : 0);
            n = 0;
            any = false;
        } else {
            n = n * 10 + (c - '0');
            any = true;
        }
    }
    if (any || !params.empty()) p.push_back(any ? n : 0);
    auto arg = [&](std::size_t i, int dflt) { return i < p.size() && p[i] != 0 ? p[i] : dflt; };
    if (marker == '>' || marker == '<') {
        // The keyboard protocol's push and pop.
        if (final == 'u')
            pushes_ += marker == '>' ? 1 : -1;
        else
            faults_.push_back(std::string("unknown sequence ") + marker + final);
        return;
    }
    if (question) {
        int mode = arg(0, 0);
        if (final == 'h' || final == 'l' || final == 's' || final == 'r') {
            bool on = final == 'h';
            if (mode == 1036 && !knows_1036_)
                faults_.push_back("unknown mode 1036");
            else if (mode == 1036) {
            } else if (final == 's' || final == 'r')
                faults_.push_back("save or restore of mode " + std::to_string(mode));
            else if (mode == 25)
                cursor_visible_ = on;
            else if (mode == 2026) {
                if (!on && !synchronized_) faults_.push_back("synchronized output closed while not open");
                synchronized_ = on;
            } else if (mode == 1000 || mode == 1003 || mode == 1006)
                mouse_ = on;
            else
                faults_.push_back("unknown mode " + std::to_string(mode));
        } else if (final == 'c') {
            cursor_shape_ = mode;
        } else if (final == 'u') {
            // the keyboard protocol's query
        } else {
            faults_.push_back(std::string("unknown private sequence ") + final);
        }
        return;
    }
    if (space) {
        if (final == 'q')
            cursor_shape_ = arg(0, 0);
        else
            faults_.push_back("unknown SP sequence");
        return;
    }
    bool moves = true;
    switch (final) {
        case 'H':
            y_ = arg(0, 1) - 1;
            x_ = arg(1, 1) - 1;
            break;
        case 'G':
            x_ = arg(0, 1) - 1;
            break;
        case 'C':
            x_ += arg(0, 1);
            break;
        case 'D':
            x_ -= arg(0, 1);
            break;
        case 'A':
            y_ -= arg(0, 1);
            break;
        case 'B':
            y_ += arg(0, 1);
            break;
        case 'X':
            moves = false;
            for (int i = 0; i < arg(0, 1) && x_ + i < columns_; ++i)
                cells_[std::size_t(y_ * columns_ + x_ + i)] = {U' ', bce_ ? pen_ : Pen{}};
            break;
        case 'm':
            moves = false;
            if (p.empty()) p.push_back(0);
            Sgr(p);
            break;
        case 'J':
            if (arg(0, 0) != 2) faults_.push_back("erase other than the screen");
            for (Cell& c : cells_) c = {U' ', bce_ ? pen_ : Pen{}};
            moves = false;
            break;
        case 'K':
            if (arg(0, 0) != 2) faults_.push_back("erase other than the line");
            for (int i = 0; i < columns_; ++i) cells_[std::size_t(y_ * columns_ + i)] = {U' ', bce_ ? pen_ : Pen{}};
            moves = false;
            break;
        case 'n':
            moves = false;
            break;  // a report asked for
        case 'c':
            moves = false;
            break;  // the device attributes asked for
        case 't':
            moves = false;
            break;  // a window size asked for
        default:
            faults_.push_back(std::string("unknown CSI ") + final);
            return;
    }
    if (moves) wrap_pending_ = false;
    if (x_ < 0 || x_ >= columns_ || y_ < 0 || y_ >= rows_) faults_.push_back("cursor off screen");
}

inline void TerminalModel::Apply(std::string_view b) {
    std::size_t i = 0;
    while (i < b.size()) {
        auto c = static_cast<unsigned char>(b[i]);
        if (c == 0x1B) {
            if (i + 2 < b.size() && (b[i + 1] == '(' || b[i + 1] == ')')) {
                // Designates the line-drawing set (0) or ASCII (B) as G0 or G1.
                bool graphics = b[i + 2] == '0';
                if (b[i + 2] != '0' && b[i + 2] != 'B') faults_.push_back("unknown character set");
                (b[i + 1] == '(' ? g0_graphics_ : g1_graphics_) = graphics;
                i += 3;
            } else if (i + 1 < b.size() && b[i + 1] == '[') {
                std::size_t j = i + 2;
                bool question = j < b.size() && b[j] == '?';
                if (question) ++j;
                char marker = 0;
                if (!question && j < b.size() && (b[j] == '>' || b[j] == '<')) marker = b[j++];
                std::size_t start = j;
                while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) ++j;
                bool space = j < b.size() && b[j] == ' ';
                std::size_t end = j;
                if (space) ++j;
                if (j >= b.size()) {
                    faults_.push_back("truncated CSI");
                    return;
                }
                Csi(b.substr(start, end - start), b[j], question, space, marker);
                i = j + 1;
            } else {
                faults_.push_back("escape other than CSI");
                i += 2;
            }
        } else if (c == '\r') {
            x_ = 0;
            wrap_pending_ = false;
            ++i;
        } else if (c == '\b') {
            if (!wrap_pending_ && x_ > 0) --x_;
            wrap_pending_ = false;
            ++i;
        } else if (c == 0x0E || c == 0x0F) {  // SO, SI
            shifted_ = c == 0x0E;
            ++i;
        } else if (c == 0x18) {  // CAN: ends any sequence, shows nothing
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            faults_.push_back("control byte " + std::to_string(int(c)) + " in text");
            ++i;
        } else if (charset_ != ModelCharset::Utf8) {
            // One byte, one cell.
            if (charset_ == ModelCharset::Latin1 && c >= 0x80 && c < 0xA0) faults_.push_back("C1 control in text");
            if (charset_ == ModelCharset::Ascii && c >= 0x80) faults_.push_back("a byte beyond ASCII");
            Put(charset_ == ModelCharset::Cp437 ? text::Cp437_To_Unicode(c) : char32_t(c));
            ++i;
        } else if (c < 0x80) {  // ASCII, a character of one byte
            Put(char32_t(c));
            ++i;
        } else {
            const text::Utf8Char u = text::Decode_Utf8(std::string_view(b).substr(i));
            if (u.status != text::Utf8Char::Ok) {
                faults_.push_back("bytes that are not UTF-8 in text");
                ++i;
                continue;
            }
            if (u.code_point >= 0x80 && u.code_point < 0xA0) faults_.push_back("C1 control in text");
            Put(u.code_point);
            i += u.length;
        }
    }
}

}  // namespace platform::terminal::testing
