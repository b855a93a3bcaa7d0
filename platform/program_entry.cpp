#include "platform/program_entry.h"

#include <cstdio>
#include <string>

#include "platform/headless/headless_front_end.h"

namespace platform {

// Until a live front end is linked in, a program runs on the headless front
// end and its last screen is printed.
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

}  // namespace platform
