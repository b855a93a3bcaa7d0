// The VGA's I/O ports: the sequencer, graphics controller, attribute
// controller and CRTC index/data pairs, the DAC, the miscellaneous output
// and feature control registers and input status register 1.
#include "platform/pc/vga.h"

namespace platform {

bool Vga::Port_Out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case 0x3C0:
            if (!attr.expect_data) {
                attr.index = value & 0x1F;
            } else if (attr.index < attr.reg.size()) {
                attr.reg[attr.index] = value;
            }
            attr.expect_data = !attr.expect_data;
            break;
        case 0x3C2:
            misc_output = value;
            break;
        case 0x3C4:
            seq.index = value;
            break;
        case 0x3C5:
            if (seq.index < seq.reg.size()) seq.reg[seq.index] = value;
            break;
        case 0x3C6:
            dac.pel_mask = value;
            break;
        case 0x3C7:
            dac.read_index = value;
            dac.component = 0;
            break;
        case 0x3C8:
            dac.write_index = value;
            dac.component = 0;
            break;
        case 0x3C9:
            dac.rgb[dac.write_index * 3 + dac.component] = value & 0x3F;
            if (++dac.component == 3) {
                dac.component = 0;
                ++dac.write_index;
            }
            break;
        case 0x3CE:
            gc.index = value;
            break;
        case 0x3CF:
            if (gc.index < gc.reg.size()) gc.reg[gc.index] = value;
            break;
        case 0x3B4:
        case 0x3D4:
            crtc.index = value;
            break;
        case 0x3B5:
        case 0x3D5:
            if (crtc.index < crtc.reg.size()) crtc.reg[crtc.index] = value;
            break;
        case 0x3BA:
        case 0x3DA:
            feature_control = value;
            break;
        default:
            return false;
    }
    return true;
}

std::uint8_t Vga::Port_In(std::uint16_t port) {
    switch (port) {
        case 0x3C1:
            return attr.index < attr.reg.size() ? attr.reg[attr.index] : 0;
        case 0x3C4:
            return seq.index;
        case 0x3C5:
            return seq.index < seq.reg.size() ? seq.reg[seq.index] : 0xFF;
        case 0x3C6:
            return dac.pel_mask;
        case 0x3C8:
            return dac.write_index;
        case 0x3C9: {
            std::uint8_t value = dac.rgb[dac.read_index * 3 + dac.component];
            if (++dac.component == 3) {
                dac.component = 0;
                ++dac.read_index;
            }
            return value;
        }
        case 0x3CC:
            return misc_output;
        case 0x3CE:
            return gc.index;
        case 0x3CF:
            return gc.index < gc.reg.size() ? gc.reg[gc.index] : 0xFF;
        case 0x3B4:
        case 0x3D4:
            return crtc.index;
        case 0x3B5:
        case 0x3D5:
            return crtc.index < crtc.reg.size() ? crtc.reg[crtc.index] : 0xFF;
        default:
            return 0xFF;
    }
}

std::uint8_t Vga::Read_Status(std::uint64_t now_us) {
    // A 70 Hz frame of 449 lines of 31.8 us: the display is off for the
    // last 6 us of each line and during the last 40 lines, the vertical
    // retrace takes 2 of those.  Each read of the port takes a microsecond
    // of its own, so that a program spinning on it sees the bits change even
    // on a virtual clock that stands still between waits.
    std::uint64_t t_ns = (now_us + status_reads++) * 1000;
    constexpr std::uint64_t LineNs = 31778, FrameLines = 449;
    std::uint64_t line = (t_ns / LineNs) % FrameLines;
    std::uint64_t in_line = t_ns % LineNs;
    bool vertical_blank = line >= FrameLines - 40;
    bool vertical_retrace = line >= FrameLines - 30 && line < FrameLines - 28;
    bool horizontal_blank = in_line >= LineNs - 6000;
    attr.expect_data = false;
    return std::uint8_t(((vertical_blank || horizontal_blank) ? 0x01 : 0) | (vertical_retrace ? 0x08 : 0));
}

}  // namespace platform
