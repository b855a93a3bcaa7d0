#pragma once
// Running the field engine on the headless front end in tests.
#include <gtest/gtest.h>

#include <functional>

#include "fields/fields.h"
#include "platform/headless/headless_front_end.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace fields::testing {

// Runs Body on a fresh machine after the start-up of the services the
// engine stands on and of the engine itself.
inline platform::ProgramResult Run_Engine(platform::HeadlessFrontEnd& fe, const std::function<void()>& body,
                                          const platform::MachineConfig& config = {}) {
    return fe.Run([&] {
        screen::Video_Start_Up();
        screen::Keyboard_Start_Up();
        screen::Windows_Start_Up();
        Fields_Start_Up();
        body();
    }, config);
}

// The same, expecting Body to run to its end.
inline void Run_Engine(const std::function<void()>& body, const platform::MachineConfig& config = {}) {
    platform::HeadlessFrontEnd fe;
    bool completed = false;
    platform::ProgramResult result = Run_Engine(fe, [&] {
        body();
        completed = true;
    }, config);
    EXPECT_TRUE(completed);
    EXPECT_EQ(result.exit_status, 0);
}

}  // namespace fields::testing
