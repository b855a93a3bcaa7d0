#pragma once
// What a program running on the virtual PC reaches: the real-mode address
// space (conventional memory, the BIOS data area at 0040h, the display
// adapter's window, the ROM), the I/O ports, the software interrupts that
// raise the BIOS and driver services, and the CPU's interrupt flag.  Beside
// them the few things the run time does that a program of its kind did
// through its own interrupt handlers and the timer chips: a timed wait, the
// speaker, the Ctrl-Break signal.  The machine (machine.h) is the only bus;
// what its host does with it (typing keys, moving the mouse, drawing the
// adapter) is not here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pc/interrupt_registers.h"

namespace platform {

// The machine's paths that every byte and port a program touches goes
// through leave out UBSan's check of their object's dynamic type: the bus
// call that reached them made it, and made again for each member they use
// it cost more than the store itself.  Every other check stays.
#if defined(__clang__) || defined(__GNUC__)
#define PLATFORM_BUS_PATH __attribute__((no_sanitize("vptr")))
#else
#define PLATFORM_BUS_PATH
#endif

// Far pointer helpers.
constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
    return ((std::uint32_t(segment) << 4) + offset) & 0xFFFFF;
}

class Bus {
public:
    static constexpr std::uint32_t MemorySize = 0x100000;
    // Conventional memory the run time lends to callers whose BIOS services
    // take a buffer in ES:DX (the palette block read and write): callers copy
    // their data there, pass TransferSegment:0 and copy the results out.
    static constexpr std::uint16_t TransferSegment = 0x9000;
    static constexpr std::uint32_t TransferSize = 0x1000;

    // ----- memory -----
    virtual std::uint8_t Read_Byte(std::uint32_t linear) const = 0;
    virtual void Write_Byte(std::uint32_t linear, std::uint8_t value) = 0;
    std::uint16_t Read_Word(std::uint32_t linear) const;  // low byte at Linear
    void Write_Word(std::uint32_t linear, std::uint16_t value);
    std::uint8_t Peek(std::uint16_t segment, std::uint16_t offset) const { return Read_Byte(Linear(segment, offset)); }
    void Poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t v) { Write_Byte(Linear(segment, offset), v); }
    std::uint16_t Peek_Word(std::uint16_t segment, std::uint16_t offset) const {
        return Read_Word(Linear(segment, offset));
    }
    void Poke_Word(std::uint16_t segment, std::uint16_t offset, std::uint16_t v) {
        Write_Word(Linear(segment, offset), v);
    }
    // A block move: Count bytes stored from Segment:Offset on (the offset
    // wrapping within the segment), one Poke after another, or read back
    // with Peeks.  (The machine may store a block in one go where that
    // leaves what the Pokes would.)
    virtual void Poke_Block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* data, std::size_t count);
    void Peek_Block(std::uint16_t segment, std::uint16_t offset, std::uint8_t* data, std::size_t count) const;

    // ----- the BIOS data area -----
    std::uint8_t Video_Mode() const { return Read_Byte(0x449); }

    // ----- ports -----
    virtual void Port_Out(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint8_t Port_In(std::uint16_t port) = 0;
    // Low byte to Port, high byte to Port + 1.
    PLATFORM_BUS_PATH void Port_Out_Word(std::uint16_t port, std::uint16_t value) {
        Port_Out(port, value & 0xFF);
        Port_Out(std::uint16_t(port + 1), value >> 8);
    }
    std::uint16_t Port_In_Word(std::uint16_t port) {
        std::uint8_t low = Port_In(port);
        return std::uint16_t(low | (Port_In(std::uint16_t(port + 1)) << 8));
    }

    // ----- CPU -----
    virtual void Call_Interrupt(std::uint8_t number, InterruptRegisters& regs) = 0;
    virtual void Disable_Interrupts() = 0;
    virtual void Enable_Interrupts() = 0;
    virtual bool Interrupts_Enabled() const = 0;

    // ----- timer, speaker, Ctrl-Break -----
    // Microseconds since the program started, and a wait of Us of them.
    virtual std::uint64_t Now_Us() = 0;
    virtual void Delay_Us(std::uint64_t us) = 0;
    virtual void Speaker_On(unsigned hz) = 0;
    virtual void Speaker_Off() = 0;
    // Ctrl-Break was pressed and not yet taken; taking it empties the
    // keyboard (the BIOS buffer and what waits behind it).
    virtual bool Break_Pending() const = 0;
    virtual void Clear_Break() = 0;
    virtual void Flush_Keyboard() = 0;

    // ----- the host's file names -----
    // How the host spells PC character Code in its file names, where it
    // spells them in a codeset of its own (empty: left out); nothing where
    // its names are UTF-8.
    virtual std::optional<std::string_view> File_Name_Spelling(std::uint8_t code) const = 0;

protected:
    Bus() = default;
    ~Bus() = default;
    Bus(const Bus&) = default;
    Bus& operator=(const Bus&) = default;
};

}  // namespace platform
