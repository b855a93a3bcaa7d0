#include "platform/front_ends/program_entry.h"
#include "shell/apply.h"

int main() { return platform::Program_Entry(shell::Apply_Main); }
