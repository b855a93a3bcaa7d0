// The machine as a whole: its making (ROM, interrupt vectors, BIOS data,
// the first mode set), the CPU's interrupt dispatch and time.  Each unit
// of the PC keeps its own file: memory.cpp, ports.cpp, bios_video.cpp,
// bios_keyboard.cpp, mouse_driver.cpp, speaker.cpp, and the VGA in vga.cpp.
#include "platform/pc/machine.h"

#include <algorithm>

#include "platform/pc/bios_data_area.h"

namespace platform {

using namespace bios_data;

namespace {
constexpr std::uint32_t RomBase = 0xF0000;
constexpr std::uint16_t IretOffset = 0xFF53;
}  // namespace

Machine::Machine(Host& front_end, const MachineConfig& config)
    : front_end_(front_end), config_(config), memory_(MemorySize) {
    Reset(config);
}

void Machine::Reset(const MachineConfig& config) {
    config_ = config;
    // Fresh zero pages: what the program never touches stays out of memory.
    memory_.Clear();
    std::fill(memory_.get() + RomBase, memory_.get() + MemorySize, std::uint8_t(0xCF));
    vga_.planes.Clear();
    vga_.seq = {};
    vga_.gc = {};
    vga_.attr = {};
    vga_.crtc = {};
    vga_.dac = {};
    vga_.misc_output = Vga::PowerOnMiscOutput;
    vga_.feature_control = 0;
    interrupts_enabled_ = true;
    break_pending_ = false;
    host_keys_.clear();
    keys_dropped_ = 0;
    beep_ends_us_ = quiet_until_us_ = 0;
    beeping_ = false;
    empty_polls_ = 0;
    status_reads_ = 0;
    ++screen_generation_;
    speaker_hz_ = 0;
    mouse_ = MouseState{};
    Install_Vectors();
    Reset_Bios_Data();
    std::uint8_t first = config_.adapter == AdapterKind::Monochrome ? 7 : 3;
    Set_Video_Mode(first);
    if (config_.initial_mode != first) Set_Video_Mode(config_.initial_mode);
}

void Machine::Install_Vectors() {
    for (int v = 0; v < 256; ++v) {
        Write_Word(v * 4, IretOffset);
        Write_Word(v * 4 + 2, 0xF000);
    }
    // No mouse driver: the vector of interrupt 33h is nil.
    Write_Word(0x33 * 4, 0);
    Write_Word(0x33 * 4 + 2, 0);
    mouse_installed_ = front_end_.Has_Mouse();
    if (mouse_installed_) {
        // The driver's entry point: a near jump, anything but an IRET.
        memory_[Linear(MouseDriverSegment, 0)] = 0xEB;
        memory_[Linear(MouseDriverSegment, 1)] = 0xFE;
        Write_Word(0x33 * 4, 0);
        Write_Word(0x33 * 4 + 2, MouseDriverSegment);
    }
}

void Machine::Reset_Bios_Data() {
    Write_Word(BdaKeyHead, KeyBufferFirst);
    Write_Word(BdaKeyTail, KeyBufferFirst);
    Write_Word(BdaKeyBufferStart, KeyBufferFirst);
    Write_Word(BdaKeyBufferEnd, KeyBufferLast);
    Write_Byte(BdaShiftFlags, 0);
    Write_Byte(BdaBreakFlag, 0);
}

// ----- CPU -----

void Machine::Call_Interrupt(std::uint8_t number, InterruptRegisters& regs) {
    // Flags is output only: what the caller left there does not come back.
    regs.Flags = interrupts_enabled_ ? InterruptRegisters::InterruptFlag : 0;
    switch (number) {
        case 0x10: Int_10(regs); break;
        case 0x16: Int_16(regs); break;
        case 0x33: Int_33(regs); break;
        default: break;
    }
}

// ----- time -----

void Machine::Delay_Us(std::uint64_t us) {
    empty_polls_ = 0;
    front_end_.Delay(*this, us);
    Fill_Bios_Buffer();
}

}  // namespace platform
