#include "platform/pc/machine.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// BIOS data area offsets (segment 0040h, as linear addresses).
constexpr std::uint32_t BdaShiftFlags = 0x417;
constexpr std::uint32_t BdaKeyHead = 0x41A;
constexpr std::uint32_t BdaKeyTail = 0x41C;
constexpr std::uint32_t BdaVideoMode = 0x449;
constexpr std::uint32_t BdaColumns = 0x44A;
constexpr std::uint32_t BdaPageSize = 0x44C;
constexpr std::uint32_t BdaCursorPositions = 0x450;
constexpr std::uint32_t BdaCursorShape = 0x460;  // end line at 0460h, start line at 0461h
constexpr std::uint32_t BdaActivePage = 0x462;
constexpr std::uint32_t BdaCrtcPort = 0x463;
constexpr std::uint32_t BdaBreakFlag = 0x471;
constexpr std::uint32_t BdaKeyBufferStart = 0x480;
constexpr std::uint32_t BdaKeyBufferEnd = 0x482;
constexpr std::uint32_t BdaRows = 0x484;
constexpr std::uint32_t BdaCharHeight = 0x485;
constexpr std::uint16_t KeyBufferFirst = 0x1E, KeyBufferLast = 0x3E;

constexpr std::uint32_t RomBase = 0xF0000;
constexpr std::uint16_t IretOffset = 0xFF53;

bool Is_Text_Mode(std::uint8_t mode) { return mode <= 3 || mode == 7; }
}  // namespace

Machine::Machine(FrontEnd& front_end, const MachineConfig& config)
    : front_end_(front_end), config_(config), memory_(new std::uint8_t[MemorySize]()) {
    std::fill(memory_.get() + RomBase, memory_.get() + MemorySize, std::uint8_t(0xCF));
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

// ----- memory -----

std::uint32_t Machine::Text_Base() const { return Video_Mode() == 7 ? 0xB0000 : 0xB8000; }

std::uint8_t Machine::Read_Byte(std::uint32_t linear) const {
    linear &= 0xFFFFF;
    if (linear >= 0xA0000 && linear < 0xC0000) {
        switch (config_.adapter) {
            case AdapterKind::Vga:
            case AdapterKind::Ega:
                return vga_.Read(linear);
            case AdapterKind::Cga:
                if (linear < 0xB8000) return 0xFF;
                {
                    std::uint32_t off = (linear - 0xB8000) & 0x3FFF;
                    return vga_.planes[off & 1][off & ~1u];
                }
            case AdapterKind::Monochrome:
                if (linear < 0xB0000 || linear >= 0xB8000) return 0xFF;
                {
                    std::uint32_t off = (linear - 0xB0000) & 0x0FFF;
                    return vga_.planes[off & 1][off & ~1u];
                }
        }
    }
    return memory_[linear];
}

void Machine::Write_Byte(std::uint32_t linear, std::uint8_t value) {
    linear &= 0xFFFFF;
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
        Touch();
        return;
    }
    if (linear >= 0xC0000) return;  // ROM
    memory_[linear] = value;
}

std::uint16_t Machine::Read_Word(std::uint32_t linear) const {
    return std::uint16_t(Read_Byte(linear) | (Read_Byte(linear + 1) << 8));
}

void Machine::Write_Word(std::uint32_t linear, std::uint16_t value) {
    Write_Byte(linear, value & 0xFF);
    Write_Byte(linear + 1, value >> 8);
}

// ----- ports -----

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

// ----- BIOS video -----

