#include "platform/front_ends/terminal/terminal_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::terminal {

namespace {

int Distance(Rgb a, int r, int g, int b) {
    int dr = a.r - r, dg = a.g - g, db = a.b - b;
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// The standard 16 colours in the ANSI order, as a VGA shows them.
constexpr std::array<Rgb, 16> AnsiColours = {{
    {0, 0, 0},
    {170, 0, 0},
    {0, 170, 0},
    {170, 85, 0},
    {0, 0, 170},
    {170, 0, 170},
    {0, 170, 170},
    {170, 170, 170},
    {85, 85, 85},
    {255, 85, 85},
    {85, 255, 85},
    {255, 255, 85},
    {85, 85, 255},
    {255, 85, 255},
    {85, 255, 255},
    {255, 255, 255},
}};

constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Nearest_Level(int c) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(c - CubeLevels[i]) < std::abs(c - CubeLevels[best])) best = i;
    return best;
}

// The bytes of one control sequence, gathered here and written out in one
// append: a changing screen takes a pen or a motion for nearly every cell,
// and a string's appends byte by byte cost more than the rest of the
// writer.  The longest sequence (a true-colour pen, a motion to a cell
// beyond 10^9) is well within its room.
class Sequence {
public:
    Sequence& operator<<(std::string_view text) {
        std::memcpy(bytes_.data() + size_, text.data(), text.size());
        size_ += text.size();
        return *this;
    }
    Sequence& operator<<(char c) {
        bytes_[size_++] = c;
        return *this;
    }
    Sequence& Number(int n) {
        size_ = std::size_t(std::to_chars(bytes_.data() + size_, bytes_.data() + bytes_.size(), n).ptr - bytes_.data());
        return *this;
    }
    std::size_t Size() const { return size_; }
    std::string_view View() const { return {bytes_.data(), size_}; }

private:
    std::array<char, 64> bytes_;
    std::size_t size_ = 0;
};

// The shortest bytes that move a cursor to (Column, Row): from anywhere,
// or, where it is known to stand at (From_Column, From_Row), by the
// relative motions that fit.
Sequence Motion(bool known, int from_column, int from_row, int column, int row) {
    // Absolute: CSI row ; column H, shortened where a parameter is 1.
    Sequence best;
    best << "\x1b[";
    if (row > 0 || column > 0) best.Number(row + 1);
    if (column > 0) {
        best << ';';
        best.Number(column + 1);
    }
    best << 'H';
    if (!known) return best;
    auto consider = [&](const Sequence& candidate) {
        if (candidate.Size() < best.Size()) best = candidate;
    };
    // CSI n <final>, the count left out where it is 1.
    auto relative = [](int n, char final) {
        Sequence s;
        s << "\x1b[";
        if (n != 1) s.Number(n);
        s << final;
        return s;
    };
    auto control = [](char c) {
        Sequence s;
        s << c;
        return s;
    };
    if (row == from_row) {
        if (column > from_column) consider(relative(column - from_column, 'C'));
        if (column < from_column)
            consider(from_column - column == 1 ? control('\b') : relative(from_column - column, 'D'));
        if (column == 0) consider(control('\r'));
        Sequence absolute_column;
        absolute_column << "\x1b[";
        absolute_column.Number(column + 1) << 'G';
        consider(absolute_column);
    } else if (column == from_column) {
        consider(row > from_row ? relative(row - from_row, 'B') : relative(from_row - row, 'A'));
    }
    return best;
}

// A frame has few colours (16 attributes' worth, a fade step's): the
// nearest entries found last are kept, by colour, so that a frame of 2000
// cells searches only for colours it has not met before.
template <int (*Search)(Rgb)>
int Remembered(Rgb colour) {
    struct Entry {
        std::uint32_t key = ~0u;
        int index = 0;
    };
    static std::array<Entry, 64> entries;
    const std::uint32_t key = std::uint32_t(colour.r) << 16 | std::uint32_t(colour.g) << 8 | colour.b;
    Entry& e = entries[(key * 2654435761u) >> 26];
    if (e.key != key) e = {key, Search(colour)};
    return e.index;
}

int Search_Ansi16(Rgb colour) {
    int best = 0, best_distance = INT_MAX;
    for (int i = 0; i < 16; ++i) {
        int d = Distance(colour, AnsiColours[i].r, AnsiColours[i].g, AnsiColours[i].b);
        if (d < best_distance) best = i, best_distance = d;
    }
    return best;
}

int Search_256(Rgb colour) {
    int r = Nearest_Level(colour.r), g = Nearest_Level(colour.g), b = Nearest_Level(colour.b);
    int cube = 16 + 36 * r + 6 * g + b;
    int cube_distance = Distance(colour, CubeLevels[r], CubeLevels[g], CubeLevels[b]);
    int grey_step = std::clamp((colour.r + colour.g + colour.b) / 3 - 8 + 5, 0, 239) / 10;
    int grey = 8 + 10 * std::min(grey_step, 23);
    int grey_distance = Distance(colour, grey, grey, grey);
    return grey_distance < cube_distance ? 232 + std::min(grey_step, 23) : cube;
}

}  // namespace

