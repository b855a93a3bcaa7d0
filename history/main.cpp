#include "history/history.h"
#include "platform/program_entry.h"

int main() { return platform::Program_Entry(history::History_Main); }
