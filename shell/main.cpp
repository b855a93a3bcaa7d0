/*
 * Stores the arguments before Program_Entry runs Apply_Main and supplies the exit status.
 */
#include "platform/front_ends/program_entry.h"
#include "platform/run_time/door.h"
#include "shell/apply.h"

int main(int argc, char** argv) {
    platform::Set_Arguments(argc, argv);
    return platform::Program_Entry(shell::Apply_Main);
}
