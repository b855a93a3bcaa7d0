// The machine's address space: conventional memory, the ROM area and the
// display adapter's window at A0000h..BFFFFh.
#include "platform/pc/machine.h"

namespace platform {

// Mode 7, the monochrome text mode, has its buffer at B0000h; every other mode number gets B8000h,
// graphics modes included.
std::uint32_t Machine::Text_Base() const { return Video_Mode() == 7 ? 0xB0000 : 0xB8000; }

PLATFORM_BUS_PATH std::uint8_t Machine::Read_Byte(std::uint32_t linear) const {
    // Only 20 address bits count, so 100000h reads address 0 and the index into memory_ stays
    // within 1 MB.
    linear &= 0xFFFFF;
    if (linear >= 0xA0000 && linear < 0xC0000) {
        switch (config_.adapter) {
            case AdapterKind::Vga:
            case AdapterKind::Ega:
                return vga_.Read(linear);
            case AdapterKind::Cga:
                if (linear < 0xB8000) return 0xFF;
                {
                    // The 16 KB repeat through the window, so BC000h reads what B8000h holds. Even
                    // offsets lie in plane 0 and odd ones in plane 1, both under the even index:
                    // B8003h is planes[1][2].
                    std::uint32_t off = (linear - 0xB8000) & 0x3FFF;
                    return vga_.planes[off & 1][off & ~1u];
                }
            case AdapterKind::Monochrome:
                if (linear < 0xB0000 || linear >= 0xB8000) return 0xFF;
                {
                    // Same plane split as for the CGA, but only 4 KB repeat here: B1000h reads
                    // B0000h.
                    std::uint32_t off = (linear - 0xB0000) & 0x0FFF;
                    return vga_.planes[off & 1][off & ~1u];
                }
        }
    }
    return memory_[linear];
}

PLATFORM_BUS_PATH void Machine::Write_Byte(std::uint32_t linear, std::uint8_t value) {
    linear &= 0xFFFFF;
    // The watcher runs before the store and sees the wrapped address, even for bytes that the ROM
    // or an absent part of the window then drops.
    if (on_memory_write) on_memory_write(linear, value);
    if (linear >= 0xA0000 && linear < 0xC0000) {
        switch (config_.adapter) {
            case AdapterKind::Vga:
            case AdapterKind::Ega:
                vga_.Write(linear, value);
                break;
            case AdapterKind::Cga:
                if (linear >= 0xB8000) {
                    std::uint32_t off = (linear - 0xB8000) & 0x3FFF;
                    vga_.planes[off & 1][off & ~1u] = value;
                }
                break;
            case AdapterKind::Monochrome:
                if (linear >= 0xB0000 && linear < 0xB8000) {
                    std::uint32_t off = (linear - 0xB0000) & 0x0FFF;
                    vga_.planes[off & 1][off & ~1u] = value;
                }
                break;
        }
        // Reached for dropped bytes too, so each store to the window moves the screen generation;
        // Poke_Block relies on this when it adds a plain count.
        Touch();
        return;
    }
    if (linear >= 0xC0000) return;  // ROM
    memory_[linear] = value;
}

PLATFORM_BUS_PATH std::uint16_t Bus::Read_Word(std::uint32_t linear) const {
    // Low byte first. The second address is linear + 1, so a word at a segment's last offset runs
    // on into the next paragraph instead of wrapping to offset 0.
    return std::uint16_t(Read_Byte(linear) | (Read_Byte(linear + 1) << 8));
}

PLATFORM_BUS_PATH void Bus::Write_Word(std::uint32_t linear, std::uint16_t value) {
    Write_Byte(linear, value & 0xFF);
    Write_Byte(linear + 1, value >> 8);
}

PLATFORM_BUS_PATH void Bus::Poke_Block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* data,
                                       std::size_t count) {
    // The cast wraps the offset inside the segment: four bytes from FFFEh go to FFFEh, FFFFh,
    // 0000h and 0001h.
    for (std::size_t i = 0; i < count; ++i) Write_Byte(Linear(segment, std::uint16_t(offset + i)), data[i]);
}

// A block inside the adapter's window that no one observes: the VGA takes
// it in one go (nothing changes its registers within the block), and the
// screen generation moves as the byte stores would move it.
PLATFORM_BUS_PATH void Machine::Poke_Block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* data,
                                           std::size_t count) {
    const std::uint32_t linear = Linear(segment, offset);
    const bool ega_or_vga = config_.adapter == AdapterKind::Vga || config_.adapter == AdapterKind::Ega;
    // A watcher must see every byte, and a block that wraps its segment or leaves the window isn't
    // one contiguous run; those take the byte path. Ending exactly at 10000h or C0000h still
    // qualifies.
    if (!on_memory_write && ega_or_vga && std::uint32_t(offset) + count <= 0x10000 && linear >= 0xA0000 &&
        linear + count <= 0xC0000) {
        vga_.Write_Block(linear, data, count);
        // One step per byte, as Write_Byte would make; an empty block adds nothing.
        screen_generation_ += count;
        return;
    }
    Bus::Poke_Block(segment, offset, data, count);
}

PLATFORM_BUS_PATH void Bus::Peek_Block(std::uint16_t segment, std::uint16_t offset, std::uint8_t* data,
                                       std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) data[i] = Read_Byte(Linear(segment, std::uint16_t(offset + i)));
}

}  // namespace platform