void Machine::Set_Video_Mode(std::uint8_t mode) {
    bool clear = !(mode & 0x80);
    mode &= 0x7F;
    bool ega_or_vga = config_.adapter == AdapterKind::Vga || config_.adapter == AdapterKind::Ega;
    if (config_.adapter == AdapterKind::Monochrome) mode = 7;
    if (config_.adapter == AdapterKind::Cga && mode == 7) mode = 3;
    if (mode <= 3) mode = 3;  // the 40-column modes are not modelled
    Write_Byte(BdaVideoMode, mode);
    Write_Word(BdaColumns, 80);
    Write_Word(BdaPageSize, 4096);
    Write_Byte(BdaRows, 24);
    Write_Byte(BdaCharHeight, config_.adapter == AdapterKind::Vga ? 16 : config_.adapter == AdapterKind::Ega ? 14 : 8);
    Write_Byte(BdaActivePage, 0);
    Write_Word(BdaCrtcPort, mode == 7 ? 0x3B4 : 0x3D4);
    for (int page = 0; page < 8; ++page) Write_Word(BdaCursorPositions + page * 2, 0);

    vga_.Set_Mode_3_Registers();
    // An EGA has no DAC; its 64 colours are the same table, which is what a
    // front end shows.
    vga_.Load_Standard_Dac();
    vga_.Load_Standard_Font();
    if (mode == 7) {
        vga_.gc.reg[6] = 0x0A;  // B0000h, 32 KiB, odd/even
        vga_.misc_output = 0x66;
        vga_.attr.reg[0x10] = 0x0E;
    }
    if (!Is_Text_Mode(mode)) {
        // Graphics addressing at A0000h; the text model stays as it is.
        vga_.gc.reg[5] = 0x00;
        vga_.gc.reg[6] = ega_or_vga ? 0x05 : 0x0F;
        vga_.seq.reg[4] = 0x06;
        vga_.attr.reg[0x10] = 0x01;
    } else if (clear) {
        for (std::uint32_t i = 0; i < 0x4000; i += 2) {
            vga_.planes[0][i] = ' ';
            vga_.planes[1][i] = 0x07;
        }
    }
    Set_Cursor_Shape(mode == 7 ? 0x0B0C : 0x0607);
    Set_Cursor_Position(0, 0, 0);
    Touch();
}

void Machine::Set_Cursor_Shape(std::uint16_t cx) {
    Write_Word(BdaCursorShape, cx);
    std::uint8_t start = cx >> 8, end = cx & 0xFF;
    if ((start & 0x60) == 0x20) {
        vga_.crtc.reg[0x0A] = start & 0x3F;
        vga_.crtc.reg[0x0B] = end & 0x1F;
    } else {
        // The BIOS keeps the shape as given and, in the colour modes, scales
        // shapes given for an 8-line cell to the 16-line cell: lines 0..3
        // stay at the top, lines 4..7 move to 11..14 at the bottom.
        if (Video_Mode() != 7 && start <= 7 && end <= 7) {
            auto scale = [](std::uint8_t v) { return std::uint8_t(v < 4 ? v : v + 7); };
            start = scale(start);
            end = scale(end);
        }
        vga_.crtc.reg[0x0A] = start & 0x1F;
        vga_.crtc.reg[0x0B] = end & 0x1F;
    }
    Touch();
}

void Machine::Set_Cursor_Position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    page &= 7;
    Write_Byte(BdaCursorPositions + page * 2, column);
    Write_Byte(BdaCursorPositions + page * 2 + 1, row);
    if (page == Read_Byte(BdaActivePage)) {
        std::uint16_t address = std::uint16_t(page * 2048 + row * 80 + column);
        vga_.crtc.reg[0x0E] = address >> 8;
        vga_.crtc.reg[0x0F] = address & 0xFF;
        Touch();
    }
}

void Machine::Scroll_Window(InterruptRegisters& r, bool up) {
    int lines = r.AL();
    int top = r.CH(), left = r.CL(), bottom = std::min<int>(r.DH(), 24), right = std::min<int>(r.DL(), 79);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    std::uint32_t base = Text_Base();
    auto cell = [&](int row, int column) { return base + std::uint32_t(row * 80 + column) * 2; };
    std::uint16_t blank = std::uint16_t((r.BH() << 8) | ' ');
    if (up) {
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                Write_Word(cell(row, column), row + lines <= bottom ? Read_Word(cell(row + lines, column)) : blank);
    } else {
        for (int row = bottom; row >= top; --row)
            for (int column = left; column <= right; ++column)
                Write_Word(cell(row, column), row - lines >= top ? Read_Word(cell(row - lines, column)) : blank);
    }
}

