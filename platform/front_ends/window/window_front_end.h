#pragma once
// A window as the virtual PC's display, keyboard, mouse and speaker: the
// VGA's picture (the platform's frame function) scaled sharply, the keys
// through the physical-key table, the mouse in relative mode while the
// window has the focus, the speaker as a square wave.  The window repaints
// only when the picture changes or a blink phase that shows turns, and a
// waiting program blocks in the event wait.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/front_ends/front_end.h"
#include "platform/front_ends/repaint_schedule.h"
#include "platform/front_ends/window/speaker_audio.h"
#include "platform/pc/physical_keys.h"
#include "platform/pc/vga_draw.h"

namespace platform::window {

struct WindowOptions {
    // Square pixels (720x400 scaled by whole steps) instead of a 4:3 picture.
    bool square_pixels = false;
    bool full_screen = false;
    // After the program ends the window keeps its last picture until a key,
    // a click or closing; not on a video driver without a display.
    bool wait_at_end = true;
};

// Where the picture goes in an output of Output_W x Output_H: the largest
// rectangle of the picture's shape, centred; with square pixels a whole
// multiple of the picture when one fits.
SDL_Rect Picture_Rect(int picture_w, int picture_h, int output_w, int output_h, bool square_pixels);

class WindowFrontEnd : public FrontEnd {
public:
    explicit WindowFrontEnd(WindowOptions options = {});
    ~WindowFrontEnd() override;

    // Opens the window; false with a one-line reason when there is no display.
    bool Open(const std::string& title, std::string& error);
    void Close();
    // The user closed the window while the program ran.
    bool Closed_By_User() const { return closed_by_user_; }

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

    // Figures for the benchmark.
    std::uint64_t Frames_Presented() const { return frames_presented_; }
    std::uint64_t First_Frame_Us() const { return first_frame_us_; }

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
    // The time of the next blink phase change that shows, or ~0.
    std::uint64_t Next_Change_Us(std::uint64_t now_us) const;
    void Present(Machine& machine, std::uint64_t now_us);
    // Draws the texture in the window; Changed is what changed in it since
    // the last time.
    void Draw_Texture(const SDL_Rect& changed);
    void Check_Closed();

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;      // the picture, 1:1
    SDL_Texture* prescaled_ = nullptr;    // the picture at whole multiples, for the 4:3 shape
    int prescaled_w_ = 0, prescaled_h_ = 0;
    bool texture_valid_ = false;          // the texture holds picture_
    bool prescaled_valid_ = false;        // the whole steps hold the texture
    SpeakerAudio audio_;
    std::uint64_t start_ns_ = 0;
    bool open_ = false;
    bool video_started_ = false;
    bool has_display_ = true;

    VgaPicture picture_;                  // the picture last shown
    VgaPicture next_picture_;
    std::vector<std::uint32_t> texels_;   // the changed pixels for the texture
    RepaintSchedule repaint_;
    std::uint64_t dependence_generation_ = ~0ull;
    BlinkDependence dependence_;
    std::uint64_t last_pump_us_ = 0;
    std::uint64_t shown_at_us_ = 0;
    std::uint64_t frames_presented_ = 0;
    std::uint64_t first_frame_us_ = 0;
    SDL_Rect picture_rect_{0, 0, 720, 400};

    AltKeypadCode alt_code_;
    bool text_expected_ = false;     // the last key down types text
    std::uint8_t text_scan_ = 0;     // and this is its scan code
    double mouse_dx_ = 0, mouse_dy_ = 0;
    bool mouse_left_ = false, mouse_right_ = false;
    bool closed_by_user_ = false;
    bool break_sent_ = false;
    bool ended_ = false;
    bool end_dismissed_ = false;
};

}  // namespace platform::window
