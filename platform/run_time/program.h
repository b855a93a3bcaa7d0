#pragma once
// Running a program on a virtual PC: the run time starts, the console starts,
// the program's main block runs, and the program ends with an exit status,
// from any depth, through Halt.
#include <functional>

#include "platform/pc/machine.h"

namespace platform {

// Thrown by Halt and caught only by Run_Program: it unwinds the program
// from wherever it ends (inside a key read, a form, a fade).
struct ProgramStop {
    int status = 0;
    // The headless front end ran out of scripted input while the program
    // waited for more.
    bool input_exhausted = false;
};

struct ProgramResult {
    int exit_status = 0;
    bool input_exhausted = false;
};

// Makes a machine for Front_End, starts the run time and the console on it,
// runs Main and returns how the program ended.  Main returning counts as
// exit status 0.
ProgramResult Run_Program(Host& front_end, const MachineConfig& config, const std::function<void()>& main);
// The same on Machine, made for Front_End earlier and reset here to Config
// (for running many programs one after another).
ProgramResult Run_Program(Machine& machine, const MachineConfig& config, const std::function<void()>& main);

// The running program's machine as the program sees it: memory, ports,
// interrupts.  The program's own code and the run time reach the PC only
// through this.
Bus& The_Bus();
// The same machine as its host sees it (typing keys, the display, the
// mouse, the speaker): for front ends and tests, not for the program.
Machine& The_Machine();
bool Machine_Running();

// Ends the program with Status.
[[noreturn]] void Halt(int status);

// Whether the program holds what its user typed and would lose if it ended
// now (a form's answers not yet saved).  A front end asks before it ends
// the program on its user's behalf (the window closed, the page left).
bool Holds_Unsaved_Input();

// While one lives, Holds_Unsaved_Input asks Probe; they nest.
class UnsavedInputProbe {
public:
    friend bool Holds_Unsaved_Input();
    explicit UnsavedInputProbe(std::function<bool()> probe);
    ~UnsavedInputProbe();
    UnsavedInputProbe(const UnsavedInputProbe&) = delete;
    UnsavedInputProbe& operator=(const UnsavedInputProbe&) = delete;

private:
    std::function<bool()> probe_;
    UnsavedInputProbe* outer_;
};

}  // namespace platform
