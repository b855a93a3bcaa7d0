/*
 * Holds the adapter's mode 3 defaults and the path of CPU accesses into its four planes. Write and
 * Write_Block go through Store, which asks Window_Offset whether the address is mapped and then
 * lets the sequencer registers choose planes and address; Read takes the same window check and
 * then follows the graphics controller. The registers therefore have to be set before an access
 * means anything. The font loaders write plane 2 directly and do not depend on them.
 */
#include "platform/pc/vga.h"

#include <algorithm>

#include "platform/pc/font/standard_font.h"

namespace platform {

void Vga::Set_Mode_3_Registers() {
    // Map mask 03h opens planes 0 and 1, and memory mode 02h has bit 2 clear, which makes writes
    // odd/even.
    seq.reg = {0x03, 0x00, 0x03, 0x00, 0x02};
    gc.reg = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x0F, 0xFF};
    static constexpr std::array<std::uint8_t, 21> kAttribute = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14,
                                                                0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
                                                                0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
    attr.reg = kAttribute;
    // The next write to 3C0h is then an index.
    attr.expect_data = false;
    static constexpr std::array<std::uint8_t, 25> kCrtc = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                                           0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                           0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
    crtc.reg = kCrtc;
    misc_output = 0x67;
    dac.pel_mask = 0xFF;
}

void Vga::Load_Standard_Dac() {
    // Entries 64 to 255 stay black, as the loop sets just the first 64.
    dac.rgb.fill(0);
    for (int i = 0; i < 64; ++i) {
        auto channel = [i](int primary_bit, int secondary_bit) {
            // The primary bit weighs 2Ah and the secondary 15h, together 3Fh, the 6-bit maximum.
            // Entry 39h has blue's two bits and the secondary bits of red and green: 15h, 15h,
            // 3Fh.
            return std::uint8_t(((i >> primary_bit) & 1) * 0x2A + ((i >> secondary_bit) & 1) * 0x15);
        };
        dac.rgb[i * 3 + 0] = channel(2, 5);  // red
        dac.rgb[i * 3 + 1] = channel(1, 4);  // green
        dac.rgb[i * 3 + 2] = channel(0, 3);  // blue
    }
}

void Vga::Load_Standard_Font() {
    for (int code = 0; code < 256; ++code) {
        std::copy_n(StandardFont8x16.begin() + code * 16, 16, planes[2].begin() + code * 32);
        // Clears rows that a taller font may have left in the slot.
        std::fill_n(planes[2].begin() + code * 32 + 16, 16, std::uint8_t(0));
    }
}

void Vga::Load_Nine_Dot_Alternates() {
    for (int code = 0; code < 256; ++code) {
        auto alternate = NineDotFont8x16.begin() + code * 16;
        // Glyphs equal in both sets are skipped, so the result is the full 9-dot set only if
        // Load_Standard_Font ran before.
        if (!std::equal(alternate, alternate + 16, StandardFont8x16.begin() + code * 16))
            std::copy_n(alternate, 16, planes[2].begin() + code * 32);
    }
}

PLATFORM_ALWAYS_INLINE inline std::uint32_t Vga::Window_Offset(std::uint32_t linear) const {
    std::uint32_t base = 0, size = 0;
    switch (gc.Memory_Map()) {
        case 0:
            base = 0xA0000;
            size = 0x20000;
            break;
        case 1:
            base = 0xA0000;
            size = 0x10000;
            break;
        case 2:
            base = 0xB0000;
            size = 0x08000;
            break;
        default:
            base = 0xB8000;
            size = 0x08000;
            break;
    }
    if (linear < base || linear >= base + size) return OutsideWindow;
    return linear - base;
}

PLATFORM_ALWAYS_INLINE inline void Vga::Store(std::uint32_t linear, std::uint8_t value) {
    const std::uint32_t offset = Window_Offset(linear);
    if (offset == OutsideWindow) return;
    std::uint8_t mask = seq.Map_Mask();
    std::uint32_t address = offset;
    if (seq.Odd_Even_Writes()) {
        // Odd addresses go to planes 1 and 3, even ones to 0 and 2. With map mask 03h, B8001h
        // lands in plane 1 at address 0, beside its character in plane 0.
        mask &= (offset & 1) ? 0x0A : 0x05;
        address = offset & ~1u;
    }
    // Memory map 0 spans 128 KiB, so its upper half wraps onto the same 64 KiB plane.
    address &= 0xFFFF;
    for (int plane = 0; plane < 4; ++plane)
        if (mask & (1 << plane)) planes[plane][address] = value;
}

void Vga::Write(std::uint32_t linear, std::uint8_t value) { Store(linear, value); }

void Vga::Write_Block(std::uint32_t linear, const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Store(linear + std::uint32_t(i), data[i]);
}

std::uint8_t Vga::Read(std::uint32_t linear) const {
    const std::uint32_t offset = Window_Offset(linear);
    if (offset == OutsideWindow) return 0xFF;
    // The address's low bit replaces the low bit of the read map, the counterpart of the odd/even
    // split in Store.
    if (gc.Odd_Even_Reads()) return planes[(gc.reg[4] & 2) | (offset & 1)][(offset & ~1u) & 0xFFFF];
    return planes[gc.Read_Map()][offset & 0xFFFF];
}

}  // namespace platform
