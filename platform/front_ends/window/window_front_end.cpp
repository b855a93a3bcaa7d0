#include "platform/front_ends/window/window_front_end.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/pc/machine.h"
#include "platform/pc/text_codec.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace platform::window {

namespace {

std::uint64_t Steady_Ns() {
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// One frame of the 70 Hz display: the shortest time between two pictures.
constexpr std::uint64_t FrameUs = 1000000 / DisplayHz;

// The code points of UTF-8 Text; malformed bytes are skipped.
std::vector<char32_t> Code_Points(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const platform::text::Utf8Char c = platform::text::Decode_Utf8(text.substr(i));
        if (c.status == platform::text::Utf8Char::Ok) out.push_back(c.code_point);
        i += std::max<std::size_t>(c.length, 1);
    }
    return out;
}

KeyModifiers Modifiers_Of(std::uint16_t mod) {
    KeyModifiers m;
    m.shift = mod & KMOD_SHIFT;
    m.ctrl = mod & KMOD_CTRL;
    m.alt = (mod & KMOD_ALT) && !(mod & KMOD_MODE);
    m.num_lock = mod & KMOD_NUM;
    return m;
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(WindowOptions options) : options_(options), audio_([this] { return Now_Us(); }) {}

WindowFrontEnd::~WindowFrontEnd() { Close(); }

bool WindowFrontEnd::Open(const std::string& title, std::string& error) {
    start_ns_ = Steady_Ns();
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display for a window (") + SDL_GetError() + ")";
        return false;
    }
    video_started_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    has_display_ = !(driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0));
    // SDL falls back to drawing nowhere when it finds no display; only when
    // asked for by name (tests, a headless machine) is that a window.
    if (!has_display_ && !SDL_getenv("SDL_VIDEODRIVER")) {
        error = "no display for a window (DISPLAY and WAYLAND_DISPLAY are not set, or no display answers)";
        Close();
        return false;
    }

    SDL_Rect usable{0, 0, 1280, 1024};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 1024};
    const Size size = Window_Size({720, 400}, {usable.w, usable.h}, options_.square_pixels);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options_.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    title_ = title;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
    if (!window_) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        Close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 360, 200);
    // The picture is drawn by the processor into the window's own image,
    // which goes to the display as it is (no GL context, no renderer), and
    // only the part that changed goes each time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window_)) {
        error = std::string("cannot draw in a window (") + SDL_GetError() + ")";
        Close();
        return false;
    }
    SDL_StartTextInput();
    audio_.Open();  // without a sound device the speaker stays silent
    open_ = true;
    return true;
}

void WindowFrontEnd::Close() {
    // The benchmark's figures of the whole run, when it asks for them.
    if (const char* figures = open_ ? SDL_getenv("WINDOW_BENCH_FIGURES") : nullptr) {
        if (std::FILE* f = std::fopen(figures, "a")) {
            std::fprintf(f, "%llu frames, %llu pixels drawn, first frame at %llu us\n",
                         static_cast<unsigned long long>(frames_presented_),
                         static_cast<unsigned long long>(pixels_drawn_),
                         static_cast<unsigned long long>(first_frame_us_));
            std::fprintf(f, "%llu frames from the last key to the end\n",
                         static_cast<unsigned long long>(frames_after_last_key_));
            std::fprintf(
                f,
                "the speaker opened %llu times, the longest from a tone that opened it to its first buffer %llu us\n",
                static_cast<unsigned long long>(audio_.Opens()),
                static_cast<unsigned long long>(audio_.Longest_Reopen_Us()));
            std::fclose(f);
        }
    }
    audio_.Close();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // SDL_Quit also lets go of what SDL took from the system (its message
    // bus connection among them).
    if (video_started_) SDL_Quit();
    video_started_ = false;
    open_ = false;
}

std::uint64_t WindowFrontEnd::Now_Us() { return (Steady_Ns() - start_ns_) / 1000; }

// ----- drawing -----

bool WindowFrontEnd::Needs_Frame(const Machine& machine, std::uint64_t now_us) {
    return open_ && repaint_.Due(machine.Screen_Generation(), now_us);
}

