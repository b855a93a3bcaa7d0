/*
 * Runs a program against scripted input on a clock that moves only when the program delays or
 * idles. The script is one sorted list of closures, with next_event_ marking the first one still
 * to deliver. Delay and Idle step the clock from event to event through Advance_To, while Pump
 * delivers what is already due and leaves the clock alone. What the program drew is recorded
 * before the clock moves, so a snapshot bears the time its state came into force. Restart empties
 * the script; Program_Started empties the record.
 */
#include "platform/front_ends/headless/headless_front_end.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {

std::string ScreenSnapshot::Row(int y) const { return Text(1, y, 80); }

// A count that passes column 80 runs on into the next row: Text(79, 1, 4) reads cells 78 to 81,
// the last two from row 2. Reading stops at the first cell outside the screen, so the result may
// be shorter than count, or empty.
std::string ScreenSnapshot::Text(int x, int y, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
        int cell = (y - 1) * 80 + (x - 1) + i;
        if (cell < 0 || cell >= 2000) break;
        out.push_back(char(cells[cell * 2]));
    }
    return out;
}

ScreenSnapshot Take_Snapshot(const Machine& machine, std::uint64_t time_us) {
    ScreenSnapshot s;
    s.time_us = time_us;
    const Vga& vga = machine.Display();
    for (std::uint32_t i = 0; i < 2000; ++i) {
        s.cells[i * 2] = vga.Cell_Character(i);
        s.cells[i * 2 + 1] = vga.Cell_Attribute(i);
    }
    // The address counts cells from 0, so 85 becomes column 6, row 2.
    int address = vga.crtc.Cursor_Address();
    s.cursor_column = address % 80 + 1;
    s.cursor_row = address / 80 + 1;
    s.cursor_start = vga.crtc.Cursor_Start();
    s.cursor_end = vga.crtc.Cursor_End();
    // A start line below the end line hides the cursor just as the disable bit does.
    s.cursor_visible = !vga.crtc.Cursor_Disabled() && s.cursor_start <= s.cursor_end;
    s.video_mode = machine.Video_Mode();
    return s;
}

void HeadlessFrontEnd::Schedule(double ms, std::function<void(Machine&)> action) {
    // A negative time would wrap to a huge unsigned one.
    if (ms < 0) ms = 0;
    Event event{std::uint64_t(std::llround(ms * 1000.0)), order_++, std::move(action)};
    // The search starts at next_event_, so an action that schedules during the run cannot insert
    // among events already delivered. Equal times keep their call order through order_: times 30,
    // 10, 30 are delivered as the second, first and third call.
    auto at = std::upper_bound(events_.begin() + std::ptrdiff_t(next_event_), events_.end(), event,
                               [](const Event& a, const Event& b) {
                                   return a.time_us != b.time_us ? a.time_us < b.time_us : a.order < b.order;
                               });
    events_.insert(at, std::move(event));
}

void HeadlessFrontEnd::Key_At(double ms, std::uint8_t scan, std::uint8_t character) {
    Schedule(ms, [scan, character](Machine& m) { m.Type_Key(scan, character); });
}

void HeadlessFrontEnd::Key_At(double ms, std::string_view name) {
    // Caught before the lookup, because the key table knows this name too, as scan 0 and character
    // 0, which would be typed as a plain key.
    if (name == "Ctrl-Break") return Ctrl_Break_At(ms);
    auto key = Key_By_Name(name);
    if (!key) throw std::invalid_argument("unknown key name: " + std::string(name));
    Key_At(ms, key->scan, key->character);
}

void HeadlessFrontEnd::Keys_At(double ms, std::initializer_list<std::string_view> names) {
    for (auto name : names) Key_At(ms, name);
}

void HeadlessFrontEnd::Text_At(double ms, std::string_view text) {
    for (char c : text) {
        BiosKey key = Key_For_Character(std::uint8_t(c));
        Key_At(ms, key.scan, key.character);
    }
}

void HeadlessFrontEnd::Mouse_Move_At(double ms, int dx, int dy) {
    Schedule(ms, [dx, dy](Machine& m) { m.Mouse_Move_By(dx, dy); });
}

void HeadlessFrontEnd::Mouse_To_At(double ms, int x, int y) {
    Schedule(ms, [x, y](Machine& m) { m.Mouse_Move_To(x, y); });
}

void HeadlessFrontEnd::Mouse_Buttons_At(double ms, bool left, bool right) {
    Schedule(ms, [left, right](Machine& m) { m.Mouse_Buttons(left, right); });
}

void HeadlessFrontEnd::Ctrl_Break_At(double ms) {
    Schedule(ms, [](Machine& m) { m.Press_Ctrl_Break(); });
}

void HeadlessFrontEnd::Call_At(double ms, std::function<void(Machine&)> action) { Schedule(ms, std::move(action)); }

ProgramResult HeadlessFrontEnd::Run(const std::function<void()>& main, const MachineConfig& config) {
    return Run_Program(*this, config, main);
}

