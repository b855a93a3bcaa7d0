// The output side of the terminal front end as a pure function of state:
// given the frame the program's screen shows and what the terminal shows
// now, the bytes that bring the terminal up to date.  Only changed cells are
// written, in runs; the pen is set only when it changes; the cursor follows
// the emulated one.  No device, no clock: the caller writes the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/front_ends/terminal/terminal_profile.h"
#include "platform/front_ends/terminal/terminal_writer.h"
#include "platform/pc/text_frame.h"

namespace platform::terminal {

// The part of the 80x25 screen the terminal shows, at its top left: the
// screen's cell (left + x, top + y) at terminal cell (x, y).
struct RenderView {
    int left = 0, top = 0;
    int columns = TextFrame::Columns, rows = TextFrame::Rows;
    friend bool operator==(const RenderView&, const RenderView&) = default;
};

struct RenderOptions {
    RenderView view;
    int terminal_columns = TextFrame::Columns;
    // Blinking cells show their glyph in this phase, only their background
    // in the other.
    bool blink_visible = true;
    // A line of plain text shown over the view's last row while not empty.
    std::string note;
};

// What the terminal shows: one entry per cell of the view, unknown until
// written.
class DisplayBuffer {
public:
    struct Cell {
        std::uint8_t code = 0;
        Pen pen;
        bool known = false;
    };
    // All unknown: every cell back to its first, all-zero state, in one
    // store rather than cell by cell (this runs at every resize and resume).
    void Forget() { std::memset(static_cast<void*>(cells_.data()), 0, sizeof cells_); }
    // Blank_By_Background: a blank looks the same in any text colour (true
    // in the colour modes), so only its background is compared.
    bool Shows(int x, int y, std::uint8_t code, const Pen& pen, bool blank_by_background = false) const {
        const Cell& c = cells_[y * TextFrame::Columns + x];
        if (!c.known || c.code != code) return false;
        if (blank_by_background && code == ' ') return c.pen.bg == pen.bg && c.pen.reverse == pen.reverse;
        return c.pen == pen;
    }
    void Set(int x, int y, std::uint8_t code, const Pen& pen) {
        Cell& c = cells_[y * TextFrame::Columns + x];
        c.code = code;
        c.pen = pen;
        c.known = true;
    }

private:
    std::array<Cell, TextFrame::Columns * TextFrame::Rows> cells_{};
    static_assert(std::is_trivially_copyable_v<Cell>);
};

// The emulated cursor cannot be seen: its cell's colours are both near
// black, as at the darkest steps of a fade (a PC draws the cursor in its
// cell's foreground colour, so it fades with the screen).  The terminal's
// cursor, drawn in the terminal's own colour, is hidden then.
bool Cursor_In_The_Dark(const TextFrame& frame);

class FrameRenderer {
public:
    explicit FrameRenderer(const TerminalProfile& profile)
        : profile_(profile), writer_(profile.colours, 80, profile.charset, profile.bright_by_bold) {}

    // The bytes that make the terminal show Frame; afterwards the renderer
    // takes the terminal to show it.  Empty when nothing changed.
    std::string Render(const TextFrame& frame, const RenderOptions& options);
    // The terminal's contents and modes are unknown (the start, a resize, a
    // resume): the next Render paints everything.
    void Invalidate();
    // The bytes that leave the cursor where the emulated cursor stands, so
    // that whatever follows on the terminal continues there.
    std::string Leave(const TextFrame& frame, const RenderOptions& options);

    // Frames above this many bytes are wrapped in synchronized output
    // (where the terminal knows the extended modes).
    static constexpr std::size_t SynchronizeAbove = 64;
    // Blank runs at least this long are erased (CSI n X) rather than written,
    // on a terminal with background colour erase.
    static constexpr int EraseFrom = 8;

private:
    struct Wanted {
        std::uint8_t code;
        Pen pen;
    };
    // What each cell of the view's row Y is to show.
    void Want_Row(const TextFrame& frame, const RenderOptions& options, int y,
                  std::array<Wanted, TextFrame::Columns>& wanted) const;
    void Draw_Row(const TextFrame& frame, const RenderOptions& options, int y);
    void Place_Cursor(const TextFrame& frame, const RenderOptions& options);
    int Cursor_Shape(const FrameCursor& cursor, int cell_height) const;

    TerminalProfile profile_;
    TerminalWriter writer_;
    DisplayBuffer shown_;
    RenderView shown_view_;
    int shown_terminal_columns_ = 0;
    enum class Known { Unknown, No, Yes };
    Known cursor_visible_ = Known::Unknown;
    int cursor_shape_ = -1;
};

}  // namespace platform::terminal
