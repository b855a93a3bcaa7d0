#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/front_ends/program_entry.h"
#include "platform/front_ends/terminal/terminal_front_end.h"
#include "platform/run_time/program.h"

namespace platform {

// A program runs on the user's terminal; without one it says so in one
// line and ends with exit status 1, having drawn nothing.
int Program_Entry(const std::function<void()>& main, const MachineConfig& config) {
    terminal::TerminalFrontEnd front_end;
    std::string error;
    if (!front_end.Open(error)) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return 1;
    }
    ProgramResult result = Run_Program(front_end, config, main);
    front_end.Close();
    return result.exit_status < 0 ? 1 : result.exit_status;
}

}  // namespace platform
