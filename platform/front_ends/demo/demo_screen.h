#pragma once
// What the front ends' demo programs share: cells written straight into
// text memory and a key read through the BIOS.
#include <cstdint>
#include <string_view>

#include "platform/pc/machine.h"
#include "platform/run_time/program.h"

namespace platform::testing {

inline void Put(int x, int y, std::uint8_t character, std::uint8_t attribute) {
    Machine& m = The_Machine();
    const std::uint16_t offset = std::uint16_t(((y - 1) * 80 + (x - 1)) * 2);
    m.Poke(0xB800, offset, character);
    m.Poke(0xB800, std::uint16_t(offset + 1), attribute);
}

inline void Put_Text(int x, int y, std::string_view text, std::uint8_t attribute) {
    for (char c : text) Put(x++, y, std::uint8_t(c), attribute);
}

// Waits for a key (int 16h, AH = 0) and gives its BIOS word.
inline std::uint16_t Read_Bios_Key() {
    InterruptRegisters r;
    r.AX = 0x0000;
    The_Machine().Call_Interrupt(0x16, r);
    return r.AX;
}

}  // namespace platform::testing