void Machine::Int_10(InterruptRegisters& r) {
    bool vga = config_.adapter == AdapterKind::Vga;
    bool ega_or_vga = vga || config_.adapter == AdapterKind::Ega;
    switch (r.AH()) {
        case 0x00: Set_Video_Mode(r.AL()); break;
        case 0x01: Set_Cursor_Shape(r.CX); break;
        case 0x02: Set_Cursor_Position(r.BH(), r.DH(), r.DL()); break;
        case 0x03: {
            std::uint8_t page = r.BH() & 7;
            r.Set_DL(Read_Byte(BdaCursorPositions + page * 2));
            r.Set_DH(Read_Byte(BdaCursorPositions + page * 2 + 1));
            r.CX = Read_Word(BdaCursorShape);
            break;
        }
        case 0x05: Write_Byte(BdaActivePage, r.AL() & 7); break;
        case 0x06: Scroll_Window(r, true); break;
        case 0x07: Scroll_Window(r, false); break;
        case 0x08: {
            std::uint8_t page = r.BH() & 7;
            int column = Read_Byte(BdaCursorPositions + page * 2), row = Read_Byte(BdaCursorPositions + page * 2 + 1);
            std::uint32_t at = Text_Base() + page * 4096u + std::uint32_t(row * 80 + column) * 2;
            r.AX = Read_Word(at);
            break;
        }
        case 0x09: {
            std::uint8_t page = r.BH() & 7;
            int column = Read_Byte(BdaCursorPositions + page * 2), row = Read_Byte(BdaCursorPositions + page * 2 + 1);
            std::uint32_t at = Text_Base() + page * 4096u + std::uint32_t(row * 80 + column) * 2;
            for (int i = 0; i < r.CX && at < Text_Base() + 4000; ++i, at += 2)
                Write_Word(at, std::uint16_t((r.BL() << 8) | r.AL()));
            break;
        }
        case 0x0F:
            r.Set_AL(Video_Mode());
            r.Set_AH(std::uint8_t(Read_Word(BdaColumns)));
            r.Set_BH(Read_Byte(BdaActivePage));
            break;
        case 0x10:
            if (!ega_or_vga) break;
            switch (r.AL()) {
                case 0x00:
                    if (r.BL() < 16) vga_.attr.reg[r.BL()] = r.BH();
                    Touch();
                    break;
                case 0x03:
                    vga_.attr.reg[0x10] = std::uint8_t((vga_.attr.reg[0x10] & ~0x08) | (r.BL() ? 0x08 : 0));
                    Touch();
                    break;
                case 0x10:
                    if (!vga) break;
                    vga_.dac.rgb[(r.BX & 0xFF) * 3 + 0] = r.DH() & 0x3F;
                    vga_.dac.rgb[(r.BX & 0xFF) * 3 + 1] = r.CH() & 0x3F;
                    vga_.dac.rgb[(r.BX & 0xFF) * 3 + 2] = r.CL() & 0x3F;
                    Touch();
                    front_end_.Palette_Written(*this);
                    break;
                case 0x12: {
                    if (!vga) break;
                    std::uint32_t table = Linear(r.ES, r.DX);
                    for (std::uint32_t i = 0; i < std::uint32_t(r.CX) * 3; ++i) {
                        std::uint32_t entry = (r.BX + i / 3) & 0xFF;
                        vga_.dac.rgb[entry * 3 + i % 3] = Read_Byte(table + i) & 0x3F;
                    }
                    Touch();
                    front_end_.Palette_Written(*this);
                    break;
                }
                case 0x15:
                    if (!vga) break;
                    r.Set_DH(vga_.dac.rgb[(r.BX & 0xFF) * 3 + 0]);
                    r.Set_CH(vga_.dac.rgb[(r.BX & 0xFF) * 3 + 1]);
                    r.Set_CL(vga_.dac.rgb[(r.BX & 0xFF) * 3 + 2]);
                    break;
                case 0x17: {
                    if (!vga) break;
                    std::uint32_t table = Linear(r.ES, r.DX);
                    for (std::uint32_t i = 0; i < std::uint32_t(r.CX) * 3; ++i) {
                        std::uint32_t entry = (r.BX + i / 3) & 0xFF;
                        Write_Byte(table + i, vga_.dac.rgb[entry * 3 + i % 3]);
                    }
                    break;
                }
                default: break;
            }
            break;
        case 0x12:
            if (r.BL() == 0x10 && ega_or_vga) {
                // EGA information: colour mode, 256 KiB, no feature bits,
                // switch setting 9.
                r.Set_BH(Video_Mode() == 7 ? 1 : 0);
                r.Set_BL(0x03);
                r.CX = 0x0009;
            } else if (r.BL() == 0x32 && vga) {
                r.Set_AL(0x12);
            }
            break;
        case 0x1A:
            if (vga && r.AL() == 0x00) {
                r.Set_AL(0x1A);
                r.BX = Video_Mode() == 7 ? 0x0007 : 0x0008;
            }
            break;
        case 0x1C:
            if (vga && r.AL() == 0x00) {
                r.Set_AL(0x1C);
                r.BX = 0x000D;  // 64-byte blocks needed for all states
            }
            break;
        default: break;
    }
}

