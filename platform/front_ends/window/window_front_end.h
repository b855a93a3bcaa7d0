#pragma once
// A window as the virtual PC's display, keyboard, mouse and speaker: the
// VGA's picture (the platform's frame function) scaled sharply into the
// window's own image, the keys through the physical-key table, the mouse
// taken by a click on the picture and let go by Ctrl-Alt or by leaving the
// window, the speaker as a square wave.  The window draws again only the
// dots that changed, at most at the display's 70 frames a second, and a
// waiting program blocks in the event wait.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/front_ends/front_end.h"
#include "platform/front_ends/repaint_schedule.h"
#include "platform/front_ends/window/picture_layout.h"
#include "platform/front_ends/window/speaker_audio.h"
#include "platform/pc/physical_keys.h"
#include "platform/pc/vga_draw.h"

namespace platform::window {

struct WindowOptions {
    // Square dots (the picture in its own shape, 720:400) instead of 4:3.
    bool square_pixels = false;
    bool full_screen = false;
    // After the program ends the window keeps its last picture until a key,
    // a click or closing; not on a video driver without a display.
    bool wait_at_end = true;
    // Asked when the window is closed while the program holds typed input
    // it has not saved; true lets the window close.  By default a message
    // box asks the user.
    std::function<bool()> confirm_close;
};

class WindowFrontEnd : public FrontEnd {
public:
    explicit WindowFrontEnd(WindowOptions options = {});
    ~WindowFrontEnd() override;

    // Opens the window; false with a one-line reason when there is no display.
    bool Open(const std::string& title, std::string& error);
    void Close();
    // The user closed the window while the program ran.
    bool Closed_By_User() const { return closed_by_user_; }
    // The mouse is the program's (taken by a click on the picture).
    bool Mouse_Taken() const { return mouse_taken_; }

    bool Has_Mouse() const override { return true; }
    std::uint64_t Now_Us() override;
    void Delay(Machine& machine, std::uint64_t us) override;
    void Pump(Machine& machine) override;
    void Idle(Machine& machine) override;
    void Tone(unsigned hz) override;
    void Palette_Written(Machine& machine) override;
    void Program_Ended(Machine& machine, int status) override;

    // The longest a waiting program is kept in Idle with nothing happening.
    static constexpr std::uint64_t IdleLimitUs = 1000000;
    // How often Pump looks at the event queue at most.
    static constexpr std::uint64_t PumpEveryUs = 2000;
    // The speaker's device rests (closes, which may take a few tens of
    // milliseconds) only in a wait at least this long.
    static constexpr std::uint64_t SpeakerRestSlackUs = 50000;
    // A delay begun this soon after a palette write was shown follows it.
    static constexpr std::uint64_t PaletteFollowUs = 1000;

    // Figures for the benchmark.
    std::uint64_t Frames_Presented() const { return frames_presented_; }
    std::uint64_t First_Frame_Us() const { return first_frame_us_; }
    // Window pixels drawn again, all frames together.
    std::uint64_t Pixels_Drawn() const { return pixels_drawn_; }
    // Frames shown from the last key the program was given to its end.
    std::uint64_t Frames_After_Last_Key() const { return frames_after_last_key_; }

private:
    // Runs the window until Deadline_Us, or until input reached the machine
    // when Until_Input.
    void Run_Until(Machine& machine, std::uint64_t deadline_us, bool until_input);
    // True when the event was input for the machine.
    bool Handle_Event(Machine* machine, const SDL_Event& event);
    void Handle_Key_Down(Machine& machine, const SDL_KeyboardEvent& key);
    void Handle_Key_Up(Machine& machine, const SDL_KeyboardEvent& key);
    void Handle_Text(Machine& machine, const char* utf8);
    void Handle_Mouse_Motion(Machine& machine, int dx, int dy);
    bool Needs_Frame(const Machine& machine, std::uint64_t now_us);
    // A frame may be shown: a frame's time has passed since the last one.
    bool Frame_Allowed(std::uint64_t now_us) const {
        return frames_presented_ == 0 || now_us - shown_at_us_ >= 1000000 / DisplayHz;
    }
    // The time of the next blink phase change that shows, or ~0.
    std::uint64_t Next_Change_Us(std::uint64_t now_us) const;
    void Present(Machine& machine, std::uint64_t now_us);
    // Draws the dots of Changed (all when Everything) into the window's
    // image and shows what was drawn.
    void Draw(const Box& changed, bool everything);
    void Check_Closed();
    // The user asked to close the window (its close button, the window
    // manager): true when it closes.
    bool Close_Asked();
    void Take_Mouse(bool take);
    void Show_Title();

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SpeakerAudio audio_;
    std::uint64_t start_ns_ = 0;
    bool open_ = false;
    bool video_started_ = false;
    bool has_display_ = true;
    std::string title_;

    // The screen's pictures in its blink phases (cursor shown: 1, blinking
    // text shown: 2), each of the screen generation it was drawn for.
    std::array<VgaPicture, 4> phase_pictures_;
    std::array<std::uint64_t, 4> phase_generation_{~0ull, ~0ull, ~0ull, ~0ull};
    int shown_ = -1;  // the one last shown
    VgaPicture next_picture_;
    bool picture_valid_ = false;  // the window's image holds the one shown
    bool redraw_all_ = true;      // the window's image must be drawn whole
    Size surface_size_;
    Box picture_box_{0, 0, 720, 400};  // the picture's place in the window
    AxisMap xs_, ys_;
    std::vector<std::uint32_t> scaled_;  // a part drawn apart, for a window image of another layout
    RepaintSchedule repaint_;
    std::uint64_t dependence_generation_ = ~0ull;
    BlinkDependence dependence_;
    std::uint64_t cursor_generation_ = ~0ull;
    Box cursor_cell_;  // the cursor's cell, in dots
    std::uint64_t last_pump_us_ = 0;
    std::uint64_t shown_at_us_ = 0;
    std::uint64_t present_cost_us_ = 0;  // how long the last frame took to show
    // The last palette write shown at once, and when showing it was done.
    std::uint64_t palette_written_us_ = 0, palette_shown_us_ = ~0ull;
    std::uint64_t frames_presented_ = 0;
    std::uint64_t first_frame_us_ = 0;
    std::uint64_t pixels_drawn_ = 0;
    std::uint64_t frames_at_last_key_ = 0;
    std::uint64_t frames_after_last_key_ = 0;

    AltKeypadCode alt_code_;
    bool text_expected_ = false;  // the last key down types text
    std::uint8_t text_scan_ = 0;  // and this is its scan code
    double mouse_dx_ = 0, mouse_dy_ = 0;
    bool mouse_left_ = false, mouse_right_ = false;
    bool mouse_taken_ = false;
    bool closed_by_user_ = false;
    bool break_sent_ = false;
    bool ended_ = false;
    bool end_dismissed_ = false;
};

}  // namespace platform::window
