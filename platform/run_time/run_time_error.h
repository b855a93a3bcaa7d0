#pragma once
// The run time's error report: "Runtime error NNN at SSSS:OOOO." and a line
// end on the console, then the program ends with the error number as its
// exit status.  The code location names the run-time routine that failed.
#include <cstdint>

namespace platform {

enum class CodeLocation : std::uint16_t {
    FileCreate = 0x0A24,
    FileWrite = 0x0B61,
    FileLineEnd = 0x0B8E,
    FileClose = 0x0C07,
    HeapAllocate = 0x0D3B,
};

// The run time's own code segment in the report.
constexpr std::uint16_t RunTimeSegment = 0x0001;

[[noreturn]] void Run_Time_Error(int number, CodeLocation where);

}  // namespace platform