std::uint64_t WindowFrontEnd::Next_Change_Us(std::uint64_t now_us) const { return repaint_.Next_Change_Us(now_us); }

namespace {

// The rectangle of pixels in which pictures A and B (of one size) differ,
// looked for within Within only (they are the same outside it); empty when
// they are the same.
Box Changed_Rect(const VgaPicture& a, const VgaPicture& b, Box within) {
    const int x0 = std::max(0, within.x), x1 = std::min(a.width, within.x + within.w);
    const int y0 = std::max(0, within.y), y1 = std::min(a.height, within.y + within.h);
    if (x0 >= x1 || y0 >= y1) return {0, 0, 0, 0};
    const std::size_t row_bytes = std::size_t(a.width) * 3;
    const std::size_t span = std::size_t(x1 - x0) * 3;
    auto at = [&](const VgaPicture& p, int x, int y) {
        return &p.rgb[std::size_t(y) * row_bytes + std::size_t(x) * 3];
    };
    int top = -1, bottom = -1;
    for (int y = y0; y < y1; ++y) {
        if (std::memcmp(at(a, x0, y), at(b, x0, y), span) != 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    if (top < 0) return {0, 0, 0, 0};
    int left = x1, right = x0 - 1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* pa = at(a, 0, y);
        const std::uint8_t* pb = at(b, 0, y);
        int x = x0;
        while (x < left && std::memcmp(pa + x * 3, pb + x * 3, 3) == 0) ++x;
        left = std::min(left, x);
        x = x1 - 1;
        while (x > right && std::memcmp(pa + x * 3, pb + x * 3, 3) == 0) --x;
        right = std::max(right, x);
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

void WindowFrontEnd::Present(Machine& machine, std::uint64_t now_us) {
    const Vga& vga = machine.Display();
    if (machine.Screen_Generation() != dependence_generation_) {
        dependence_ = Blink_Dependence(vga);
        dependence_generation_ = machine.Screen_Generation();
    }
    // The pictures of one screen in its blink phases are drawn once each:
    // a blink then only shows the other one, and draws the cells between
    // the two again.
    const std::uint64_t frame = Frame_At_Us(now_us);
    const int phase = (dependence_.cursor && Cursor_Shown_In(frame) ? 1 : 0) |
                      (dependence_.text && Blinking_Text_Shown_In(frame) ? 2 : 0);
    const VgaPicture* old = picture_valid_ && shown_ >= 0 ? &phase_pictures_[std::size_t(shown_)] : nullptr;
    // A picture of this same screen in another cursor phase only (the
    // text's the same) differs from this one in the cursor's cell at most.
    const bool cursor_blink = old && (shown_ ^ phase) == 1 &&
                              phase_generation_[std::size_t(shown_)] == machine.Screen_Generation() &&
                              phase_generation_[std::size_t(phase)] == machine.Screen_Generation();
    if (phase_generation_[std::size_t(phase)] != machine.Screen_Generation()) {
        Draw_Frame(vga, frame, next_picture_);
        std::swap(next_picture_, phase_pictures_[std::size_t(phase)]);
        if (phase == shown_) old = picture_valid_ ? &next_picture_ : nullptr;
        phase_generation_[std::size_t(phase)] = machine.Screen_Generation();
    }
    const VgaPicture& now = phase_pictures_[std::size_t(phase)];
    // Only the dots that changed are drawn again: when a blink phase turns
    // that is the cursor's cell.
    Box changed{0, 0, now.width, now.height};
    const bool same_size = old && old->width == now.width && old->height == now.height;
    if (same_size) {
        Box within = changed;
        if (cursor_blink) {
            if (cursor_generation_ != machine.Screen_Generation()) {
                const FrameCursor c = Draw_Text_Frame(vga).cursor;
                const int w = now.width / TextFrame::Columns, h = now.height / TextFrame::Rows;
                cursor_cell_ = Box{c.column * w, c.row * h, w, h};
                cursor_generation_ = machine.Screen_Generation();
            }
            within = cursor_cell_;
        }
        changed = Changed_Rect(*old, now, within);
    }
    const bool everything = !same_size;
    shown_ = phase;
    Draw(changed, everything);
    repaint_.Shown(machine.Screen_Generation(), now_us, dependence_);
    shown_at_us_ = now_us;
    if (frames_presented_++ == 0) first_frame_us_ = now_us;
    present_cost_us_ = Now_Us() - now_us;
}

void WindowFrontEnd::Draw(const Box& changed, bool everything) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        picture_valid_ = false;
        return;
    }
    const Size size{surface->w, surface->h};
    const VgaPicture& shown = phase_pictures_[std::size_t(shown_)];
    const Size picture{shown.width, shown.height};
    if (!(size == surface_size_) || xs_.dots != picture.w || ys_.dots != picture.h) {
        surface_size_ = size;
        picture_box_ = Picture_Box(picture, size, options_.square_pixels);
        xs_ = Map_Axis(picture.w, picture_box_.w);
        ys_ = Map_Axis(picture.h, picture_box_.h);
        redraw_all_ = true;
    }
    everything = everything || redraw_all_;
    const Box pixels = everything ? Box{0, 0, picture_box_.w, picture_box_.h} : Pixels_Of_Dots(xs_, ys_, changed);
    const bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (everything) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (pixels.w > 0 && pixels.h > 0) {
        if (direct) {
            auto* first =
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                 std::size_t(picture_box_.y + pixels.y) * std::size_t(surface->pitch)) +
                picture_box_.x + pixels.x;
            Scale_Picture(shown, xs_, ys_, pixels, first, std::size_t(surface->pitch) / 4);
        } else {
            // A window image of another layout: drawn apart, then converted.
            scaled_.resize(std::size_t(pixels.w) * std::size_t(pixels.h));
            Scale_Picture(shown, xs_, ys_, pixels, scaled_.data(), std::size_t(pixels.w));
            SDL_Surface* part = SDL_CreateRGBSurfaceWithFormatFrom(scaled_.data(), pixels.w, pixels.h, 32, pixels.w * 4,
                                                                   SDL_PIXELFORMAT_RGB888);
            if (part) {
                SDL_Rect to{picture_box_.x + pixels.x, picture_box_.y + pixels.y, pixels.w, pixels.h};
                if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
                SDL_BlitSurface(part, nullptr, surface, &to);
                SDL_FreeSurface(part);
                if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            }
        }
        pixels_drawn_ += std::uint64_t(pixels.w) * std::uint64_t(pixels.h);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (everything) {
        SDL_UpdateWindowSurface(window_);
    } else if (pixels.w > 0 && pixels.h > 0) {
        const SDL_Rect shown{picture_box_.x + pixels.x, picture_box_.y + pixels.y, pixels.w, pixels.h};
        SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
    }
    picture_valid_ = true;
    redraw_all_ = false;
}

// ----- input -----

void WindowFrontEnd::Handle_Key_Down(Machine& machine, const SDL_KeyboardEvent& key) {
    frames_at_last_key_ = frames_presented_;
    const std::uint16_t usage = std::uint16_t(key.keysym.scancode);
    const KeyModifiers m = Modifiers_Of(key.keysym.mod);
    text_expected_ = false;
    const bool is_ctrl = usage == SDL_SCANCODE_LCTRL || usage == SDL_SCANCODE_RCTRL;
    const bool is_alt = usage == SDL_SCANCODE_LALT || usage == SDL_SCANCODE_RALT;
    if (mouse_taken_ && ((is_ctrl && m.alt) || (is_alt && m.ctrl))) {
        // Ctrl and Alt together let the mouse go (no PC key is the two alone).
        Take_Mouse(false);
        return;
    }
    if (m.alt && !m.ctrl && (usage == SDL_SCANCODE_RETURN || usage == SDL_SCANCODE_KP_ENTER)) {
        if (!key.repeat) {
            const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            repaint_.Invalidate();
        }
        return;
    }
    if (Is_Break(usage, m)) {
        machine.Press_Ctrl_Break();
        return;
    }
    if (alt_code_.Key_Down(usage, m)) return;
    std::optional<BiosKey> bios = Bios_Key_For(usage, m);
    if (Types_Text(usage, m)) {
        // The character comes with the text input that follows, in the
        // user's layout.
        text_expected_ = true;
        text_scan_ = bios ? bios->scan : 0;
        return;
    }
    if (bios) machine.Type_Key(bios->scan, bios->character);
}

void WindowFrontEnd::Handle_Key_Up(Machine& machine, const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code != SDL_SCANCODE_LALT && code != SDL_SCANCODE_RALT) return;
    if (SDL_GetModState() & KMOD_ALT) return;  // the other Alt is still held
    if (std::optional<BiosKey> typed = alt_code_.Alt_Up()) machine.Type_Key(typed->scan, typed->character);
}

void WindowFrontEnd::Handle_Text(Machine& machine, const char* utf8) {
    if (!text_expected_) return;  // the key was taken as a Ctrl or Alt key
    std::uint8_t scan = text_scan_;
    for (char32_t c : Code_Points(utf8)) {
        if (std::optional<std::uint8_t> code = platform::text::Unicode_To_Cp437(c)) {
            machine.Type_Key(scan, *code);
            scan = 0;
        }
    }
    text_expected_ = false;
}

void WindowFrontEnd::Handle_Mouse_Motion(Machine& machine, int dx, int dy) {
    // Window pixels to mouse pixels (640x200 over the picture).
    const double sx = double(Machine::MouseWidth) / std::max(1, picture_box_.w);
    const double sy = double(Machine::MouseHeight) / std::max(1, picture_box_.h);
    mouse_dx_ += dx * sx;
    mouse_dy_ += dy * sy;
    const int mx = int(std::trunc(mouse_dx_)), my = int(std::trunc(mouse_dy_));
    if (mx == 0 && my == 0) return;
    mouse_dx_ -= mx;
    mouse_dy_ -= my;
    machine.Mouse_Move_By(mx, my);
}

void WindowFrontEnd::Take_Mouse(bool take) {
    if (take == mouse_taken_) return;
    mouse_taken_ = take;
    SDL_SetRelativeMouseMode(take ? SDL_TRUE : SDL_FALSE);
    mouse_dx_ = mouse_dy_ = 0;
    if (!take && (mouse_left_ || mouse_right_) && Machine_Running()) The_Machine().Mouse_Buttons(false, false);
    if (!take) mouse_left_ = mouse_right_ = false;
    Show_Title();
}

void WindowFrontEnd::Show_Title() {
    std::string title = title_;
    if (ended_ && options_.wait_at_end && has_display_)
        title += " - ended; a key closes the window";
    else if (mouse_taken_)
        title += " - Ctrl-Alt lets the mouse go";
    SDL_SetWindowTitle(window_, title.c_str());
}

bool WindowFrontEnd::Close_Asked() {
    if (ended_ || !Holds_Unsaved_Input()) return true;
    Take_Mouse(false);
    if (options_.confirm_close) return options_.confirm_close();
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Keep on typing"},
        {0, 1, "Close and lose them"},
    };
    const std::string text =
        "The form holds answers that are not saved (F10 saves them).\n"
        "Close the window and lose them?";
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_WARNING, window_, title_.c_str(), text.c_str(),
                                 SDL_arraysize(buttons), buttons, nullptr};
    int chosen = -1;
    // Without a way to ask (no message box on this display) the window
    // closes as asked: it must never be kept open against its user.
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return true;
    repaint_.Invalidate();
    redraw_all_ = true;
    return chosen == 1;
}

