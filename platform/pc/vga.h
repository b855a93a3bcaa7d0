#pragma once
// The display adapter of the virtual PC: four 64 KiB planes and the
// registers that decide where CPU accesses land, the attribute palette, the
// DAC and the CRTC cursor.  Only what text mode and font loading need is
// modelled; write mode 0 with the mode-set defaults is a plain store.
#include <array>
#include <cstdint>

#include "platform/pc/zeroed_memory.h"

namespace platform {

enum class AdapterKind { Vga, Ega, Cga, Monochrome };

struct Vga {
    static constexpr std::uint32_t PlaneSize = 0x10000;

    struct Sequencer {
        std::uint8_t index = 0;
        std::array<std::uint8_t, 5> reg{};
        std::uint8_t Map_Mask() const { return reg[2] & 0x0F; }
        bool Odd_Even_Writes() const { return (reg[4] & 0x04) == 0; }  // memory mode bit 2 clear
        bool Nine_Dot_Cells() const { return (reg[1] & 0x01) == 0; }
    };
    struct GraphicsController {
        std::uint8_t index = 0;
        std::array<std::uint8_t, 9> reg{};
        std::uint8_t Read_Map() const { return reg[4] & 0x03; }
        bool Odd_Even_Reads() const { return reg[5] & 0x10; }
        std::uint8_t Memory_Map() const { return (reg[6] >> 2) & 0x03; }
        bool Graphics_Mode() const { return reg[6] & 0x01; }
    };
    struct AttributeController {
        std::uint8_t index = 0;
        bool expect_data = false;  // the index/data flip-flop at 3C0h
        std::array<std::uint8_t, 21> reg{};
        bool Blink_Enabled() const { return reg[0x10] & 0x08; }
        bool Line_Graphics() const { return reg[0x10] & 0x04; }
        // DAC index for attribute colour 0..15.
        std::uint8_t Dac_Index(std::uint8_t colour) const {
            std::uint8_t p = reg[colour & 0x0F];
            if (reg[0x10] & 0x80) return std::uint8_t((p & 0x0F) | ((reg[0x14] & 0x0F) << 4));
            return std::uint8_t((p & 0x3F) | ((reg[0x14] & 0x0C) << 4));
        }
    };
    struct Crtc {
        std::uint8_t index = 0;
        std::array<std::uint8_t, 25> reg{};
        std::uint8_t Cursor_Start() const { return reg[0x0A] & 0x1F; }
        bool Cursor_Disabled() const { return reg[0x0A] & 0x20; }
        std::uint8_t Cursor_End() const { return reg[0x0B] & 0x1F; }
        std::uint16_t Cursor_Address() const { return std::uint16_t((reg[0x0E] << 8) | reg[0x0F]); }
        std::uint16_t Start_Address() const { return std::uint16_t((reg[0x0C] << 8) | reg[0x0D]); }
    };
    struct Dac {
        std::array<std::uint8_t, 768> rgb{};  // 6-bit values
        std::uint8_t write_index = 0, read_index = 0, component = 0, pel_mask = 0xFF;
    };

    // Zeros until written: text mode touches a few pages of the 256 KiB.
    ZeroedArray<std::array<std::uint8_t, PlaneSize>> planes{4};
    Sequencer seq;
    GraphicsController gc;
    AttributeController attr;
    Crtc crtc;
    Dac dac;
    static constexpr std::uint8_t PowerOnMiscOutput = 0x67;
    std::uint8_t misc_output = PowerOnMiscOutput;
    std::uint8_t feature_control = 0;

    // Registers, palette, DAC and font plane as a BIOS mode set to mode 3
    // leaves them (text memory is not touched).
    void Set_Mode_3_Registers();
    void Load_Standard_Dac();
    void Load_Standard_Font();
    // The shapes the standard font redraws for 9-dot cells, over the 8x16
    // glyphs in font block 0 (what the BIOS does after Load_Standard_Font at
    // a text-mode set with 9-dot cells).
    void Load_Nine_Dot_Alternates();
    // CPU access to the legacy window A0000h..BFFFFh; Linear is the 20-bit
    // address.  Accesses outside the mapped window are ignored (reads give FFh).
    void Write(std::uint32_t linear, std::uint8_t value);
    // Count bytes from Linear on, each stored as Write stores it.
    void Write_Block(std::uint32_t linear, const std::uint8_t* data, std::size_t count);
    std::uint8_t Read(std::uint32_t linear) const;

    // The ports: the registers as the CPU reaches them, index and data
    // pairs, the DAC's read and write cursors, the attribute flip-flop.  A
    // write to a port that is not the VGA's returns false.  Reads of a port
    // that is not its give FFh; input status register 1 (3BAh, 3DAh) is
    // read with Read_Status.
    bool Port_Out(std::uint16_t port, std::uint8_t value);
    std::uint8_t Port_In(std::uint16_t port);
    // Input status register 1 at Now_Us: the blanking and vertical retrace
    // bits of the 70 Hz frame.  A read resets the attribute flip-flop.
    std::uint8_t Read_Status(std::uint64_t now_us);
    // Reads of the status register so far (each takes a microsecond of its
    // own).
    std::uint64_t status_reads = 0;

    // Text cell i as displayed (character in plane 0, attribute in plane 1).
    std::uint8_t Cell_Character(std::uint32_t i) const { return planes[0][(2 * i) & 0xFFFF]; }
    std::uint8_t Cell_Attribute(std::uint32_t i) const { return planes[1][(2 * i) & 0xFFFF]; }
    // Glyph row r of code c in font block 0.
    std::uint8_t Glyph_Row(std::uint8_t code, int row) const { return planes[2][code * 32 + row]; }

private:
    // Linear's offset in the window the graphics controller maps, or
    // OutsideWindow (returned, not written through a reference: the store
    // path stays free of locals whose address is taken).
    static constexpr std::uint32_t OutsideWindow = ~0u;
    std::uint32_t Window_Offset(std::uint32_t linear) const;
    void Store(std::uint32_t linear, std::uint8_t value);
};

// 6-bit DAC value to 8 bits, by bit replication: (c << 2) | (c >> 4).
constexpr std::uint8_t Dac_To_8_Bit(std::uint8_t c) { return std::uint8_t(((c & 0x3F) << 2) | ((c & 0x3F) >> 4)); }

}  // namespace platform
