#pragma once
// The entry of a program binary: runs Main on the user's front end and
// gives the exit status for main() to return.
#include <functional>

#include "platform/pc/machine.h"

namespace platform {

int Program_Entry(const std::function<void()>& main, const MachineConfig& config = {});

}  // namespace platform
