/*
 * Runs History_Main through the platform's Program_Entry, whose return value becomes the exit
 * status.
 */
#include "history/history.h"
#include "platform/front_ends/program_entry.h"

int main() { return platform::Program_Entry(history::History_Main); }