bool WindowFrontEnd::Handle_Event(Machine* machine, const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            if (!ended_ && !closed_by_user_) {
                if (!Close_Asked()) return false;
                closed_by_user_ = true;
            }
            end_dismissed_ = true;
            return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (!ended_ && !closed_by_user_) {
                        if (!Close_Asked()) return false;
                        closed_by_user_ = true;
                    }
                    end_dismissed_ = true;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Leaving the window (Alt-Tab, another window clicked)
                    // lets the mouse go.
                    Take_Mouse(false);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    redraw_all_ = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    redraw_all_ = true;
                    break;
                default:
                    break;
            }
            repaint_.Invalidate();
            return false;
        case SDL_KEYDOWN:
            if (ended_) {
                if (!e.key.repeat) end_dismissed_ = true;
                return true;
            }
            if (machine) Handle_Key_Down(*machine, e.key);
            return true;
        case SDL_KEYUP:
            if (machine && !ended_) Handle_Key_Up(*machine, e.key);
            return true;
        case SDL_TEXTINPUT:
            if (machine && !ended_) Handle_Text(*machine, e.text.text);
            return true;
        case SDL_MOUSEMOTION:
            if (machine && !ended_ && mouse_taken_) Handle_Mouse_Motion(*machine, e.motion.xrel, e.motion.yrel);
            return mouse_taken_;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (ended_) {
                if (down) end_dismissed_ = true;
                return true;
            }
            if (!mouse_taken_) {
                // A click on the picture takes the mouse; that click is not
                // the program's.  Elsewhere (the bars) it is nothing.
                const Box& p = picture_box_;
                if (down && e.button.button == SDL_BUTTON_LEFT && e.button.x >= p.x && e.button.x < p.x + p.w &&
                    e.button.y >= p.y && e.button.y < p.y + p.h)
                    Take_Mouse(true);
                return false;
            }
            if (e.button.button == SDL_BUTTON_LEFT) mouse_left_ = down;
            if (e.button.button == SDL_BUTTON_RIGHT) mouse_right_ = down;
            if (machine) machine->Mouse_Buttons(mouse_left_, mouse_right_);
            return true;
        }
        default:
            return false;
    }
}

