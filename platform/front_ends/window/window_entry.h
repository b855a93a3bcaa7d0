#pragma once
// Running a program in a window: the entry of the programs built for the
// window (apply-vga, history-vga).  Their command line holds the front
// end's options only; the program itself still takes no arguments.
//
//   --square-pixels   720x400 scaled by whole steps instead of a 4:3 picture
//   --full-screen     start in full screen (Alt-Enter switches either way)
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/front_ends/window/window_front_end.h"
#include "platform/pc/machine.h"

namespace platform::window {

// The options in Args; nullopt (with Error set) for anything else.
std::optional<WindowOptions> Parse_Window_Options(const std::vector<std::string>& args, std::string& error);

// Runs Main in a window titled Title; the exit status for main() to return
// (1 when no window can be opened).
int Run_In_Window(const std::function<void()>& main, const WindowOptions& options, const std::string& title,
                  const MachineConfig& config = {});

}  // namespace platform::window
