/*
 * Reports a failure on the console and leaves by Halt's exception, so callers such as Get_Mem need
 * no return value after it.
 */
#include "platform/run_time/run_time_error.h"

#include <cstdio>

#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace platform {

void Run_Time_Error(int number, CodeLocation where) {
    char report[64];
    // The remainder keeps the number to three digits; 203 prints as 203.
    std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", number % 1000, RunTimeSegment,
                  static_cast<unsigned>(where));
    Write_Text(report);
    Write_Line_End();
    Halt(number);
}

}  // namespace platform