int Nearest_Ansi16(Rgb colour) { return Remembered<Search_Ansi16>(colour); }

int Nearest_256(Rgb colour) { return Remembered<Search_256>(colour); }

Pen Pen_For(Rgb fg, Rgb bg, ColourMode mode) {
    Pen pen;
    switch (mode) {
        case ColourMode::TrueColour:
            pen.fg = std::uint32_t(fg.r) << 16 | std::uint32_t(fg.g) << 8 | fg.b;
            pen.bg = std::uint32_t(bg.r) << 16 | std::uint32_t(bg.g) << 8 | bg.b;
            break;
        case ColourMode::Palette256:
            pen.fg = std::uint32_t(Nearest_256(fg));
            pen.bg = std::uint32_t(Nearest_256(bg));
            break;
        case ColourMode::Ansi16:
            pen.fg = std::uint32_t(Nearest_Ansi16(fg));
            pen.bg = std::uint32_t(Nearest_Ansi16(bg));
            break;
        case ColourMode::Monochrome:
            // As a monochrome adapter shows colours: any background but
            // black is reverse video, and bright text (white, yellow, the
            // light colours, not dark grey) is bold.
            pen.reverse = Nearest_Ansi16(bg) != 0;
            pen.bold = Nearest_Ansi16(fg) > 8;
            break;
    }
    return pen;
}

std::size_t TerminalWriter::Move_Cost(int column, int row) const {
    if (cursor_known_ && column == column_ && row == row_) return 0;
    return Motion(cursor_known_, column_, row_, column, row).Size();
}

void TerminalWriter::Move_To(int column, int row) {
    if (cursor_known_ && column == column_ && row == row_) return;
    out_.append(Motion(cursor_known_, column_, row_, column, row).View());
    cursor_known_ = true;
    column_ = column;
    row_ = row;
}

void TerminalWriter::Set_Pen(const Pen& pen) {
    if (pen_known_ && pen == pen_) return;
    Sequence sgr;
    sgr << "\x1b[";
    if (mode_ == ColourMode::Monochrome) {
        sgr << '0';
        if (pen.bold) sgr << ";1";
        if (pen.reverse) sgr << ";7";
    } else {
        bool first = true;
        // The next parameter, after a ';' unless it is the first.
        auto part = [&]() -> Sequence& {
            if (!first) sgr << ';';
            first = false;
            return sgr;
        };
        // Boldness going with a bright foreground: a change of it starts
        // the pen afresh (SGR 0), as not every such terminal knows SGR 22.
        bool full = !pen_known_ || (bright_by_bold_ && (pen.fg >= 8) != (pen_.fg >= 8));
        if (full) part() << '0';
        if (full && bright_by_bold_ && pen.fg >= 8 && mode_ == ColourMode::Ansi16) part() << '1';
        auto colour = [&](std::uint32_t c, bool background) {
            Sequence& s = part();
            switch (mode_) {
                case ColourMode::TrueColour:
                    s << (background ? "48;2;" : "38;2;");
                    s.Number(int(c >> 16)) << ';';
                    s.Number(int((c >> 8) & 0xFF)) << ';';
                    s.Number(int(c & 0xFF));
                    break;
                case ColourMode::Palette256:
                    s << (background ? "48;5;" : "38;5;");
                    s.Number(int(c));
                    break;
                default:
                    if (bright_by_bold_ && !background) c &= 7;
                    s.Number(int(c < 8 ? (background ? 40 : 30) + c : (background ? 100 : 90) + c - 8));
                    break;
            }
        };
        if (full || pen.fg != pen_.fg) colour(pen.fg, false);
        if (full || pen.bg != pen_.bg) colour(pen.bg, true);
    }
    sgr << 'm';
    out_.append(sgr.View());
    pen_ = pen;
    pen_known_ = true;
}

void TerminalWriter::Put(std::uint8_t code) {
    const TerminalCharset::Glyph& glyph = charset_.Glyph_Of(code);
    if (glyph.alternate != alternate_) {
        out_ += glyph.alternate ? charset_.Alternate_On() : charset_.Alternate_Off();
        alternate_ = glyph.alternate;
    }
    out_.append(glyph.bytes.data(), glyph.size);
    ++column_;
    // At the last column the terminal holds the cursor there with a wrap
    // pending; where the next glyph goes then differs between terminals.
    if (column_ >= columns_) cursor_known_ = false;
}

std::size_t TerminalWriter::Put_Cost(std::uint8_t code) const {
    const TerminalCharset::Glyph& glyph = charset_.Glyph_Of(code);
    std::size_t cost = glyph.size;
    if (glyph.alternate != alternate_)
        cost += (glyph.alternate ? charset_.Alternate_On() : charset_.Alternate_Off()).size();
    return cost;
}

void TerminalWriter::End_Alternate() {
    if (!alternate_) return;
    out_ += charset_.Alternate_Off();
    alternate_ = false;
}

void TerminalWriter::Erase(int count) {
    Sequence erase;
    erase << "\x1b[";
    if (count != 1) erase.Number(count);
    erase << 'X';
    out_.append(erase.View());
}

}  // namespace platform::terminal
