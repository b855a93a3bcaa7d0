#include "platform/front_ends/window/window_front_end.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/pc/cp437.h"
#include "platform/pc/machine.h"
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
std::vector<char32_t> Code_Points(const char* text) {
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int extra = 0;
        char32_t c = *p;
        if (c >= 0xF0) { extra = 3; c &= 0x07; }
        else if (c >= 0xE0) { extra = 2; c &= 0x0F; }
        else if (c >= 0xC0) { extra = 1; c &= 0x1F; }
        else if (c >= 0x80) { ++p; continue; }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (*p & 0x3F);
        }
        if (ok) out.push_back(c);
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

// True when Renderer draws with a GL whose rasteriser runs on the
// processor (Mesa's llvmpipe, softpipe or swrast).
bool Rasterises_In_Software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GlRenderer = 0x1F01;
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    const unsigned char* name = get_string(GlRenderer);
    if (!name) return false;
    const std::string gl(reinterpret_cast<const char*>(name));
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (gl.find(software) != std::string::npos) return true;
    return false;
}

}  // namespace

SDL_Rect Picture_Rect(int picture_w, int picture_h, int output_w, int output_h, bool square_pixels) {
    SDL_Rect r{0, 0, 0, 0};
    if (square_pixels) {
        const int k = std::min(output_w / picture_w, output_h / picture_h);
        if (k >= 1) {
            r.w = picture_w * k;
            r.h = picture_h * k;
        } else if (std::int64_t(output_w) * picture_h <= std::int64_t(output_h) * picture_w) {
            r.w = output_w;
            r.h = int(std::int64_t(output_w) * picture_h / picture_w);
        } else {
            r.h = output_h;
            r.w = int(std::int64_t(output_h) * picture_w / picture_h);
        }
    } else {
        // 4:3, its height a whole multiple of the picture's when it can be.
        int h = std::min(output_h, output_w * 3 / 4);
        if (h >= picture_h) h -= h % picture_h;
        r.h = h;
        r.w = std::min(output_w, (h * 4 + 1) / 3);
    }
    r.x = (output_w - r.w) / 2;
    r.y = (output_h - r.h) / 2;
    return r;
}

WindowFrontEnd::WindowFrontEnd(WindowOptions options)
    : options_(options), audio_([this] { return Now_Us(); }) {}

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

    // The first size: the largest whole multiple that fits nine tenths of
    // the screen (for 4:3, of the picture's height).
    SDL_Rect usable{0, 0, 1280, 1024};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 1024};
    const int room_w = usable.w * 9 / 10, room_h = usable.h * 9 / 10;
    int w, h;
    if (options_.square_pixels) {
        const int k = std::max(1, std::min(room_w / 720, room_h / 400));
        w = 720 * k;
        h = 400 * k;
    } else {
        int k = std::max(1, room_h / 400);
        while (k > 2 && 400 * k * 4 / 3 > room_w) --k;
        if (k >= 2) {
            h = 400 * k;
            w = (h * 4 + 1) / 3;
        } else {
            w = 720;
            h = 540;
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options_.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        Close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 360, 200);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ && Rasterises_In_Software(renderer_) && !SDL_getenv("SDL_RENDER_DRIVER")) {
        // GL drawn by the processor: every picture would be drawn and
        // copied whole, where SDL's own renderer draws the dots into the
        // window's shared-memory image directly, the same picture for a
        // tenth of the work.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (!renderer_) {
        // The window's image straight to the X server, not through GL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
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
    audio_.Close();
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    prescaled_ = texture_ = nullptr;
    renderer_ = nullptr;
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

// The rectangle of pixels in which pictures A and B (of one size) differ;
// empty when they are the same.
SDL_Rect Changed_Rect(const VgaPicture& a, const VgaPicture& b) {
    const std::size_t row_bytes = std::size_t(a.width) * 3;
    int top = -1, bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(&a.rgb[std::size_t(y) * row_bytes], &b.rgb[std::size_t(y) * row_bytes], row_bytes) != 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    if (top < 0) return {0, 0, 0, 0};
    int left = a.width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* pa = &a.rgb[std::size_t(y) * row_bytes];
        const std::uint8_t* pb = &b.rgb[std::size_t(y) * row_bytes];
        int x = 0;
        while (x < left && std::memcmp(pa + x * 3, pb + x * 3, 3) == 0) ++x;
        left = std::min(left, x);
        x = a.width - 1;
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
    const std::uint64_t frame = Frame_At_Us(now_us);
    Draw_Frame(vga, frame, next_picture_);
    int tw = 0, th = 0;
    if (texture_) SDL_QueryTexture(texture_, nullptr, nullptr, &tw, &th);
    if (!texture_ || tw != next_picture_.width || th != next_picture_.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     next_picture_.width, next_picture_.height);
        if (!texture_) return;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        texture_valid_ = false;
    }
    // Only the pixels that changed go to the texture and the whole steps:
    // when a blink phase turns that is the cursor's cell.
    SDL_Rect changed{0, 0, next_picture_.width, next_picture_.height};
    if (texture_valid_ && picture_.width == next_picture_.width && picture_.height == next_picture_.height)
        changed = Changed_Rect(picture_, next_picture_);
    std::swap(picture_, next_picture_);
    if (changed.w > 0) {
        // The renderers' own pixel format, so that SDL converts nothing.
        texels_.resize(std::size_t(changed.w) * std::size_t(changed.h));
        for (int y = 0; y < changed.h; ++y) {
            const std::uint8_t* p = &picture_.rgb[(std::size_t(changed.y + y) * std::size_t(picture_.width) +
                                                   std::size_t(changed.x)) * 3];
            std::uint32_t* t = &texels_[std::size_t(y) * std::size_t(changed.w)];
            for (int x = 0; x < changed.w; ++x, p += 3) t[x] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        }
        SDL_UpdateTexture(texture_, &changed, texels_.data(), changed.w * 4);
        texture_valid_ = true;
    }
    Draw_Texture(changed);
    repaint_.Shown(machine.Screen_Generation(), now_us, dependence_);
    shown_at_us_ = now_us;
    if (frames_presented_++ == 0) first_frame_us_ = now_us;
}

