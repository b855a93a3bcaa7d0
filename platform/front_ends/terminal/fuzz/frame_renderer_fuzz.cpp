// Fuzz target: the terminal frame renderer on any screens, attributes,
// palettes, DAC contents, cursors, views and notes, frame after frame.
//
// What must hold after every frame, replayed on the model terminal of the
// renderer's tests (erasing in the current background colour or in the
// default one, as the profile says):
// - no control byte of cell content (nor of the note) reaches the
//   terminal, whatever its character set (UTF-8, code page 437, 8-bit sets
//   with or without a line-drawing set), no unknown sequence, nothing
//   written past the terminal's edge, no scrolling;
// - the terminal shows exactly the frame: each cell's glyph in the pen its
//   colours give (a blank only by its background) in the glyph its
//   character set has for it, the note over the view's last row, the
//   cursor where the emulated one stands, or hidden (also where its cell
//   is dark on dark).
// A resize or a resume (the renderer invalidated, as the front end does)
// starts over on a terminal whose contents are unknown; the view may also
// move over a small terminal between frames.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/front_ends/terminal/frame_renderer.h"
#include "platform/front_ends/terminal/terminal_charset.h"
#include "platform/pc/text_codec.h"
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-private-field"  // the model keeps its colour mode unread
#include "test_support/terminal_model.h"
#pragma clang diagnostic pop
#include "platform/pc/text_frame.h"
#include "platform/pc/vga.h"

namespace {

using namespace platform;
using namespace platform::terminal;
using testing::ModelCharset;
using testing::TerminalModel;

// The checking code and the input's bulk stores get no coverage feedback:
// only the renderer's paths are worth the fuzzer's attention, and hooks in
// loops over every cell cost more than the renderer itself.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

// The last frame's options and bytes, described with a fault (only then:
// building the text for every frame took a tenth of the time).
struct LastFrame {
    const RenderOptions* options = nullptr;
    int terminal_rows = 0;
    const std::string* bytes = nullptr;
} g_last;

std::string Context(const RenderOptions& o, int terminal_rows, const std::string& bytes);

[[noreturn]] NO_COVERAGE void Fail(const std::string& what) {
    const std::string context =
        g_last.options ? Context(*g_last.options, g_last.terminal_rows, *g_last.bytes) : "before the first frame";
    std::fprintf(stderr, "frame renderer fault: %s\n%s\n", what.c_str(), context.c_str());
    std::abort();
}

NO_COVERAGE std::string Context(const RenderOptions& o, int terminal_rows, const std::string& bytes) {
    std::string out = "view " + std::to_string(o.view.left) + "," + std::to_string(o.view.top) + " " +
                      std::to_string(o.view.columns) + "x" + std::to_string(o.view.rows) + " on a terminal of " +
                      std::to_string(o.terminal_columns) + "x" + std::to_string(terminal_rows) +
                      (o.note.empty() ? "" : ", a note") + "\nbytes: ";
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B)
            out += "\\e";
        else if (b < 0x20 || b >= 0x7F)
            out += "\\x" + std::to_string(b);
        else
            out += c;
    }
    return out;
}

constexpr Rgb kNoteText{0, 0, 0}, kNoteBackground{170, 170, 170};

std::string At(int x, int y) { return " at " + std::to_string(x) + "," + std::to_string(y); }

// What the terminal shows for a code: the glyph and whether it comes from
// the line-drawing set.
struct Shown {
    char32_t glyph = 0;
    bool line_drawing = false;
};

// The terminal's character sets: UTF-8, the PC's own, and 8-bit ones with
// and without a line-drawing set (xterm's, designated; the console's,
// shifted in and out).
struct Charset {
    TerminalCharset charset;
    ModelCharset model;
    std::array<Shown, 256> shown{};  // for each code, filled in once
};

