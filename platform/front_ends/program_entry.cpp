#include "platform/front_ends/program_entry.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/run_time/program.h"

#ifdef APPLY_TERMINAL_FRONT_END
#include "platform/front_ends/terminal/terminal_front_end.h"
#else
#include "platform/front_ends/headless/headless_front_end.h"
#endif

namespace platform {

#ifdef APPLY_TERMINAL_FRONT_END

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

#else

// Built without a live front end, a program runs on the headless front end
// and its last screen is printed.
int Program_Entry(const std::function<void()>& main, const MachineConfig& config) {
    HeadlessFrontEnd front_end;
    ProgramResult result = front_end.Run(main, config);
    for (int y = 1; y <= 25; ++y) {
        std::string row = front_end.Final_Screen().Row(y);
        while (!row.empty() && (row.back() == ' ' || row.back() == 0)) row.pop_back();
        std::printf("%s\n", row.c_str());
    }
    return result.exit_status < 0 ? 1 : result.exit_status;
}

#endif

}  // namespace platform