ProgramResult HeadlessFrontEnd::Run_On(Machine& machine, const std::function<void()>& main,
                                       const MachineConfig& config) {
    // Only the machine is passed on, so one made for another front end would not use this script
    // or record.
    if (&machine.Front_End() != this) throw std::logic_error("a machine of another front end");
    return Run_Program(machine, config, main);
}

void HeadlessFrontEnd::Restart(Options options) {
    options_ = options;
    events_.clear();
    next_event_ = 0;
    order_ = 0;
}

const ScreenSnapshot& HeadlessFrontEnd::Screen_At(double ms) const {
    if (timeline_.empty()) throw std::logic_error("no screen recorded");
    std::uint64_t t = std::uint64_t(std::llround(ms * 1000.0));
    // Finds the first snapshot later than t; the one before it was in force. With entries at 0,
    // 500 and 2000 ms, both 500 and 1999 give the second.
    auto it = std::upper_bound(timeline_.begin(), timeline_.end(), t,
                               [](std::uint64_t time, const ScreenSnapshot& s) { return time < s.time_us; });
    if (it == timeline_.begin()) return timeline_.front();
    return *std::prev(it);
}

void HeadlessFrontEnd::Record(Machine& machine, bool final) {
    // Without a timeline the list holds a single snapshot, replaced at the start and at the end of
    // the run.
    if (!options_.timeline) {
        if (final) timeline_.assign(1, Take_Snapshot(machine, now_us_));
        return;
    }
    if (machine.Screen_Generation() == recorded_generation_) return;
    recorded_generation_ = machine.Screen_Generation();
    ScreenSnapshot snapshot = Take_Snapshot(machine, now_us_);
    // A state overdrawn at the same virtual time lasted no time, so its entry is overwritten.
    // Later states are added only if cells or cursor differ, as the generation can move without a
    // visible change.
    if (!timeline_.empty() && timeline_.back().time_us == now_us_) {
        timeline_.back() = snapshot;
    } else if (timeline_.empty() || timeline_.back().cells != snapshot.cells ||
               timeline_.back().cursor_column != snapshot.cursor_column ||
               timeline_.back().cursor_row != snapshot.cursor_row ||
               timeline_.back().cursor_visible != snapshot.cursor_visible ||
               timeline_.back().cursor_start != snapshot.cursor_start ||
               timeline_.back().cursor_end != snapshot.cursor_end) {
        timeline_.push_back(snapshot);
    }
}

void HeadlessFrontEnd::Deliver_Due(Machine& machine) {
    while (next_event_ < events_.size() && events_[next_event_].time_us <= now_us_) {
        // The action is taken out and counted as delivered before it runs: it may schedule more
        // events, which can reallocate events_, or lead back here, where it must not run twice.
        auto action = std::move(events_[next_event_].action);
        ++next_event_;
        action(machine);
    }
}

void HeadlessFrontEnd::Advance_To(Machine& machine, std::uint64_t time_us) {
    Record(machine);
    while (next_event_ < events_.size() && events_[next_event_].time_us <= time_us) {
        // The clock stops at each event, so its action sees its own time: a delay from 0 to 750 ms
        // with events at 10 and 30 passes through both. The maximum keeps an overdue event from
        // turning the clock back.
        now_us_ = std::max(now_us_, events_[next_event_].time_us);
        Deliver_Due(machine);
    }
    now_us_ = std::max(now_us_, time_us);
    if (now_us_ > options_.time_limit_us) throw ProgramStop{-1, true};
}

void HeadlessFrontEnd::Delay(Machine& machine, std::uint64_t us) { Advance_To(machine, now_us_ + us); }

void HeadlessFrontEnd::Pump(Machine& machine) { Deliver_Due(machine); }

void HeadlessFrontEnd::Idle(Machine& machine) {
    if (next_event_ >= events_.size()) {
        // Nothing more will ever come: the program would wait for ever.
        throw ProgramStop{-1, true};
    }
    // A waiting program jumps straight to the next event; one already overdue is delivered without
    // moving the clock.
    Advance_To(machine, events_[next_event_].time_us);
}

void HeadlessFrontEnd::Tone(unsigned hz) { tones_.push_back({now_us_, hz}); }

void HeadlessFrontEnd::Palette_Written(Machine& machine) {
    PaletteRecord record{now_us_, machine.Display().dac.rgb};
    palettes_.push_back(record);
}

void HeadlessFrontEnd::Program_Started(Machine& machine) {
    now_us_ = 0;
    next_event_ = 0;
    // No generation recorded yet, so the Record below takes a first screen at time 0 and
    // Final_Screen has an entry from the start.
    recorded_generation_ = ~0ull;
    timeline_.clear();
    tones_.clear();
    palettes_.clear();
    ended_ = false;
    Record(machine, true);
}

void HeadlessFrontEnd::Program_Ended(Machine& machine, int status) {
    // Catches what was drawn since the last delay or wait, which no later clock step would record.
    Record(machine, true);
    exit_status_ = status;
    ended_ = true;
    final_display_ = machine.Display();
}

}  // namespace platform