const AlternateCharset kXtermAcs{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
const AlternateCharset kConsoleAcs{"++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f",
                                   "\x1b)0"};

// What the terminal shows for Code: its Unicode character on a UTF-8
// terminal, else the glyph the character set gives it, read back as the
// terminal reads its bytes (from the line-drawing set where so marked).
NO_COVERAGE Shown Shown_For(const Charset& set, std::uint8_t code) {
    if (set.model == ModelCharset::Utf8) return {text::Cp437_To_Unicode(code), false};
    const TerminalCharset::Glyph& g = set.charset.Glyph_Of(code);
    const auto b = static_cast<unsigned char>(g.bytes[0]);
    if (g.size != 1)
        Fail("a glyph of " + std::to_string(g.size) + " bytes in an 8-bit set for code " + std::to_string(code));
    if (g.alternate) return {testing::Line_Drawing(char(b)), true};
    return {set.model == ModelCharset::Cp437 ? text::Cp437_To_Unicode(b) : char32_t(b), false};
}

const std::vector<Charset>& Charsets() {
    static const std::vector<Charset> charsets = [] {
        std::vector<Charset> sets = {
            {TerminalCharset::Utf8(), ModelCharset::Utf8},
            {TerminalCharset::Cp437(), ModelCharset::Cp437},
            {TerminalCharset::For_Codeset("ISO-8859-1", kXtermAcs), ModelCharset::Latin1},
            {TerminalCharset::For_Codeset("ISO-8859-15", kConsoleAcs), ModelCharset::Latin1},
            {TerminalCharset::For_Codeset("ANSI_X3.4-1968"), ModelCharset::Ascii},
            {TerminalCharset::For_Codeset("ANSI_X3.4-1968", kXtermAcs), ModelCharset::Ascii},
        };
        for (Charset& set : sets) {
            for (int code = 0; code < 256; ++code) set.shown[std::size_t(code)] = Shown_For(set, std::uint8_t(code));
        }
        return sets;
    }();
    return charsets;
}

NO_COVERAGE void Check_Shows(const TerminalModel& model, const TextFrame& frame, ColourMode mode,
                             const RenderOptions& o, const Charset& set) {
    if (!model.Faults().empty()) Fail("terminal saw: " + model.Faults().front());
    const RenderView& v = o.view;
    const Pen note_pen = Pen_For(kNoteText, kNoteBackground, mode);
    // The pen of the last colours met (neighbours mostly share theirs),
    // kept by the colours packed in one number.
    const auto key = [](const Rgb& fg, const Rgb& bg) {
        return std::uint64_t(fg.r) << 40 | std::uint64_t(fg.g) << 32 | std::uint64_t(fg.b) << 24 |
               std::uint64_t(bg.r) << 16 | std::uint64_t(bg.g) << 8 | bg.b;
    };
    std::uint64_t last_key = ~std::uint64_t{0};
    Pen last_pen;
    for (int y = 0; y < v.rows; ++y) {
        const bool note_row = !o.note.empty() && y == v.rows - 1;
        const FrameCell* const row = &frame.At(v.left, v.top + y);
        for (int x = 0; x < v.columns; ++x) {
            std::uint8_t code;
            const Pen* pen;
            if (note_row) {
                const auto c =
                    static_cast<unsigned char>(std::size_t(x) < o.note.size() ? o.note[std::size_t(x)] : ' ');
                code = c < 0x20 || c >= 0x7F ? ' ' : c;
                pen = &note_pen;
            } else {
                const FrameCell& c = row[x];
                const Rgb& fg = c.blink && !o.blink_visible ? c.bg : c.fg;
                const std::uint64_t colours = key(fg, c.bg);
                code = c.character == 0 ? ' ' : c.character;
                if (mode == ColourMode::Monochrome && colours >> 24 == (colours & 0xFFFFFF)) code = ' ';
                if (colours != last_key) {
                    last_key = colours;
                    last_pen = Pen_For(fg, c.bg, mode);
                }
                pen = &last_pen;
            }
            const TerminalModel::Cell& shown = model.At(x, y);
            const Shown& want = set.shown[code];
            if (shown.glyph != want.glyph || shown.line_drawing != want.line_drawing) {
                Fail("wrong glyph" + At(x, y) + ": code " + std::to_string(code) + " shows U+" +
                     std::to_string(unsigned(shown.glyph)) + (shown.line_drawing ? " (line drawing)" : "") + " for U+" +
                     std::to_string(unsigned(want.glyph)) + " (decimal)");
            }
            if (code == ' ' ? shown.pen.bg != pen->bg || shown.pen.reverse != pen->reverse : !(shown.pen == *pen)) {
                Fail("wrong colours" + At(x, y));
            }
        }
    }
    const FrameCursor& c = frame.cursor;
    const int x = c.column - v.left, y = c.row - v.top;
    // A cursor on a cell dark on dark (a fade gone to black) is not shown.
    const bool visible = c.visible && x >= 0 && x < v.columns && y >= 0 && y < v.rows && !Cursor_In_The_Dark(frame);
    if (model.Cursor_Visible() != visible) Fail(visible ? "cursor hidden" : "cursor shown");
    if (visible && (model.Cursor_X() != x || model.Cursor_Y() != y)) Fail("cursor elsewhere" + At(x, y));
    if (model.Synchronized()) Fail("synchronized output left on");
}

// Text memory from Cells (characters and attributes in turn), repeated
// over the first 32 KiB of the planes.
NO_COVERAGE void Fill_Text(Vga& vga, const std::string& cells) {
    if (cells.empty()) return;
    constexpr std::uint32_t Size = 0x8000;
    std::uint8_t* const plane[2] = {vga.planes[0].data(), vga.planes[1].data()};
    // The pattern repeats in both planes after an even number of bytes:
    // stored once, then copied on in doubling runs.
    const std::uint32_t period = std::uint32_t(cells.size() % 2 == 0 ? cells.size() : 2 * cells.size());
    const std::uint32_t first = std::min(period, Size);
    for (std::uint32_t i = 0, k = 0; i < first; ++i, k = k + 1 == cells.size() ? 0 : k + 1) {
        plane[i & 1][i & ~1u] = std::uint8_t(cells[k]);
    }
    for (std::uint32_t done = first; done < Size;) {
        const std::uint32_t run = std::min(done, Size - done);
        for (std::uint8_t* p : plane) std::memcpy(p + done, p, run);
        done += run;
    }
}

// The whole DAC scaled by Step / 64.
NO_COVERAGE void Fade(Vga& vga, int step) {
    for (std::uint8_t& v : vga.dac.rgb) v = std::uint8_t(v * step / 64);
}

// The adapter's state as data gives it, on top of what a mode set leaves.
void Change_Vga(Vga& vga, FuzzedDataProvider& in, bool first) {
    if (first) Fill_Text(vga, in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 4000)));
    const int changes = in.ConsumeIntegralInRange(0, 64);
    for (int n = 0; n < changes && in.remaining_bytes() > 0; ++n) {
        switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0:
            case 1:
            case 2: {  // a run of cells
                const std::uint32_t at = in.ConsumeIntegralInRange<std::uint32_t>(0, 1999);
                const std::uint8_t character = in.ConsumeIntegral<std::uint8_t>();
                const std::uint8_t attribute = in.ConsumeIntegral<std::uint8_t>();
                const int length = in.ConsumeIntegralInRange(1, 90);
                const bool same = in.ConsumeBool();
                const std::uint32_t start = vga.crtc.Start_Address();
                for (int k = 0; k < length; ++k) {
                    const std::uint32_t cell = (start + at + std::uint32_t(k)) * 2 & 0xFFFF;
                    vga.planes[0][cell] = same ? character : std::uint8_t(character + k);
                    vga.planes[1][cell] = attribute;
                }
                break;
            }
            case 3: {  // DAC entries
                const int index = in.ConsumeIntegral<std::uint8_t>();
                const int count = in.ConsumeIntegralInRange(1, 16);
                for (int k = 0; k < count; ++k) {
                    const std::size_t at = std::size_t((index + k) % 256) * 3;
                    for (int channel = 0; channel < 3; ++channel) {
                        vga.dac.rgb[at + std::size_t(channel)] = in.ConsumeIntegral<std::uint8_t>();
                    }
                }
                break;
            }
            case 4:  // attribute controller: palette, mode control, colour select
                vga.attr.reg[in.ConsumeIntegralInRange<std::size_t>(0, 20)] = in.ConsumeIntegral<std::uint8_t>();
                break;
            case 5:  // cursor start and end, address, cell height
                vga.crtc.reg[in.PickValueInArray({0x09, 0x0A, 0x0B, 0x0E, 0x0F})] = in.ConsumeIntegral<std::uint8_t>();
                break;
            case 6:  // the whole fade: every entry scaled
                Fade(vga, in.ConsumeIntegralInRange(0, 64));
                break;
            default:  // display start, pel mask
                if (in.ConsumeBool()) {
                    vga.crtc.reg[in.ConsumeBool() ? 0x0C : 0x0D] = in.ConsumeIntegral<std::uint8_t>();
                } else {
                    vga.dac.pel_mask = in.ConsumeIntegral<std::uint8_t>();
                }
                break;
        }
    }
}

