#pragma once
// Small helpers for running programs on the headless front end in tests.
#include <string>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/machine.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace platform::testing {

// Raises interrupt Number on the running machine with the given AX and
// returns the registers afterwards.
inline InterruptRegisters Raise(std::uint8_t number, InterruptRegisters r) {
    The_Machine().Call_Interrupt(number, r);
    return r;
}

inline std::string Trim_Right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace platform::testing