void WindowFrontEnd::Check_Closed() {
    // Closing the window is Ctrl-Break.  Where the break would end the
    // program at its next console read, it ends now (the program may be
    // waiting for a key through the BIOS, and the window is gone for its
    // user); where the program does not take the break (its closing
    // sequence) it runs to its end, and the window closes then.
    if (!closed_by_user_ || ended_ || !Machine_Running()) return;
    if (!break_sent_) {
        The_Machine().Press_Ctrl_Break();
        break_sent_ = true;
    }
    if (Break_Checking()) Halt(255);
}

// ----- the machine's calls -----

void WindowFrontEnd::Run_Until(Machine& machine, std::uint64_t deadline_us, bool until_input) {
    // A frame due on entry is shown at once; one that comes due during a
    // delay is shown only if showing it ends before the delay does (as
    // long as the last one took), else at the start of the next wait: the
    // program's pace (a fade's steps) is kept.
    auto fits = [&](std::uint64_t at) { return until_input || at + present_cost_us_ <= deadline_us; };
    for (bool first = true;; first = false) {
        SDL_Event e;
        bool input = false;
        while (SDL_PollEvent(&e)) input |= Handle_Event(&machine, e);
        Check_Closed();
        std::uint64_t now = Now_Us();
        bool waiting_frame = false;
        if (Needs_Frame(machine, now)) {
            if (Frame_Allowed(now)) {
                if (first || fits(now)) {
                    Present(machine, now);
                    now = Now_Us();
                }
            } else {
                waiting_frame = fits(shown_at_us_ + FrameUs);
            }
        }
        if ((input && until_input) || now >= deadline_us) return;
        // The speaker's device rests after a silence, while the program
        // waits long enough not to feel the closing.
        if (until_input || deadline_us - now >= SpeakerRestSlackUs) audio_.Rest_If_Due(now);
        // A blink, the speaker's rest or the end of a wait for input may
        // come a little late (the picture of a blink phase is the same for
        // all its frames); a delay's end and a frame's time come exactly.
        std::uint64_t wake = Next_Change_Us(now);
        if (const std::uint64_t rest = audio_.Rest_Due_Us(); rest > now) wake = std::min(wake, rest);
        bool exact = false;
        if (deadline_us <= wake) {
            wake = deadline_us;
            exact = !until_input;
        }
        if (waiting_frame && shown_at_us_ + FrameUs <= wake) {
            wake = shown_at_us_ + FrameUs;
            exact = true;
        }
        int timeout_ms;
        if (exact) {
            // The event wait counts whole milliseconds; the rest of the
            // wait is slept exactly, so that a delay ends on time.
            const std::uint64_t ms = std::min<std::uint64_t>((wake - now) / 1000, 1000000);
            if (ms < 3) {
                std::this_thread::sleep_for(std::chrono::microseconds(wake - now));
                continue;
            }
            timeout_ms = int(ms) - 1;
        } else {
            timeout_ms = int(std::min<std::uint64_t>((wake - now + 999) / 1000, 1000000));
        }
        if (SDL_WaitEventTimeout(&e, timeout_ms)) {
            input = Handle_Event(&machine, e);
            while (SDL_PollEvent(&e)) input |= Handle_Event(&machine, e);
            Check_Closed();
            now = Now_Us();
            if (Needs_Frame(machine, now) && Frame_Allowed(now) && fits(now)) Present(machine, now);
            if (input && until_input) return;
        }
    }
}

