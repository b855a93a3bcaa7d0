// The machine's I/O ports: the VGA's registers, the DAC and the status port.
#include "platform/pc/machine.h"

namespace platform {

void Machine::Port_Out(std::uint16_t port, std::uint8_t value) {
    bool ega_or_vga = config_.adapter == AdapterKind::Vga || config_.adapter == AdapterKind::Ega;
    if (!ega_or_vga && port >= 0x3C0 && port <= 0x3CF) return;
    Vga& v = vga_;
    switch (port) {
        case 0x3C0:
            if (!v.attr.expect_data) {
                v.attr.index = value & 0x1F;
            } else if (v.attr.index < v.attr.reg.size()) {
                v.attr.reg[v.attr.index] = value;
            }
            v.attr.expect_data = !v.attr.expect_data;
            break;
        case 0x3C2: v.misc_output = value; break;
        case 0x3C4: v.seq.index = value; break;
        case 0x3C5: if (v.seq.index < v.seq.reg.size()) v.seq.reg[v.seq.index] = value; break;
        case 0x3C6: v.dac.pel_mask = value; break;
        case 0x3C7: v.dac.read_index = value; v.dac.component = 0; break;
        case 0x3C8: v.dac.write_index = value; v.dac.component = 0; break;
        case 0x3C9:
            v.dac.rgb[v.dac.write_index * 3 + v.dac.component] = value & 0x3F;
            if (++v.dac.component == 3) { v.dac.component = 0; ++v.dac.write_index; }
            break;
        case 0x3CE: v.gc.index = value; break;
        case 0x3CF: if (v.gc.index < v.gc.reg.size()) v.gc.reg[v.gc.index] = value; break;
        case 0x3B4: case 0x3D4: v.crtc.index = value; break;
        case 0x3B5: case 0x3D5: if (v.crtc.index < v.crtc.reg.size()) v.crtc.reg[v.crtc.index] = value; break;
        case 0x3BA: case 0x3DA: v.feature_control = value; break;
        default: return;
    }
    Touch();
}

void Machine::Port_Out_Word(std::uint16_t port, std::uint16_t value) {
    Port_Out(port, value & 0xFF);
    Port_Out(std::uint16_t(port + 1), value >> 8);
}

std::uint8_t Machine::Status_Port() {
    // A 70 Hz frame of 449 lines of 31.8 us: the display is off for the
    // last 6 us of each line and during the last 40 lines, the vertical
    // retrace takes 2 of those.  Each read of the port takes a microsecond
    // of its own, so that a program spinning on it sees the bits change even
    // on a virtual clock that stands still between waits.
    std::uint64_t t_ns = (Now_Us() + status_reads_++) * 1000;
    constexpr std::uint64_t LineNs = 31778, FrameLines = 449;
    std::uint64_t line = (t_ns / LineNs) % FrameLines;
    std::uint64_t in_line = t_ns % LineNs;
    bool vertical_blank = line >= FrameLines - 40;
    bool vertical_retrace = line >= FrameLines - 30 && line < FrameLines - 28;
    bool horizontal_blank = in_line >= LineNs - 6000;
    vga_.attr.expect_data = false;
    return std::uint8_t(((vertical_blank || horizontal_blank) ? 0x01 : 0) | (vertical_retrace ? 0x08 : 0));
}

std::uint8_t Machine::Port_In(std::uint16_t port) {
    std::uint8_t value = Read_Port(port);
    if (on_port_read) on_port_read(port, value);
    return value;
}

std::uint8_t Machine::Read_Port(std::uint16_t port) {
    const Vga& v = vga_;
    bool ega_or_vga = config_.adapter == AdapterKind::Vga || config_.adapter == AdapterKind::Ega;
    if (!ega_or_vga && port >= 0x3C0 && port <= 0x3CF) return 0xFF;
    switch (port) {
        case 0x3C1: return v.attr.index < v.attr.reg.size() ? v.attr.reg[v.attr.index] : 0;
        case 0x3C4: return v.seq.index;
        case 0x3C5: return v.seq.index < v.seq.reg.size() ? v.seq.reg[v.seq.index] : 0xFF;
        case 0x3C6: return v.dac.pel_mask;
        case 0x3C8: return v.dac.write_index;
        case 0x3C9: {
            std::uint8_t value = v.dac.rgb[v.dac.read_index * 3 + v.dac.component];
            if (++vga_.dac.component == 3) { vga_.dac.component = 0; ++vga_.dac.read_index; }
            return value;
        }
        case 0x3CC: return v.misc_output;
        case 0x3CE: return v.gc.index;
        case 0x3CF: return v.gc.index < v.gc.reg.size() ? v.gc.reg[v.gc.index] : 0xFF;
        case 0x3B4: case 0x3D4: return v.crtc.index;
        case 0x3B5: case 0x3D5: return v.crtc.index < v.crtc.reg.size() ? v.crtc.reg[v.crtc.index] : 0xFF;
        case 0x3BA:
            return config_.adapter == AdapterKind::Cga ? 0xFF : Status_Port();
        case 0x3DA:
            return config_.adapter == AdapterKind::Monochrome ? 0xFF : Status_Port();
        default: return 0xFF;
    }
}

std::uint16_t Machine::Port_In_Word(std::uint16_t port) {
    std::uint8_t low = Port_In(port);
    return std::uint16_t(low | (Port_In(std::uint16_t(port + 1)) << 8));
}

}  // namespace platform
