#include "platform/front_ends/browser/browser_front_end.h"

#include <dirent.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/front_ends/browser/vga_state.h"
#include "platform/pc/machine.h"
#include "platform/run_time/program.h"

// The page's side, reached through the object the page hands the module as
// Module.pc (see page/pc_page.js).
// clang-format off
// The whole picture, of which the rectangle X, Y, W, H changed.
EM_JS(void, pc_present, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
    Module.pc.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, x, y, w, h);
});
EM_JS(int, pc_wants_state, (), { return Module.pc.wantsState() ? 1 : 0; });
EM_JS(void, pc_state, (const std::uint8_t* bytes, int size), {
    Module.pc.state(HEAPU8.slice(bytes, bytes + size));
});
// The next event into Code (up to 32 bytes, the key's KeyboardEvent.code)
// and Values; the kind, or 0 when none waits.
EM_JS(int, pc_take_event, (char* code, int* values), {
    const e = Module.pc.takeEvent();
    if (!e) return 0;
    stringToUTF8(e.code || "", code, 32);
    HEAP32[values >> 2] = e.a | 0;
    HEAP32[(values >> 2) + 1] = e.b | 0;
    return e.kind;
});
EM_ASYNC_JS(void, pc_wait_for_event, (double timeout_ms), {
    await Module.pc.waitForEvent(timeout_ms);
});
// Whether the page can blink the cursor itself, over the canvas.
EM_JS(int, pc_can_blink_cursor, (), { return Module.pc.canBlinkCursor() ? 1 : 0; });
// The cursor the page blinks over the canvas: the rectangle X, Y, W, H of
// the picture (W 0: none) in colour Rgb (0xRRGGBB), shown in the first
// Phase_Frames frames of every 2 * Phase_Frames of a display of Hz frames a
// second counted from Origin_Ms (on the clock of performance.now()).
EM_JS(void, pc_cursor, (int x, int y, int w, int h, int rgb, double origin_ms, int phase_frames, int hz), {
    Module.pc.cursor(w > 0 ? { x, y, w, h, rgb, originMs: origin_ms, phaseFrames: phase_frames, hz } : null);
});
EM_JS(void, pc_tone, (int hz), { Module.pc.tone(hz); });
// The page started another run instead of this one.
EM_JS(int, pc_left, (), { return Module.pc.left ? 1 : 0; });
EM_JS(void, pc_file_saved, (const char* name, const std::uint8_t* bytes, int size), {
    Module.pc.fileSaved(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, pc_program_ended, (int status), { Module.pc.programEnded(status); });
// Whether the program holds typed input it has not saved.
EM_JS(void, pc_unsaved_input, (int holds), { Module.pc.setUnsavedInput(holds !== 0); });
// clang-format on

namespace platform::browser {

namespace {

// Event kinds, as page/pc_page.js numbers them.
enum EventKind : int {
    KeyDownEvent = 1,      // code; a = the key's character (0: none), b = modifier bits
    KeyUpEvent = 2,        // code
    MouseMoveEvent = 3,    // a, b = movement in mouse pixels
    MouseButtonEvent = 4,  // a = left held, b = right held
};
enum ModifierBit : int { ShiftBit = 1, CtrlBit = 2, AltBit = 4, NumLockBit = 8 };

// A wait for input wakes at least this often (the page may be hidden and
// its timers slowed; nothing is lost by waking).
constexpr std::uint64_t IdleLimitUs = 1000000;

// A frame that hides the cursor and shows blinking text as Frame does: the
// picture of Frame's screen without the cursor.
constexpr std::uint64_t Cursor_Hidden_Frame(std::uint64_t frame) {
    return Cursor_Shown_In(frame) ? frame + CursorPhaseFrames : frame;
}
static_assert(!Cursor_Shown_In(Cursor_Hidden_Frame(3)) && !Cursor_Shown_In(Cursor_Hidden_Frame(12)));
static_assert(Blinking_Text_Shown_In(Cursor_Hidden_Frame(3)) == Blinking_Text_Shown_In(3) &&
              Blinking_Text_Shown_In(Cursor_Hidden_Frame(16)) == Blinking_Text_Shown_In(16));

}  // namespace

BrowserFrontEnd::BrowserFrontEnd() : start_ms_(emscripten_get_now()) {}

std::uint64_t BrowserFrontEnd::Now_Us() { return Clock_Us(); }

std::uint64_t BrowserFrontEnd::Clock_Us() const {
    const double ms = emscripten_get_now() - start_ms_;
    return ms <= 0 ? 0 : std::uint64_t(ms * 1000.0);
}

void BrowserFrontEnd::Program_Started(Machine& machine) {
    presented_ = false;
    blinks_cursor_ = pc_can_blink_cursor() != 0;
    cursor_sent_ = CursorOverlay{};
    files_.clear();
    Present(machine, true);
}

void BrowserFrontEnd::Delay(Machine& machine, std::uint64_t us) {
    // The deadline counts from now: the time spent drawing and handling
    // events is part of the wait.
    const std::uint64_t deadline = Now_Us() + us;
    for (;;) {
        Present(machine);
        const std::uint64_t now = Now_Us();
        if (now >= deadline) break;
        // A long wait wakes for the blink phases, so the cursor blinks on,
        // and for the next display frame when a change waits for it.
        emscripten_sleep(unsigned((Wake_Us(machine, deadline) - now + 999) / 1000));
        End_If_Left();
        Take_Events(machine);
    }
    Take_Events(machine);
}

void BrowserFrontEnd::Pump(Machine& machine) { Take_Events(machine); }

void BrowserFrontEnd::Idle(Machine& machine) {
    Offer_Saved_Files();
    pc_unsaved_input(Holds_Unsaved_Input() ? 1 : 0);
    Present(machine);
    const std::uint64_t now = Now_Us();
    const std::uint64_t wake = Wake_Us(machine, now + IdleLimitUs);
    pc_wait_for_event(double(wake > now ? wake - now : 0) / 1000.0);
    End_If_Left();
    Take_Events(machine);
}

void BrowserFrontEnd::Tone(unsigned hz) { pc_tone(int(hz)); }

void BrowserFrontEnd::Program_Ended(Machine& machine, int status) {
    Offer_Saved_Files();
    // The last picture stays as the canvas shows it, the cursor in it as
    // in its frame: nothing blinks on over an ended run.
    blinks_cursor_ = false;
    Present(machine, true);
    pc_program_ended(status);
}

void BrowserFrontEnd::End_If_Left() {
    // A run the page has left ends at its next wait instead of running on
    // unseen.
    if (pc_left()) Halt(255);
}

bool BrowserFrontEnd::Take_Events(Machine& machine) {
    bool any = false;
    char code[32];
    int values[2];
    while (int kind = pc_take_event(code, values)) {
        any = true;
        switch (kind) {
            case KeyDownEvent: {
                KeyModifiers m;
                m.shift = values[1] & ShiftBit;
                m.ctrl = values[1] & CtrlBit;
                m.alt = values[1] & AltBit;
                m.num_lock = values[1] & NumLockBit;
                Act(machine, keyboard_.Key_Down(code, char32_t(values[0]), m));
                break;
            }
            case KeyUpEvent:
                Act(machine, keyboard_.Key_Up(code));
                break;
            case MouseMoveEvent:
                machine.Mouse_Move_By(values[0], values[1]);
                break;
            case MouseButtonEvent:
                machine.Mouse_Buttons(values[0] != 0, values[1] != 0);
                break;
            default:
                break;
        }
    }
    return any;
}

void BrowserFrontEnd::Act(Machine& machine, const KeyAction& action) {
    switch (action.kind) {
        case KeyAction::Type:
            machine.Type_Key(action.key.scan, action.key.character);
            break;
        case KeyAction::Break:
            machine.Press_Ctrl_Break();
            break;
        case KeyAction::Nothing:
            break;
    }
}

std::uint64_t BrowserFrontEnd::Wake_Us(const Machine& machine, std::uint64_t limit_us) {
    std::uint64_t wake = limit_us;
    // A change not shown yet, held back to the next display frame.
    if (presented_ && presented_generation_ != machine.Screen_Generation())
        wake = std::min(wake, Frame_Start_Us(presented_frame_ + 1));
    const BlinkDependence depends = Dependence(machine);
    // The cursor the page blinks over the canvas needs no wake.
    if ((depends.cursor && !Page_Blinks_Cursor(depends)) || depends.text) {
        const std::uint64_t phase = depends.cursor ? CursorPhaseFrames : TextBlinkPhaseFrames;
        const std::uint64_t frame = Frame_At_Us(Clock_Us());
        wake = std::min(wake, Frame_Start_Us((frame / phase + 1) * phase));
    }
    return wake;
}

const BlinkDependence& BrowserFrontEnd::Dependence(const Machine& machine) {
    if (!dependence_known_ || dependence_generation_ != machine.Screen_Generation()) {
        dependence_ = Blink_Dependence(machine.Display());
        dependence_generation_ = machine.Screen_Generation();
        dependence_known_ = true;
    }
    return dependence_;
}

bool BrowserFrontEnd::Page_Blinks_Cursor(const BlinkDependence& depends) const {
    // Blinking text turns with the cursor at every other phase: then the
    // canvas shows both, drawn again at each phase.
    return blinks_cursor_ && depends.cursor && !depends.text;
}

void BrowserFrontEnd::Present(Machine& machine, bool now_or_never) {
    const std::uint64_t frame = Frame_At_Us(Now_Us());
    const BlinkDependence depends = Dependence(machine);
    // While the page blinks the cursor, the canvas holds the picture
    // without it, the same in both phases.
    const bool page_blinks_cursor = Page_Blinks_Cursor(depends);
    const std::uint64_t drawn_frame = page_blinks_cursor ? Cursor_Hidden_Frame(frame) : frame;
    const bool cursor_phase = depends.cursor && Cursor_Shown_In(drawn_frame);
    const bool text_phase = depends.text && Blinking_Text_Shown_In(frame);
    const bool same_screen = presented_ && presented_generation_ == machine.Screen_Generation() &&
                             presented_page_blinks_cursor_ == page_blinks_cursor;
    if (same_screen && presented_cursor_phase_ == cursor_phase && presented_text_phase_ == text_phase) return;
    // At most one picture a display frame, as the display shows them; a
    // change within the frame shows at the next (Wake_Us wakes for it).
    if (presented_ && frame == presented_frame_ && !now_or_never) return;

    const int width = picture_.width, height = picture_.height;
    int left = 0, top = 0, right = -1, bottom = -1;
    CellBox cells;
    if (same_screen &&
        Draw_Blinking_Cells(machine.Display(), drawn_frame, picture_, presented_cursor_phase_ != cursor_phase,
                            presented_text_phase_ != text_phase, cells)) {
        // Only a blink phase turned: the cells it changes are drawn again
        // and sent (the cursor's is one cell).
        if (cells.columns > 0) {
            const int cell_width = width / TextFrame::Columns, cell_height = height / TextFrame::Rows;
            left = cells.column * cell_width;
            top = cells.row * cell_height;
            right = (cells.column + cells.columns) * cell_width - 1;
            bottom = (cells.row + cells.rows) * cell_height - 1;
            Copy_To_Rgba(left, top, right, bottom);
        }
    } else {
        Draw_Frame(machine.Display(), drawn_frame, picture_);
        Changed_To_Rgba(left, top, right, bottom);
    }
    presented_ = true;
    presented_page_blinks_cursor_ = page_blinks_cursor;
    presented_frame_ = frame;
    presented_generation_ = machine.Screen_Generation();
    presented_cursor_phase_ = cursor_phase;
    presented_text_phase_ = text_phase;
    if (right >= 0)
        pc_present(rgba_.data(), picture_.width, picture_.height, left, top, right - left + 1, bottom - top + 1);
    Send_Cursor(machine, page_blinks_cursor);
    if (pc_wants_state()) {
        const std::vector<std::uint8_t> state = Save_Vga_State(machine.Display(), frame);
        pc_state(state.data(), int(state.size()));
    }
}

void BrowserFrontEnd::Send_Cursor(const Machine& machine, bool page_blinks_cursor) {
    CursorOverlay cursor;
    if (page_blinks_cursor) {
        // The cursor's lines across its cell, in the cell's foreground, as
        // the frame function draws them.
        const TextFrame text = Draw_Text_Frame(machine.Display());
        const FrameCursor& c = text.cursor;
        if (c.visible && c.column >= 0 && c.column < TextFrame::Columns && c.row >= 0 && c.row < TextFrame::Rows &&
            c.start_line <= c.end_line && c.start_line < text.cell_height) {
            const int cell_width = picture_.width / TextFrame::Columns;
            const Rgb fg = text.At(c.column, c.row).fg;
            cursor.x = c.column * cell_width;
            cursor.y = c.row * text.cell_height + c.start_line;
            cursor.w = cell_width;
            cursor.h = std::min(c.end_line, text.cell_height - 1) - c.start_line + 1;
            cursor.rgb = fg.r << 16 | fg.g << 8 | fg.b;
        }
    }
    if (cursor == cursor_sent_) return;
    cursor_sent_ = cursor;
    pc_cursor(cursor.x, cursor.y, cursor.w, cursor.h, cursor.rgb, start_ms_, int(CursorPhaseFrames), int(DisplayHz));
}

void BrowserFrontEnd::Copy_To_Rgba(int left, int top, int right, int bottom) {
    const std::size_t width = std::size_t(picture_.width);
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* from = &picture_.rgb[(std::size_t(y) * width + std::size_t(left)) * 3];
        std::uint8_t* to = &rgba_[(std::size_t(y) * width + std::size_t(left)) * 4];
        for (int x = left; x <= right; ++x, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 0xFF;
        }
    }
}

void BrowserFrontEnd::Changed_To_Rgba(int& left, int& top, int& right, int& bottom) {
    // The rectangle of the picture that differs from the one shown goes to
    // the canvas; a new size sends everything.
    const int width = picture_.width, height = picture_.height;
    const bool resized = rgba_.size() != std::size_t(width) * std::size_t(height) * 4;
    rgba_.resize(std::size_t(width) * std::size_t(height) * 4);
    left = width;
    right = -1;
    top = height;
    bottom = -1;
    const std::uint8_t* from = picture_.rgb.data();
    std::uint8_t* to = rgba_.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, from += 3, to += 4) {
            if (!resized && to[0] == from[0] && to[1] == from[1] && to[2] == from[2]) continue;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 0xFF;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            bottom = y;
        }
    }
}

void BrowserFrontEnd::Offer_Saved_Files() {
    // The program writes its files into the current folder of the page's
    // file system; a file that is new or whose contents changed is offered.
    DIR* dir = opendir(".");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (name == "." || name == ".." || stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::FILE* f = std::fopen(name.c_str(), "rb");
        if (!f) continue;
        std::string contents;
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) contents.append(buffer, n);
        std::fclose(f);
        auto known = files_.find(name);
        if (known != files_.end() && known->second == contents) continue;
        files_[name] = contents;
        pc_file_saved(name.c_str(), reinterpret_cast<const std::uint8_t*>(contents.data()), int(contents.size()));
    }
    closedir(dir);
}

}  // namespace platform::browser
