#include "platform/front_ends/terminal/frame_renderer.h"

#include <algorithm>
#include <string_view>

#include "platform/front_ends/terminal/terminal_bbs.h"

namespace platform::terminal {

namespace {

constexpr Rgb NoteText{0, 0, 0}, NoteBackground{170, 170, 170};

bool Is_Blank(std::uint8_t code) { return code == ' '; }

// Each channel at most this: too dark for a cursor drawn in it to be seen.
constexpr int NearBlack = 40;

bool Near_Black(Rgb c) { return c.r <= NearBlack && c.g <= NearBlack && c.b <= NearBlack; }

}  // namespace

bool Cursor_In_The_Dark(const TextFrame& frame) {
    const FrameCursor& c = frame.cursor;
    if (c.column < 0 || c.column >= TextFrame::Columns || c.row < 0 || c.row >= TextFrame::Rows) return false;
    const FrameCell& cell = frame.At(c.column, c.row);
    return Near_Black(cell.fg) && Near_Black(cell.bg);
}

void FrameRenderer::Invalidate() {
    shown_.Forget();
    writer_.Forget();
    cursor_visible_ = Known::Unknown;
    cursor_shape_ = -1;
}

void FrameRenderer::Want_Row(const TextFrame& frame, const RenderOptions& options, int y,
                             std::array<Wanted, TextFrame::Columns>& wanted) const {
    const int columns = options.view.columns;
    if (!options.note.empty() && y == options.view.rows - 1) {
        const Pen pen = Pen_For(NoteText, NoteBackground, profile_.colours);
        for (int x = 0; x < columns; ++x) {
            std::size_t i = std::size_t(x);
            char c = i < options.note.size() ? options.note[i] : ' ';
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = ' ';
            wanted[i] = {std::uint8_t(c), pen};
        }
        return;
    }
    const FrameCell* const row = &frame.At(options.view.left, options.view.top + y);
    for (int x = 0; x < columns; ++x) {
        const FrameCell& cell = row[x];
        // The hidden phase of a blinking cell shows its background only.
        const bool hidden = cell.blink && !options.blink_visible;
        const Rgb& fg = hidden ? cell.bg : cell.fg;
        std::uint8_t code = cell.character;
        // Code 0 shows blank like the space; text in its own background
        // colour is invisible, and in monochrome that can only be drawn as
        // blanks.
        if (code == 0 || (profile_.colours == ColourMode::Monochrome && fg == cell.bg)) code = ' ';
        Wanted& w = wanted[std::size_t(x)];
        w.code = code;
        // The terminal's palette holds the attribute colours: the pen names them.
        if (profile_.palette_by_osc && profile_.colours == ColourMode::Ansi16) {
            w.pen = Pen{};
            w.pen.fg = std::uint32_t(Ansi_Index(hidden ? cell.background : cell.foreground));
            w.pen.bg = std::uint32_t(Ansi_Index(cell.background));
        } else {
            w.pen = Pen_For(fg, cell.bg, profile_.colours);
        }
    }
}

void FrameRenderer::Draw_Row(const TextFrame& frame, const RenderOptions& options, int y) {
    const int columns = options.view.columns;
    std::array<Wanted, TextFrame::Columns> wanted;
    Want_Row(frame, options, y, wanted);
    // In colour a blank shows its background alone: a blank whose text
    // colour alone changed (a fade) is not rewritten.
    const bool blank_by_background = profile_.colours != ColourMode::Monochrome;
    auto changed = [&](int x) { return !shown_.Shows(x, y, wanted[x].code, wanted[x].pen, blank_by_background); };
    auto same_look = [&](int a, const Pen& pen) {
        if (blank_by_background && Is_Blank(wanted[a].code)) return wanted[a].pen.bg == pen.bg && !pen.reverse;
        return wanted[a].pen == pen;
    };

    int x = 0;
    while (x < columns) {
        if (!changed(x)) {
            // Inside a run, rewriting a few unchanged cells can be cheaper
            // than moving over them.
            if (writer_.Cursor_Known() && writer_.Row() == y && writer_.Column() == x && writer_.Pen_Known()) {
                int next = x + 1;
                while (next < columns && next < x + 6 && !changed(next)) ++next;
                if (next < columns && changed(next)) {
                    std::size_t bridge = 0;
                    bool same_pen = true;
                    for (int i = x; i < next; ++i) {
                        bridge += writer_.Put_Cost(wanted[i].code);
                        same_pen = same_pen && same_look(i, writer_.Current_Pen());
                    }
                    if (same_pen && bridge <= writer_.Move_Cost(next, y)) {
                        for (int i = x; i < next; ++i) writer_.Put(wanted[i].code);
                        x = next;
                        continue;
                    }
                }
            }
            ++x;
            continue;
        }
        // A long run of blanks in one pen is erased in one sequence where
        // the erased cells take the pen's background (reverse video does
        // not carry over, so that pen is written out; so is every pen on a
        // terminal that erases in its default colours).
        if (profile_.background_colour_erase && Is_Blank(wanted[x].code) && !wanted[x].pen.reverse) {
            int end = x;
            while (end < columns && Is_Blank(wanted[end].code) && same_look(end, wanted[x].pen)) ++end;
            // Trailing cells that already show blanks need not be counted.
            int last = end;
            while (last > x && !changed(last - 1)) --last;
            if (last - x >= EraseFrom) {
                writer_.Move_To(x, y);
                writer_.Set_Pen(wanted[x].pen);
                writer_.Erase(last - x);
                for (int i = x; i < last; ++i) shown_.Set(i, y, wanted[i].code, wanted[i].pen);
                x = last;
                continue;
            }
        }
        writer_.Move_To(x, y);
        writer_.Set_Pen(wanted[x].pen);
        writer_.Put(wanted[x].code);
        shown_.Set(x, y, wanted[x].code, wanted[x].pen);
        ++x;
    }
}

int FrameRenderer::Cursor_Shape(const FrameCursor& cursor, int cell_height) const {
    int height = cursor.end_line - cursor.start_line + 1;
    int h = std::max(cell_height, 1);
    if (profile_.cursor == CursorDialect::LinuxConsole) {
        // 2 underline, 3 lower third, 4 lower half, 5 two thirds, 6 block.
        if (4 * height <= h) return 2;
        if (3 * height <= h) return 3;
        if (2 * height <= h) return 4;
        if (3 * height <= 2 * h) return 5;
        return 6;
    }
    // DECSCUSR: 1 blinking block, 3 blinking underline, as a PC's cursor blinks.
    return 2 * height >= h ? 1 : 3;
}

void FrameRenderer::Place_Cursor(const TextFrame& frame, const RenderOptions& options) {
    const FrameCursor& c = frame.cursor;
    const RenderView& v = options.view;
    int x = c.column - v.left, y = c.row - v.top;
    bool visible = c.visible && x >= 0 && x < v.columns && y >= 0 && y < v.rows && !Cursor_In_The_Dark(frame);
    std::string& out = writer_.Out();
    if (!visible) {
        if (cursor_visible_ != Known::No) out += "\x1b[?25l";
        cursor_visible_ = Known::No;
        return;
    }
    writer_.Move_To(x, y);
    int shape = Cursor_Shape(c, frame.cell_height);
    if (profile_.extended_modes && shape != cursor_shape_) {
        if (profile_.cursor == CursorDialect::LinuxConsole)
            out += "\x1b[?" + std::to_string(shape) + "c";
        else
            out += "\x1b[" + std::to_string(shape) + " q";
        cursor_shape_ = shape;
    }
    if (cursor_visible_ != Known::Yes) out += "\x1b[?25h";
    cursor_visible_ = Known::Yes;
}

std::string FrameRenderer::Render(const TextFrame& frame, const RenderOptions& options) {
    if (!(options.view == shown_view_) || options.terminal_columns != shown_terminal_columns_) {
        Invalidate();
        shown_view_ = options.view;
        shown_terminal_columns_ = options.terminal_columns;
        writer_.Resize(options.terminal_columns);
    }
    // The writer's bytes keep their room from frame to frame; the caller
    // gets a copy.
    std::string& body = writer_.Out();
    body.clear();
    for (int y = 0; y < options.view.rows; ++y) Draw_Row(frame, options, y);
    // Whatever follows a frame is text in the terminal's own set.
    writer_.End_Alternate();
    Place_Cursor(frame, options);
    if (profile_.extended_modes && body.size() > SynchronizeAbove) {
        static constexpr std::string_view Begin = "\x1b[?2026h", End = "\x1b[?2026l";
        std::string framed;
        framed.reserve(Begin.size() + body.size() + End.size());
        framed.append(Begin).append(body).append(End);
        body.clear();
        return framed;
    }
    std::string out = body;
    body.clear();
    return out;
}

std::string FrameRenderer::Leave(const TextFrame& frame, const RenderOptions& options) {
    std::string& body = writer_.Out();
    body.clear();
    const RenderView& v = options.view;
    int x = std::clamp(frame.cursor.column - v.left, 0, v.columns - 1);
    int y = std::clamp(frame.cursor.row - v.top, 0, v.rows - 1);
    writer_.Move_To(x, y);
    std::string out = body;
    body.clear();
    return out;
}

}  // namespace platform::terminal
