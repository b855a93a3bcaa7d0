/*
 * Runs one program on a virtual machine and turns its end into a result. Run_Program makes the
 * machine current, starts the heap and then the console, and calls main; Halt, at any depth,
 * throws back to it. The machine pointer and the probe chain are shared by the whole process.
 */
#include "platform/run_time/program.h"

#include <memory>

#include "platform/run_time/console.h"
#include "platform/run_time/heap.h"

namespace platform {

namespace {
Machine* running = nullptr;
UnsavedInputProbe* unsaved_probe = nullptr;
}  // namespace

// Probes form a stack through outer_, so they must be destroyed in reverse order of construction;
// only the innermost is asked.
UnsavedInputProbe::UnsavedInputProbe(std::function<bool()> probe) : probe_(std::move(probe)), outer_(unsaved_probe) {
    unsaved_probe = this;
}
UnsavedInputProbe::~UnsavedInputProbe() { unsaved_probe = outer_; }

bool Holds_Unsaved_Input() { return unsaved_probe && unsaved_probe->probe_(); }

// Needs a running program: the pointer is null outside Run_Program.
Bus& The_Bus() { return *running; }
Machine& The_Machine() { return *running; }
bool Machine_Running() { return running != nullptr; }

void Halt(int status) { throw ProgramStop{status, false}; }

ProgramResult Run_Program(Host& front_end, const MachineConfig& config, const std::function<void()>& main) {
    auto machine = std::make_unique<Machine>(front_end, config);
    return Run_Program(*machine, config, main);
}

ProgramResult Run_Program(Machine& machine_, const MachineConfig& config, const std::function<void()>& main) {
    Machine* machine = &machine_;
    machine->Reset(config);
    Host& front_end = machine->Front_End();
    // Kept so that a run started inside another gives the outer machine back.
    Machine* outer = running;
    running = machine;
    ProgramResult result;
    front_end.Program_Started(*machine);
    try {
        Heap_Start_Up(config.heap_capacity);
        Console_Start_Up();
        main();
    } catch (const ProgramStop& stop) {
        result.exit_status = stop.status;
        result.input_exhausted = stop.input_exhausted;
    }
    front_end.Program_Ended(*machine, result.exit_status);
    running = outer;
    return result;
}

}  // namespace platform
