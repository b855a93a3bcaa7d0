// The bytes that move the terminal's cursor, set its pen and put glyphs,
// keeping track of where the cursor stands and which attributes are set so
// that nothing is sent twice: a move only when the cursor is elsewhere, SGR
// only when the pen changes, the shortest of the cursor motions that fit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/front_ends/terminal/terminal_charset.h"
#include "platform/front_ends/terminal/terminal_profile.h"
#include "platform/pc/text_frame.h"

namespace platform::terminal {

// The terminal attributes of one cell in the terminal's own terms.
struct Pen {
    std::uint32_t fg = 0, bg = 0;  // 0xRRGGBB in truecolor, else a colour index
    bool bold = false, reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// The pen that shows Fg on Bg in Mode. Monochrome as a monochrome adapter
// shows colours: reverse video for any background but black, bold for
// bright text.
Pen Pen_For(Rgb fg, Rgb bg, ColourMode mode);
// The nearest colours of the 256-colour cube and grey ramp, and of the 16
// ANSI colours (0..7 normal, 8..15 bright, in the ANSI order).
int Nearest_256(Rgb colour);
int Nearest_Ansi16(Rgb colour);

class TerminalWriter {
public:
    // Columns: the terminal's width (writing its last column leaves the
    // cursor in the pending-wrap state, so its position is then unknown).
    // Charset: the bytes of each glyph (UTF-8 unless given).
    // Bright_By_Bold: the 16 colours' bright foregrounds as bold with
    // SGR 30-37 (a terminal of 8 colours), bright backgrounds SGR 100-107.
    TerminalWriter(ColourMode mode, int columns, const TerminalCharset& charset = TerminalCharset(),
                   bool bright_by_bold = false)
        : mode_(mode), columns_(columns), charset_(charset), bright_by_bold_(bright_by_bold) {}

    std::string& Out() { return out_; }

    // 0-based cell positions.
    void Move_To(int column, int row);
    void Set_Pen(const Pen& pen);
    // The glyph of code page 437 Code at the cursor in the current pen.
    void Put(std::uint8_t code);
    // Bytes Put writes for Code now (with a switch of character set).
    std::size_t Put_Cost(std::uint8_t code) const;
    // The alternate character set off again, if it is on: the bytes that
    // follow are text in the terminal's own character set.
    void End_Alternate();
    // Count blanks in the current pen from the cursor, which stays.
    void Erase(int count);

    bool Cursor_Known() const { return cursor_known_; }
    int Column() const { return column_; }
    int Row() const { return row_; }
    bool Pen_Known() const { return pen_known_; }
    const Pen& Current_Pen() const { return pen_; }
    // The terminal's state may be anything (after a resume, at the start).
    void Forget() {
        cursor_known_ = false;
        pen_known_ = false;
        alternate_ = false;
    }
    void Forget_Pen() { pen_known_ = false; }
    // The terminal is now Columns wide, its state unknown, as for a writer
    // made afresh (the bytes written keep their room).
    void Resize(int columns) {
        columns_ = columns;
        Forget();
        column_ = row_ = 0;
        pen_ = Pen{};
    }

    // Bytes Move_To would write.
    std::size_t Move_Cost(int column, int row) const;

private:
    ColourMode mode_;
    int columns_;
    TerminalCharset charset_;
    bool bright_by_bold_ = false;
    bool alternate_ = false;  // the alternate character set is on
    std::string out_;
    bool cursor_known_ = false, pen_known_ = false;
    int column_ = 0, row_ = 0;
    Pen pen_;
};

}  // namespace platform::terminal