RenderOptions Options(FuzzedDataProvider& in, int& terminal_rows) {
    RenderOptions o;
    if (in.ConsumeIntegralInRange(0, 3) == 0) {  // a terminal smaller than the screen
        o.view.columns = in.ConsumeIntegralInRange(1, TextFrame::Columns);
        o.view.rows = in.ConsumeIntegralInRange(1, TextFrame::Rows);
        o.view.left = in.ConsumeIntegralInRange(0, TextFrame::Columns - o.view.columns);
        o.view.top = in.ConsumeIntegralInRange(0, TextFrame::Rows - o.view.rows);
    }
    o.terminal_columns = o.view.columns + in.ConsumeIntegralInRange(0, 3) * in.ConsumeIntegralInRange(0, 40);
    terminal_rows = o.view.rows + in.ConsumeIntegralInRange(0, 2);
    o.blink_visible = in.ConsumeBool();
    if (in.ConsumeIntegralInRange(0, 3) == 0) o.note = in.ConsumeRandomLengthString(120);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const ColourMode mode = in.PickValueInArray(
        {ColourMode::TrueColour, ColourMode::Palette256, ColourMode::Ansi16, ColourMode::Monochrome});
    const CursorDialect dialect = in.ConsumeBool() ? CursorDialect::Decscusr : CursorDialect::LinuxConsole;
    // From a default profile kept (one made afresh works out its UTF-8
    // glyphs each time).
    static const TerminalProfile kDefaultProfile;
    TerminalProfile profile = kDefaultProfile;
    profile.colours = mode;
    profile.cursor = dialect;
    profile.linux_console = dialect == CursorDialect::LinuxConsole;
    profile.background_colour_erase = in.ConsumeBool();
    profile.extended_modes = in.ConsumeBool();
    const Charset& set = Charsets()[in.ConsumeIntegralInRange<std::size_t>(0, Charsets().size() - 1)];
    profile.charset = set.charset;
    FrameRenderer renderer(profile);
    // A terminal that shows what it is sent, erasing as this one does, in
    // its character set, the line-drawing set made ready as the front end
    // does when it takes the terminal: one model, started afresh each time
    // (its cells keep their room from input to input).
    static TerminalModel terminal(mode);
    const auto new_terminal = [&](int columns, int rows) {
        terminal.Reset(mode, columns, rows, set.model);
        terminal.Set_Background_Colour_Erase(profile.background_colour_erase);
        terminal.Apply(set.charset.Alternate_Enable());
    };

    // The adapter as a mode set leaves it, copied over one kept from input
    // to input rather than a fresh 256 KiB allocated each time.
    static const Vga mode_3 = [] {
        Vga v;
        v.Set_Mode_3_Registers();
        v.Load_Standard_Dac();
        return v;
    }();
    static Vga vga;
    vga = mode_3;
    g_last = {};
    int terminal_rows = 0;
    RenderOptions options = Options(in, terminal_rows);
    new_terminal(options.terminal_columns, terminal_rows);

    TextFrame frame;
    std::string bytes;  // the last frame's, kept for a fault on leaving
    const int frames = in.ConsumeIntegralInRange(1, 6);
    for (int frame_no = 0; frame_no < frames; ++frame_no) {
        Change_Vga(vga, in, frame_no == 0);
        if (frame_no > 0) {
            switch (in.ConsumeIntegralInRange(0, 7)) {
                case 0:  // resized: as the front end does, the terminal is forgotten
                    options = Options(in, terminal_rows);
                    renderer.Invalidate();
                    new_terminal(options.terminal_columns, terminal_rows);
                    break;
                case 3:  // the view follows the cursor over a small terminal
                    options.view.left = in.ConsumeIntegralInRange(0, TextFrame::Columns - options.view.columns);
                    options.view.top = in.ConsumeIntegralInRange(0, TextFrame::Rows - options.view.rows);
                    break;
                case 1:  // resumed: whatever the terminal shows is unknown
                    renderer.Invalidate();
                    new_terminal(options.terminal_columns, terminal_rows);
                    break;
                case 2:  // the blink phase turns, the note comes or goes
                    options.blink_visible = !options.blink_visible;
                    if (in.ConsumeBool()) options.note = in.ConsumeRandomLengthString(120);
                    break;
                default:
                    break;
            }
        }
        frame = Draw_Text_Frame(vga);
        bytes = renderer.Render(frame, options);
        g_last = {&options, terminal_rows, &bytes};
        terminal.Apply(bytes);
        Check_Shows(terminal, frame, mode, options, set);
        if (!renderer.Render(frame, options).empty()) Fail("a frame drawn again writes more bytes");
    }
    // Leaving: the cursor ends where the emulated one stands, on the view.
    terminal.Apply(renderer.Leave(frame, options));
    if (!terminal.Faults().empty()) Fail("terminal saw on leaving: " + terminal.Faults().front());
    return 0;
}