void WindowFrontEnd::Delay(Machine& machine, std::uint64_t us) {
    std::uint64_t start = Now_Us();
    // A delay right after a palette write that was shown counts from the
    // write: on a PC the write shows without taking the program's time, and
    // a fade keeps its pace however long the window took to draw it.
    if (palette_shown_us_ != ~0ull && start - palette_shown_us_ < PaletteFollowUs) start = palette_written_us_;
    palette_shown_us_ = ~0ull;
    Run_Until(machine, start + us, false);
}

void WindowFrontEnd::Idle(Machine& machine) { Run_Until(machine, Now_Us() + IdleLimitUs, true); }

void WindowFrontEnd::Pump(Machine& machine) {
    const std::uint64_t now = Now_Us();
    if (now - last_pump_us_ < PumpEveryUs && last_pump_us_ != 0) return;
    last_pump_us_ = now;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle_Event(&machine, e);
    Check_Closed();
    if (Needs_Frame(machine, now) && Frame_Allowed(now)) Present(machine, now);
}

void WindowFrontEnd::Palette_Written(Machine& machine) {
    // A fade step: shown as soon as a frame is due, even if the program
    // waits for the retrace instead of calling Delay.
    const std::uint64_t now = Now_Us();
    if (open_ && Frame_Allowed(now)) {
        Present(machine, now);
        palette_written_us_ = now;
        palette_shown_us_ = Now_Us();
    }
}

