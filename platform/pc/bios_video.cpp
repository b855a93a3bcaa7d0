// The BIOS video services (int 10h): mode set, cursor, scrolling, the
// attribute palette and DAC blocks, the adapter probes.
#include "platform/pc/machine.h"

#include <algorithm>

#include "platform/pc/bios_data_area.h"

namespace platform {

namespace {
bool Is_Text_Mode(std::uint8_t mode) { return mode <= 3 || mode == 7; }
}  // namespace

using namespace bios_data;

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
    // For 9-dot cells the VGA BIOS then loads the shapes the font redraws
    // for them over the 8x16 glyphs.
    if (Is_Text_Mode(mode) && vga_.seq.Nine_Dot_Cells()) vga_.Load_Nine_Dot_Alternates();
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

// Cursor shape (AH=01h): CH the start line (bit 5 with bit 6 clear hides the
// cursor), CL the end line. The BIOS keeps CX as given (AH=03h reads it
// back) and, in a text mode whose cells have more than 8 lines, emulates the
// CGA's cursor: a shape given for an 8-line cell is moved to the cell drawn,
// h lines high (16 in mode 3):
//   - hidden (bit 5 of CH), start or end beyond 7 (already lines of the tall
//     cell), start after end (no cursor on this adapter), or end at most 3
//     (the top of the cell): left as given;
//   - at most three lines (end - start <= 2): an underline of that many
//     lines ending at line h-2, the mode-set cursor's last line (0506h and
//     0607h give 13-14);
//   - longer, starting at line 0..2: from start to the bottom, line h-1
//     (0007h gives 0-15);
//   - longer, starting lower: the bottom half, h/2 to h-1.
// The CRTC takes the lines; it draws start..end, none when start > end.
void Machine::Set_Cursor_Shape(std::uint16_t cx) {
    Write_Word(BdaCursorShape, cx);
    std::uint8_t start = cx >> 8, end = cx & 0xFF;
    if ((start & 0x60) == 0x20) {
        vga_.crtc.reg[0x0A] = start & 0x3F;
        vga_.crtc.reg[0x0B] = end & 0x1F;
    } else {
        start &= 0x1F;
        end &= 0x1F;
        const int height = (vga_.crtc.reg[0x09] & 0x1F) + 1;
        if (Is_Text_Mode(Video_Mode()) && height > 8 && start <= end && end <= 7 && end > 3) {
            if (end - start <= 2) {
                start = std::uint8_t(height - 2 - (end - start));
                end = std::uint8_t(height - 2);
            } else if (start <= 2) {
                end = std::uint8_t(height - 1);
            } else {
                start = std::uint8_t(height / 2);
                end = std::uint8_t(height - 1);
            }
        }
        vga_.crtc.reg[0x0A] = start;
        vga_.crtc.reg[0x0B] = end;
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

PLATFORM_BUS_PATH void Machine::Scroll_Window(InterruptRegisters& r, bool up) {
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
        case 0x00:
            Set_Video_Mode(r.AL());
            break;
        case 0x01:
            Set_Cursor_Shape(r.CX);
            break;
        case 0x02:
            Set_Cursor_Position(r.BH(), r.DH(), r.DL());
            break;
        case 0x03: {
            std::uint8_t page = r.BH() & 7;
            r.Set_DL(Read_Byte(BdaCursorPositions + page * 2));
            r.Set_DH(Read_Byte(BdaCursorPositions + page * 2 + 1));
            r.CX = Read_Word(BdaCursorShape);
            break;
        }
        case 0x05:
            Write_Byte(BdaActivePage, r.AL() & 7);
            break;
        case 0x06:
            Scroll_Window(r, true);
            break;
        case 0x07:
            Scroll_Window(r, false);
            break;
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
                default:
                    break;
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
        default:
            break;
    }
}

}  // namespace platform