// ----- keyboard -----

bool Machine::Bios_Buffer_Peek(std::uint16_t& key) const {
    std::uint16_t head = Read_Word(BdaKeyHead), tail = Read_Word(BdaKeyTail);
    if (head == tail) return false;
    key = Read_Word(0x400 + head);
    return true;
}

bool Machine::Bios_Buffer_Pop(std::uint16_t& key) {
    if (!Bios_Buffer_Peek(key)) return false;
    std::uint16_t head = std::uint16_t(Read_Word(BdaKeyHead) + 2);
    if (head >= KeyBufferLast) head = KeyBufferFirst;
    Write_Word(BdaKeyHead, head);
    return true;
}

bool Machine::Bios_Buffer_Push(std::uint16_t key) {
    std::uint16_t tail = Read_Word(BdaKeyTail);
    std::uint16_t next = std::uint16_t(tail + 2);
    if (next >= KeyBufferLast) next = KeyBufferFirst;
    if (next == Read_Word(BdaKeyHead)) return false;  // full
    Write_Word(0x400 + tail, key);
    Write_Word(BdaKeyTail, next);
    return true;
}

int Machine::Keys_In_Bios_Buffer() const {
    int head = Read_Word(BdaKeyHead), tail = Read_Word(BdaKeyTail);
    int bytes = tail - head;
    if (bytes < 0) bytes += KeyBufferLast - KeyBufferFirst;
    return bytes / 2;
}

void Machine::Fill_Bios_Buffer() {
    // The keyboard interrupt does not run while interrupts are off.
    if (!interrupts_enabled_) return;
    while (!host_keys_.empty() && Bios_Buffer_Push(host_keys_.front())) host_keys_.pop_front();
}

void Machine::Type_Key(std::uint8_t scan, std::uint8_t character) {
    host_keys_.push_back(std::uint16_t((scan << 8) | character));
    Fill_Bios_Buffer();
}

void Machine::Press_Ctrl_Break() {
    break_pending_ = true;
    Write_Byte(BdaBreakFlag, 0x80);
    // The BIOS puts a zero word into the buffer so that a waiting read wakes.
    host_keys_.push_back(0x0000);
    Fill_Bios_Buffer();
}

