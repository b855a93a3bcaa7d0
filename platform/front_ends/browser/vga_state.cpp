/*
 * Packs the displayed part of an adapter and a frame number into a fixed block, and unpacks it.
 * The block has no tags or lengths, so both functions must go through the same fields in the same
 * order.
 */
#include "platform/front_ends/browser/vga_state.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::uint32_t Cells = 2000, FontBytes = 256 * 32;

}  // namespace

std::vector<std::uint8_t> Save_Vga_State(const Vga& vga, std::uint64_t frame) {
    std::vector<std::uint8_t> out;
    out.reserve(VgaStateSize);
    for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(frame >> (8 * i)));
    const std::uint32_t start = vga.crtc.Start_Address();
    for (std::uint32_t i = 0; i < Cells; ++i) {
        out.push_back(vga.Cell_Character(start + i));
        out.push_back(vga.Cell_Attribute(start + i));
    }
    out.insert(out.end(), vga.planes[2].begin(), vga.planes[2].begin() + FontBytes);
    out.insert(out.end(), vga.dac.rgb.begin(), vga.dac.rgb.end());
    out.push_back(vga.dac.pel_mask);
    out.insert(out.end(), vga.attr.reg.begin(), vga.attr.reg.end());
    out.insert(out.end(), vga.seq.reg.begin(), vga.seq.reg.end());
    out.insert(out.end(), vga.gc.reg.begin(), vga.gc.reg.end());
    Vga::Crtc crtc = vga.crtc;
    // Cursor 2081 with start 2000 is stored as 81. A cursor before the start wraps round in 16
    // bits to a large address.
    const std::uint16_t cursor = std::uint16_t(crtc.Cursor_Address() - start);
    crtc.reg[0x0C] = crtc.reg[0x0D] = 0;
    crtc.reg[0x0E] = std::uint8_t(cursor >> 8);
    crtc.reg[0x0F] = std::uint8_t(cursor);
    out.insert(out.end(), crtc.reg.begin(), crtc.reg.end());
    return out;
}

std::optional<VgaState> Load_Vga_State(std::span<const std::uint8_t> bytes) {
    // The size is the only check; the reads below advance without testing for the end.
    if (bytes.size() != VgaStateSize) return std::nullopt;
    VgaState state;
    const std::uint8_t* p = bytes.data();
    // Widened before the shift, since the upper bytes move past 32 bits.
    for (int i = 0; i < 8; ++i) state.frame |= std::uint64_t(*p++) << (8 * i);
    Vga& vga = state.vga;
    for (std::uint32_t i = 0; i < Cells; ++i) {
        // Cells go in from offset 0, which fits the start address of 0 that was saved.
        vga.planes[0][2 * i] = *p++;
        vga.planes[1][2 * i] = *p++;
    }
    std::copy_n(p, FontBytes, vga.planes[2].begin());
    p += FontBytes;
    std::copy_n(p, vga.dac.rgb.size(), vga.dac.rgb.begin());
    p += vga.dac.rgb.size();
    vga.dac.pel_mask = *p++;
    auto take = [&p](auto& regs) {
        std::copy_n(p, regs.size(), regs.begin());
        p += regs.size();
    };
    take(vga.attr.reg);
    take(vga.seq.reg);
    take(vga.gc.reg);
    take(vga.crtc.reg);
    return state;
}

}  // namespace platform
