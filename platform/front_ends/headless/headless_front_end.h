#pragma once
// The front end of the tests: a virtual clock (delays pass at once but move
// the clock exactly), input scripted at virtual times, and a record of what
// the screen showed when, of the tones, the palette writes and the exit
// status.  A whole program runs in milliseconds.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/front_ends/front_end.h"
#include "platform/pc/key_names.h"
#include "platform/pc/machine.h"
#include "platform/run_time/program.h"

namespace platform {

// The text screen at one moment: 4000 bytes of (character, attribute) cells
// and the cursor.
struct ScreenSnapshot {
    std::uint64_t time_us = 0;
    std::array<std::uint8_t, 4000> cells{};
    int cursor_column = 1, cursor_row = 1;  // 1-based
    bool cursor_visible = false;
    int cursor_start = 0, cursor_end = 0;  // CRTC lines
    std::uint8_t video_mode = 3;

    std::uint8_t Char(int x, int y) const { return cells[((y - 1) * 80 + (x - 1)) * 2]; }
    std::uint8_t Attr(int x, int y) const { return cells[((y - 1) * 80 + (x - 1)) * 2 + 1]; }
    // Row Y as 80 code-page-437 bytes; Text(x, y, n) the N characters from X.
    std::string Row(int y) const;
    std::string Text(int x, int y, int count) const;
};

struct ToneRecord {
    std::uint64_t time_us;
    unsigned hz;  // 0: silence
};

struct PaletteRecord {
    std::uint64_t time_us;
    std::array<std::uint8_t, 768> dac;
};

class HeadlessFrontEnd : public FrontEnd {
public:
    struct Options {
        bool mouse = false;
        // A program still running at this virtual time is stopped as if its
        // input had run out.
        std::uint64_t time_limit_us = 24ull * 3600 * 1000000;
        // Keep every screen state in the timeline (Timeline, Screen_At);
        // without it only the final screen is kept, which is far cheaper.
        bool timeline = true;
    };
    HeadlessFrontEnd() : HeadlessFrontEnd(Options{}) {}
    explicit HeadlessFrontEnd(Options options) : options_(options) {}

    // ----- the script: times in milliseconds of virtual time -----
    void Key_At(double ms, std::uint8_t scan, std::uint8_t character);
    void Key_At(double ms, std::string_view name);  // see Key_By_Name; unknown names throw
    void Keys_At(double ms, std::initializer_list<std::string_view> names);
    void Text_At(double ms, std::string_view text);  // one key per character
    void Mouse_Move_At(double ms, int dx_pixels, int dy_pixels);
    void Mouse_To_At(double ms, int x_pixels, int y_pixels);
    void Mouse_Buttons_At(double ms, bool left, bool right);
    void Ctrl_Break_At(double ms);
    void Call_At(double ms, std::function<void(Machine&)> action);

    // Runs Main on a fresh machine with this front end.
    ProgramResult Run(const std::function<void()>& main, const MachineConfig& config = {});
    // Runs Main on Machine (made for this front end), reset to Config first.
    ProgramResult Run_On(Machine& machine, const std::function<void()>& main, const MachineConfig& config = {});
    // Forgets the script and takes Options, for another run.
    void Restart(Options options);

    // ----- the record -----
    // Every screen state that lasted, in time order (the state in force from
    // time_us until the next entry).
    const std::vector<ScreenSnapshot>& Timeline() const { return timeline_; }
    // The screen as it was at virtual time Ms (with the timeline kept).
    const ScreenSnapshot& Screen_At(double ms) const;
    const ScreenSnapshot& Final_Screen() const { return timeline_.back(); }
    const std::vector<ToneRecord>& Tones() const { return tones_; }
    const std::vector<PaletteRecord>& Palette_Writes() const { return palettes_; }
    int Exit_Status() const { return exit_status_; }
    bool Ended() const { return ended_; }
    double Now_Ms() const { return double(now_us_) / 1000.0; }
    // Adapter state at the end of the run (font plane, DAC, registers).
    const Vga& Final_Display() const { return final_display_; }

    // ----- FrontEnd -----
    bool Has_Mouse() const override { return options_.mouse; }
    std::uint64_t Now_Us() override { return now_us_; }
    void Delay(Machine& machine, std::uint64_t us) override;
    void Pump(Machine& machine) override;
    void Idle(Machine& machine) override;
    void Tone(unsigned hz) override;
    void Palette_Written(Machine& machine) override;
    void Program_Started(Machine& machine) override;
    void Program_Ended(Machine& machine, int status) override;

private:
    struct Event {
        std::uint64_t time_us;
        std::uint64_t order;
        std::function<void(Machine&)> action;
    };
    void Schedule(double ms, std::function<void(Machine&)> action);
    void Advance_To(Machine& machine, std::uint64_t time_us);
    void Deliver_Due(Machine& machine);
    void Record(Machine& machine, bool final = false);

    Options options_;
    std::vector<Event> events_;  // kept sorted by (time, order)
    std::size_t next_event_ = 0;
    std::uint64_t order_ = 0;
    std::uint64_t now_us_ = 0;
    std::uint64_t recorded_generation_ = ~0ull;
    std::vector<ScreenSnapshot> timeline_;
    std::vector<ToneRecord> tones_;
    std::vector<PaletteRecord> palettes_;
    Vga final_display_;
    int exit_status_ = 0;
    bool ended_ = false;
};

ScreenSnapshot Take_Snapshot(const Machine& machine, std::uint64_t time_us);

}  // namespace platform