void WindowFrontEnd::Draw_Texture(const SDL_Rect& changed) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const int pw = picture_.width, ph = picture_.height;
    picture_rect_ = Picture_Rect(pw, ph, std::max(ow, 1), std::max(oh, 1), options_.square_pixels);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect& dst = picture_rect_;
    if (dst.w % pw == 0 && dst.h % ph == 0) {
        // Whole steps both ways: every dot a block of whole pixels.
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    } else {
        // Whole steps up to the next multiple at least as large, then a
        // smooth step down: each dot stays sharp but for a one-pixel seam.
        const int kx = std::max(1, (dst.w + pw - 1) / pw), ky = std::max(1, (dst.h + ph - 1) / ph);
        if (!prescaled_ || prescaled_w_ != pw * kx || prescaled_h_ != ph * ky) {
            if (prescaled_) SDL_DestroyTexture(prescaled_);
            prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, pw * kx, ph * ky);
            prescaled_w_ = pw * kx;
            prescaled_h_ = ph * ky;
            prescaled_valid_ = false;
            if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
        }
        if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
            // The whole steps keep what they hold; only the changed dots
            // are drawn into them again.
            if (!prescaled_valid_) {
                SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            } else if (changed.w > 0) {
                const SDL_Rect to{changed.x * kx, changed.y * ky, changed.w * kx, changed.h * ky};
                SDL_RenderCopy(renderer_, texture_, &changed, &to);
            }
            prescaled_valid_ = true;
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, prescaled_, nullptr, &dst);
        } else {
            SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        }
    }
    SDL_RenderPresent(renderer_);
}

// ----- input -----

void WindowFrontEnd::Handle_Key_Down(Machine& machine, const SDL_KeyboardEvent& key) {
    const std::uint16_t usage = std::uint16_t(key.keysym.scancode);
    const KeyModifiers m = Modifiers_Of(key.keysym.mod);
    text_expected_ = false;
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
        if (std::optional<std::uint8_t> code = platform::terminal::Unicode_To_Cp437(c)) {
            machine.Type_Key(scan, *code);
            scan = 0;
        }
    }
    text_expected_ = false;
}

void WindowFrontEnd::Handle_Mouse_Motion(Machine& machine, int dx, int dy) {
    // Window pixels to mouse pixels (640x200 over the picture).
    const double sx = double(Machine::MouseWidth) / std::max(1, picture_rect_.w);
    const double sy = double(Machine::MouseHeight) / std::max(1, picture_rect_.h);
    mouse_dx_ += dx * sx;
    mouse_dy_ += dy * sy;
    const int mx = int(std::trunc(mouse_dx_)), my = int(std::trunc(mouse_dy_));
    if (mx == 0 && my == 0) return;
    mouse_dx_ -= mx;
    mouse_dy_ -= my;
    machine.Mouse_Move_By(mx, my);
}

