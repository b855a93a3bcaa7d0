// The palette fade.  The DAC is read and written as one block of all 256
// registers through the BIOS; the table travels through the run time's
// transfer buffer in conventional memory, since the BIOS takes it at ES:DX.
#include "vga/palette.h"

#include "platform/pc/interrupt_registers.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace vga {

PaletteTable SavedPalette{};
PaletteTable WorkPalette{};
std::uint16_t SavedSum = 0;
std::uint16_t WorkSum = 0;

namespace {

constexpr std::uint16_t ReadDacBlock = 0x1017;
constexpr std::uint16_t SetDacBlock = 0x1012;
constexpr std::uint16_t RegisterCount = 256;

static_assert(platform::Bus::TransferSize >= sizeof(PaletteTable));

void Dac_Block_Call(std::uint16_t function) {
    platform::InterruptRegisters r;
    r.AX = function;
    r.BX = 0;
    r.CX = RegisterCount;
    r.ES = platform::Bus::TransferSegment;
    r.DX = 0;
    platform::The_Bus().Call_Interrupt(0x10, r);
}

std::uint16_t Sum_Of(const PaletteTable& table) {
    std::uint16_t sum = 0;
    for (std::uint8_t value : table) sum = static_cast<std::uint16_t>(sum + value);
    return sum;
}

}  // namespace

void Read_Palette(PaletteTable& table) {
    // The table goes into the buffer first, so that a BIOS without the
    // service (an EGA has no DAC) leaves it as it was, as if the BIOS had
    // been handed the table itself.
    platform::Bus& bus = platform::The_Bus();
    bus.Poke_Block(platform::Bus::TransferSegment, 0, table.data(), table.size());
    Dac_Block_Call(ReadDacBlock);
    bus.Peek_Block(platform::Bus::TransferSegment, 0, table.data(), table.size());
}

void Write_Palette(PaletteTable table) {
    platform::The_Bus().Poke_Block(platform::Bus::TransferSegment, 0, table.data(), table.size());
    Dac_Block_Call(SetDacBlock);
}

void Palette_Start_Up() {
    Read_Palette(SavedPalette);
    WorkPalette = SavedPalette;
    SavedSum = Sum_Of(SavedPalette);
    WorkSum = SavedSum;
}

void Fade_Out(std::uint16_t step_delay) {
    do {
        WorkSum = 0;
        for (std::uint8_t& value : WorkPalette) {
            if (value > 0) --value;
            WorkSum = static_cast<std::uint16_t>(WorkSum + value);
        }
        Write_Palette(WorkPalette);
        platform::Delay(step_delay);
    } while (WorkSum != 0);
}

void Fade_In(std::uint16_t step_delay) {
    for (;;) {
        WorkSum = 0;
        for (std::size_t i = 0; i < WorkPalette.size(); ++i) {
            if (WorkPalette[i] < SavedPalette[i]) ++WorkPalette[i];
            WorkSum = static_cast<std::uint16_t>(WorkSum + WorkPalette[i]);
        }
        Write_Palette(WorkPalette);
        platform::Delay(step_delay);
        if (WorkSum == SavedSum) break;
        if (platform::Key_Pressed()) break;
    }
    Write_Palette(SavedPalette);
}

}  // namespace vga
