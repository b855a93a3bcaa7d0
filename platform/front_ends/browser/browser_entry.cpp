// The entry of a program in the browser build: the program runs on the
// page, in the user's folder of the page's file system, where its saved
// files stay for the run.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/front_ends/browser/browser_front_end.h"
#include "platform/front_ends/program_entry.h"
#include "platform/run_time/program.h"

namespace platform {

int Program_Entry(const std::function<void()>& main, const MachineConfig& config) {
    // The page's file system starts with every permission masked (files
    // would be created unreadable); a program starts with the usual mask.
    umask(022);
    if (chdir("/home/web_user") != 0) return 1;
    browser::BrowserFrontEnd front_end;
    return Run_Program(front_end, config, main).exit_status;
}

}  // namespace platform