bool WindowFrontEnd::Handle_Event(Machine* machine, const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            if (!ended_) closed_by_user_ = true;
            end_dismissed_ = true;
            return true;
        case SDL_RENDER_TARGETS_RESET:
            prescaled_valid_ = false;
            repaint_.Invalidate();
            return false;
        case SDL_RENDER_DEVICE_RESET:
            // The textures lost what they held.
            texture_valid_ = prescaled_valid_ = false;
            repaint_.Invalidate();
            return false;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (!ended_) closed_by_user_ = true;
                    end_dismissed_ = true;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    SDL_SetRelativeMouseMode(SDL_TRUE);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    SDL_SetRelativeMouseMode(SDL_FALSE);
                    mouse_left_ = mouse_right_ = false;
                    if (machine) machine->Mouse_Buttons(false, false);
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
            if (machine && !ended_) Handle_Mouse_Motion(*machine, e.motion.xrel, e.motion.yrel);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (ended_) {
                if (down) end_dismissed_ = true;
                return true;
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
    // Closing the window is the break: the program ends at once with 255.
    if (closed_by_user_ && !ended_) {
        if (!break_sent_ && Machine_Running()) The_Machine().Press_Ctrl_Break();
        break_sent_ = true;
        Halt(255);
    }
}

// ----- the machine's calls -----

void WindowFrontEnd::Run_Until(Machine& machine, std::uint64_t deadline_us, bool until_input) {
    for (;;) {
        SDL_Event e;
        bool input = false;
        while (SDL_PollEvent(&e)) input |= Handle_Event(&machine, e);
        Check_Closed();
        std::uint64_t now = Now_Us();
        if (Needs_Frame(machine, now)) {
            Present(machine, now);
            now = Now_Us();
        }
        if ((input && until_input) || now >= deadline_us) return;
        const std::uint64_t wake = std::min(deadline_us, Next_Change_Us(now));
        // The event wait counts whole milliseconds; the rest of a wait is
        // slept exactly, so that a delay ends on time.
        const std::uint64_t ms = std::min<std::uint64_t>((wake - now) / 1000, 1000000);
        if (ms < 3) {
            std::this_thread::sleep_for(std::chrono::microseconds(wake - now));
            continue;
        }
        if (SDL_WaitEventTimeout(&e, int(ms) - 1)) {
            input = Handle_Event(&machine, e);
            while (SDL_PollEvent(&e)) input |= Handle_Event(&machine, e);
            Check_Closed();
            now = Now_Us();
            if (Needs_Frame(machine, now)) Present(machine, now);
            if (input && until_input) return;
        }
    }
}

void WindowFrontEnd::Delay(Machine& machine, std::uint64_t us) { Run_Until(machine, Now_Us() + us, false); }

void WindowFrontEnd::Idle(Machine& machine) { Run_Until(machine, Now_Us() + IdleLimitUs, true); }

void WindowFrontEnd::Pump(Machine& machine) {
    const std::uint64_t now = Now_Us();
    if (now - last_pump_us_ < PumpEveryUs && last_pump_us_ != 0) return;
    last_pump_us_ = now;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle_Event(&machine, e);
    Check_Closed();
    if (Needs_Frame(machine, now) && (frames_presented_ == 0 || now - shown_at_us_ >= FrameUs)) {
        Present(machine, now);
    }
}

void WindowFrontEnd::Palette_Written(Machine& machine) {
    // A fade step: shown as soon as a frame is due, even if the program
    // waits for the retrace instead of calling Delay.
    const std::uint64_t now = Now_Us();
    if (frames_presented_ == 0 || now - shown_at_us_ >= FrameUs) {
        Present(machine, now);
    }
}

void WindowFrontEnd::Tone(unsigned hz) { audio_.Set_Tone(Now_Us(), hz); }

void WindowFrontEnd::Program_Ended(Machine& machine, int) {
    audio_.Set_Tone(Now_Us(), 0);
    ended_ = true;
    if (!open_) return;
    Present(machine, Now_Us());
    if (!options_.wait_at_end || !has_display_ || closed_by_user_) return;
    // The last picture stays, blinking as before, until the user is done
    // with it.
    const char* title = SDL_GetWindowTitle(window_);
    SDL_SetWindowTitle(window_, (std::string(title ? title : "") + " - ended; a key closes the window").c_str());
    end_dismissed_ = false;
    while (!end_dismissed_) {
        SDL_Event e;
        std::uint64_t now = Now_Us();
        const std::uint64_t wake = Next_Change_Us(now);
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