void WindowFrontEnd::Tone(unsigned hz) { audio_.Set_Tone(Now_Us(), hz); }

void WindowFrontEnd::Program_Ended(Machine& machine, int) {
    audio_.Set_Tone(Now_Us(), 0);
    ended_ = true;
    if (!open_) return;
    Take_Mouse(false);
    Present(machine, Now_Us());
    frames_after_last_key_ = frames_presented_ - frames_at_last_key_;
    if (!options_.wait_at_end || !has_display_ || closed_by_user_) return;
    // The last picture stays, blinking as before, until the user is done
    // with it.
    Show_Title();
    end_dismissed_ = false;
    while (!end_dismissed_) {
        SDL_Event e;
        std::uint64_t now = Now_Us();
        audio_.Rest_If_Due(now);
        std::uint64_t wake = Next_Change_Us(now);
        if (const std::uint64_t rest = audio_.Rest_Due_Us(); rest > now) wake = std::min(wake, rest);
        const int ms = wake == ~0ull ? -1 : std::max(1, int((wake - now + 999) / 1000));
        bool got = ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms);
        if (got) {
            Handle_Event(&machine, e);
            while (SDL_PollEvent(&e)) Handle_Event(&machine, e);
        }
        now = Now_Us();
        if (Needs_Frame(machine, now)) Present(machine, now);
    }
}

}  // namespace platform::window
