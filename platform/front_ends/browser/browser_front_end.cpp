#include "platform/front_ends/browser/browser_front_end.h"

#include <dirent.h>
#include <emscripten.h>
#include <sys/stat.h>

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
    KeyDownEvent = 1,    // code; a = the key's character (0: none), b = modifier bits
    KeyUpEvent = 2,      // code
    MouseMoveEvent = 3,  // a, b = movement in mouse pixels
    MouseButtonEvent = 4,  // a = left held, b = right held
};
enum ModifierBit : int { ShiftBit = 1, CtrlBit = 2, AltBit = 4, NumLockBit = 8 };

// A wait for input wakes at least this often (the page may be hidden and
// its timers slowed; nothing is lost by waking).
constexpr std::uint64_t IdleLimitUs = 1000000;

}  // namespace

BrowserFrontEnd::BrowserFrontEnd() : start_ms_(emscripten_get_now()) {}

std::uint64_t BrowserFrontEnd::Now_Us() { return Clock_Us(); }

std::uint64_t BrowserFrontEnd::Clock_Us() const {
    const double ms = emscripten_get_now() - start_ms_;
    return ms <= 0 ? 0 : std::uint64_t(ms * 1000.0);
}

void BrowserFrontEnd::Program_Started(Machine& machine) {
    presented_ = false;
    files_.clear();
    Present(machine);
}

void BrowserFrontEnd::Delay(Machine& machine, std::uint64_t us) {
    // The deadline counts from now: the time spent drawing and handling
    // events is part of the wait.
    const std::uint64_t deadline = Now_Us() + us;
    for (;;) {
        Present(machine);
        const std::uint64_t now = Now_Us();
        if (now >= deadline) break;
        // A long wait wakes for the blink phases, so the cursor blinks on.
        std::uint64_t wake = deadline;
        if (const std::uint64_t change = Next_Change_Us(machine); change != 0 && change < wake) wake = change;
        emscripten_sleep(unsigned((wake - now + 999) / 1000));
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
    std::uint64_t wake = now + IdleLimitUs;
    if (const std::uint64_t change = Next_Change_Us(machine); change != 0 && change < wake) wake = change;
    pc_wait_for_event(double(wake - now) / 1000.0);
    End_If_Left();
    Take_Events(machine);
}

void BrowserFrontEnd::Tone(unsigned hz) { pc_tone(int(hz)); }

void BrowserFrontEnd::Program_Ended(Machine& machine, int status) {
    Offer_Saved_Files();
    Present(machine);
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
            case KeyUpEvent: Act(machine, keyboard_.Key_Up(code)); break;
            case MouseMoveEvent: machine.Mouse_Move_By(values[0], values[1]); break;
            case MouseButtonEvent: machine.Mouse_Buttons(values[0] != 0, values[1] != 0); break;
            default: break;
        }
    }
    return any;
}

void BrowserFrontEnd::Act(Machine& machine, const KeyAction& action) {
    switch (action.kind) {
        case KeyAction::Type: machine.Type_Key(action.key.scan, action.key.character); break;
        case KeyAction::Break: machine.Press_Ctrl_Break(); break;
        case KeyAction::Nothing: break;
    }
}

std::uint64_t BrowserFrontEnd::Next_Change_Us(const Machine& machine) const {
    const BlinkDependence depends = Blink_Dependence(machine.Display());
    if (!depends.cursor && !depends.text) return 0;
    const std::uint64_t phase = depends.cursor ? CursorPhaseFrames : TextBlinkPhaseFrames;
    const std::uint64_t frame = Frame_At_Us(Clock_Us());
    return Frame_Start_Us((frame / phase + 1) * phase);
}

void BrowserFrontEnd::Present(Machine& machine) {
    const std::uint64_t frame = Frame_At_Us(Now_Us());
    const BlinkDependence depends = Blink_Dependence(machine.Display());
    const bool cursor_phase = depends.cursor && Cursor_Shown_In(frame);
    const bool text_phase = depends.text && Blinking_Text_Shown_In(frame);
    if (presented_ && presented_generation_ == machine.Screen_Generation() &&
        presented_cursor_phase_ == cursor_phase && presented_text_phase_ == text_phase)
        return;
    presented_ = true;
    presented_generation_ = machine.Screen_Generation();
    presented_cursor_phase_ = cursor_phase;
    presented_text_phase_ = text_phase;

    Draw_Frame(machine.Display(), frame, picture_);
    // Only the rectangle that changed goes to the canvas (a blinking cursor
    // is one cell); a new size sends everything.
    const int width = picture_.width, height = picture_.height;
    const bool resized = rgba_.size() != std::size_t(width) * std::size_t(height) * 4;
    rgba_.resize(std::size_t(width) * std::size_t(height) * 4);
    int left = width, right = -1, top = height, bottom = -1;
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
    if (right >= 0) pc_present(rgba_.data(), width, height, left, top, right - left + 1, bottom - top + 1);
    if (pc_wants_state()) {
        const std::vector<std::uint8_t> state = Save_Vga_State(machine.Display(), frame);
        pc_state(state.data(), int(state.size()));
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
