#pragma once
// Running the field engine on the headless front end in tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fields/fields.h"
#include "platform/front_ends/headless/headless_front_end.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace fields::testing {

// Runs Body on a fresh machine after the start-up of the services the
// engine stands on and of the engine itself.
inline platform::ProgramResult Run_Engine(platform::HeadlessFrontEnd& fe, const std::function<void()>& body,
                                          const platform::MachineConfig& config = {}) {
    return fe.Run(
        [&] {
            screen::Video_Start_Up();
            screen::Keyboard_Start_Up();
            screen::Windows_Start_Up();
            Fields_Start_Up();
            body();
        },
        config);
}

// The same, expecting Body to run to its end.
inline void Run_Engine(const std::function<void()>& body, const platform::MachineConfig& config = {}) {
    platform::HeadlessFrontEnd fe;
    bool completed = false;
    platform::ProgramResult result = Run_Engine(
        fe,
        [&] {
            body();
            completed = true;
        },
        config);
    EXPECT_TRUE(completed);
    EXPECT_EQ(result.exit_status, 0);
}

// Keys one after another from time Ms, a millisecond apart: key names as
// the headless front end knows them ("Tab", "F10", "a"), or "#N" for the
// ordinary character N typed with Alt and the keypad (no scan code).
inline void Script_Keys(platform::HeadlessFrontEnd& fe, double ms, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (key.size() > 1 && key[0] == '#')
            fe.Key_At(ms, 0, std::uint8_t(std::atoi(key.c_str() + 1)));
        else
            fe.Key_At(ms, key);
        ms += 1;
    }
}

// One sound on the speaker: its pitch and how long it lasted.
struct Sounded {
    unsigned hz;
    double ms;
    friend bool operator==(const Sounded&, const Sounded&) = default;
};

// The tones of the run; a tone still on at the end has length -1.
inline std::vector<Sounded> Sounds(const platform::HeadlessFrontEnd& fe) {
    std::vector<Sounded> sounds;
    const auto& tones = fe.Tones();
    for (std::size_t i = 0; i < tones.size(); ++i) {
        if (tones[i].hz == 0) continue;
        double length = i + 1 < tones.size() ? double(tones[i + 1].time_us - tones[i].time_us) / 1000.0 : -1;
        sounds.push_back({tones[i].hz, length});
    }
    return sounds;
}

// N field beeps.
inline std::vector<Sounded> Beeps(int n) { return std::vector<Sounded>(std::size_t(n), Sounded{750, 150}); }

}  // namespace fields::testing
