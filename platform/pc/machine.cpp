// The machine as a whole: its making (ROM, interrupt vectors, BIOS data,
// the first mode set), the CPU's interrupt dispatch and time.  Each unit
// of the PC keeps its own file: memory.cpp, ports.cpp, bios_video.cpp,
// bios_keyboard.cpp, keyboard_controller.cpp, mouse_driver.cpp, speaker.cpp,
// and the VGA in vga.cpp and vga_ports.cpp.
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
    vga_.status_reads = 0;
    interrupts_enabled_ = true;
    empty_polls_ = 0;
    ++screen_generation_;
    Install_Vectors();  // and the mouse driver's start-up
    keyboard_.Start_Up();
    speaker_.Start_Up();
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
    mouse_.Start_Up(front_end_.Has_Mouse());
    if (mouse_.Installed()) {
        // The driver's entry point: a near jump, anything but an IRET.
        memory_[Linear(MouseDriverSegment, 0)] = 0xEB;
        memory_[Linear(MouseDriverSegment, 1)] = 0xFE;
        Write_Word(0x33 * 4, 0);
        Write_Word(0x33 * 4 + 2, MouseDriverSegment);
    }
}

// ----- CPU -----

void Machine::Call_Interrupt(std::uint8_t number, InterruptRegisters& regs) {
    // Flags is output only: what the caller left there does not come back.
    regs.Flags = interrupts_enabled_ ? InterruptRegisters::InterruptFlag : 0;
    switch (number) {
        case 0x10:
            Int_10(regs);
            break;
        case 0x16:
            Int_16(regs);
            break;
        case 0x33:
            Int_33(regs);
            break;
        default:
            break;
    }
}

void Machine::Int_33(InterruptRegisters& r) {
    // The driver's reads of the buttons take in the host's input first.
    if (mouse_.Installed() && MouseDriver::Reads_Buttons(r.AX)) Poll_Input();
    mouse_.Service(r);
}

// ----- time -----

void Machine::Delay_Us(std::uint64_t us) {
    empty_polls_ = 0;
    front_end_.Delay(*this, us);
    keyboard_.Fill_Bios_Buffer();
}

}  // namespace platform