void Machine::Flush_Keyboard() {
    Write_Word(BdaKeyHead, Read_Word(BdaKeyTail));
    host_keys_.clear();
}

void Machine::Poll_Input() {
    front_end_.Pump(*this);
    Fill_Bios_Buffer();
}

void Machine::Int_16(InterruptRegisters& r) {
    std::uint16_t key;
    switch (r.AH()) {
        case 0x00:
        case 0x10:
            for (;;) {
                Poll_Input();
                if (Bios_Buffer_Pop(key)) break;
                front_end_.Idle(*this);
            }
            empty_polls_ = 0;
            r.AX = key;
            break;
        case 0x01:
        case 0x11:
            Poll_Input();
            if (Bios_Buffer_Peek(key)) {
                empty_polls_ = 0;
                r.AX = key;
                r.Flags &= ~InterruptRegisters::ZeroFlag;
            } else {
                r.Flags |= InterruptRegisters::ZeroFlag;
                // A program that asks again and again with nothing in between
                // is waiting: let the front end block instead of spinning.
                if (++empty_polls_ >= 2) front_end_.Idle(*this);
            }
            break;
        case 0x02:
            r.Set_AL(Read_Byte(BdaShiftFlags));
            break;
        default: break;
    }
}

// ----- mouse driver -----

void Machine::Mouse_Move_To(int x, int y) {
    mouse_.x = std::clamp(x, 0, MouseWidth - 1);
    mouse_.y = std::clamp(y, 0, MouseHeight - 1);
}

void Machine::Mouse_Move_By(int dx, int dy) { Mouse_Move_To(mouse_.x + dx, mouse_.y + dy); }

void Machine::Mouse_Buttons(bool left, bool right) {
    if (left && !mouse_.left) {
        ++mouse_.presses[0];
        mouse_.press_x[0] = mouse_.x;
        mouse_.press_y[0] = mouse_.y;
    }
    if (right && !mouse_.right) {
        ++mouse_.presses[1];
        mouse_.press_x[1] = mouse_.x;
        mouse_.press_y[1] = mouse_.y;
    }
    mouse_.left = left;
    mouse_.right = right;
}

void Machine::Int_33(InterruptRegisters& r) {
    if (!mouse_installed_) return;
    switch (r.AX) {
        case 0x0000:
            mouse_.x = MouseWidth / 2;
            mouse_.y = MouseHeight / 2;
            mouse_.presses[0] = mouse_.presses[1] = 0;
            r.AX = 0xFFFF;
            r.BX = 2;
            break;
        case 0x0003:
            Poll_Input();
            r.BX = std::uint16_t((mouse_.left ? 1 : 0) | (mouse_.right ? 2 : 0));
            r.CX = std::uint16_t(mouse_.x);
            r.DX = std::uint16_t(mouse_.y);
            break;
        case 0x0004:
            Mouse_Move_To(static_cast<std::int16_t>(r.CX), static_cast<std::int16_t>(r.DX));
            break;
        case 0x0005: {
            Poll_Input();
            int button = r.BX == 1 ? 1 : 0;
            r.AX = std::uint16_t((mouse_.left ? 1 : 0) | (mouse_.right ? 2 : 0));
            r.BX = mouse_.presses[button];
            r.CX = std::uint16_t(mouse_.press_x[button]);
            r.DX = std::uint16_t(mouse_.press_y[button]);
            mouse_.presses[button] = 0;
            break;
        }
        default: break;
    }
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

// ----- time and sound -----

void Machine::Delay_Us(std::uint64_t us) {
    empty_polls_ = 0;
    front_end_.Delay(*this, us);
    Fill_Bios_Buffer();
}

void Machine::Speaker_On(unsigned hz) {
    speaker_hz_ = hz;
    front_end_.Tone(hz);
}

void Machine::Speaker_Off() {
    speaker_hz_ = 0;
    front_end_.Tone(0);
}

}  // namespace platform
