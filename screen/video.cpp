/*
 * Writes text, blanks and frames straight into text-mode video memory, and asks the BIOS through
 * interrupt 0x10 about the adapter and the cursor. Frames and blanks are built from strings and
 * pass through Put_Text, which stores one block or, when snow must be avoided, single cells
 * through Store_Cell. Select_Video_Memory sets the shared segment and adapter flags, so
 * Video_Start_Up has to run before drawing. Columns and rows count from 1.
 */
#include "screen/video.h"

#include <algorithm>

#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace screen {

// The adapter's own memory. Drawing goes to ScreenTarget instead, which can point elsewhere until
// Select_Video_Memory sets the two equal again.
FarAddress VideoBase{0xB800, 0};
FarAddress ScreenTarget{0xB800, 0};
// Chooses the slow path in Put_Text and Store_Cell.
bool SnowCheck = false;
bool ColourDisplay = true;

namespace {
// 80 x 25 cells of two bytes; stores from this offset on are dropped.
constexpr std::uint32_t ScreenBytes = 4000;

struct FrameElements {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// Kinds 0..4 are fixed sets. Any other kind becomes the character itself, cut to a byte: 7 draws
// with character 7, 263 as well.
FrameElements Frame_Elements(int kind) {
    switch (kind) {
        case 0:
            return {32, 32, 32, 32, 32, 32};
        case 1:
            return {218, 191, 192, 217, 196, 179};
        case 2:
            return {201, 187, 200, 188, 205, 186};
        case 3:
            return {214, 183, 211, 189, 196, 186};
        case 4:
            return {213, 184, 212, 190, 205, 179};
        default: {
            std::uint8_t k = std::uint8_t(kind & 0xFF);
            return {k, k, k, k, k, k};
        }
    }
}

// The BIOS keeps a cursor position per page, so the cursor calls ask for the active page first.
std::uint8_t Active_Page() {
    InterruptRegisters r;
    r.Set_AH(0x0F);
    Call_Interrupt(0x10, r);
    return r.BH();
}
}  // namespace

// Returns at once in vertical retrace (bit 3). If bit 0 is already set, the horizontal retrace may
// be nearly over, so it loops until the display is active and then catches the start of the next
// one.
void Wait_For_Retrace() {
    platform::Bus& m = platform::The_Bus();
    for (;;) {
        std::uint8_t status = m.Port_In(0x3DA);
        if (status & 0x08) return;
        if (status & 0x01) continue;
        while (!(m.Port_In(0x3DA) & 0x01)) {}
        return;
    }
}

// The last cell is at offset 3998. Interrupts are on after a store with SnowCheck, whatever their
// state before.
void Store_Cell(std::uint32_t offset, std::uint16_t cell) {
    if (offset >= ScreenBytes) return;
    platform::Bus& m = platform::The_Bus();
    std::uint32_t at = platform::Linear(ScreenTarget.segment, std::uint16_t(ScreenTarget.offset + offset));
    if (!SnowCheck) {
        m.Write_Word(at, cell);
        return;
    }
    // On a CGA a store while the display reads memory shows as snow: wait
    // for a retrace, with interrupts off from the first status read to the
    // store.
    m.Disable_Interrupts();
    Wait_For_Retrace();
    m.Write_Word(at, cell);
    m.Enable_Interrupts();
}

// Foreground 15 on background 1 gives 0x1F. A foreground above 15 would run into the background
// bits.
std::uint8_t Colour_Byte(std::uint8_t fg, std::uint8_t bg) { return std::uint8_t((bg * 16) | fg); }

// Cuts the text at 80 characters but not at column 80: the rest runs on into the next row.
// Characters before the first or after the last screen cell are skipped.
void Put_Text(std::uint8_t x, std::uint8_t y, std::uint8_t attr, const ByteString& text) {
    std::uint8_t buffer[80];
    std::size_t length = std::min<std::size_t>(text.Length(), 80);
    std::copy_n(text.Data(), length, buffer);
    std::int32_t offset = ((std::int32_t(y) - 1) * 80 + (std::int32_t(x) - 1)) * 2;
    if (!SnowCheck) {
        // The cells on the screen, stored as one block: the same byte
        // stores in the same order as a cell after another, where the
        // target's offsets run on without wrapping.
        std::size_t first = 0;
        while (first < length && offset + std::int32_t(2 * first) < 0) ++first;
        // Three characters at (78, 25) start at offset 3994 and end with 3998; a fourth would be
        // at 4000 and is left out.
        std::size_t end = first;
        while (end < length && std::uint32_t(offset + std::int32_t(2 * end)) < ScreenBytes) ++end;
        const std::uint32_t from = std::uint32_t(offset + std::int32_t(2 * first));
        if (ScreenTarget.offset + from + 2 * (end - first) <= 0x10000) {
            std::uint8_t cells[160];
            for (std::size_t i = first; i < end; ++i) {
                cells[2 * (i - first)] = buffer[i];
                cells[2 * (i - first) + 1] = attr;
            }
            platform::The_Bus().Poke_Block(ScreenTarget.segment, std::uint16_t(ScreenTarget.offset + from), cells,
                                           2 * (end - first));
            return;
        }
    }
    // Handles snow and targets whose offsets wrap. The sign test must come before the cast, which
    // would make a negative offset huge.
    for (std::size_t i = 0; i < length; ++i, offset += 2)
        if (offset >= 0) Store_Cell(std::uint32_t(offset), std::uint16_t((attr << 8) | buffer[i]));
}

void Put_Coloured_Text(std::uint8_t x, std::uint8_t y, std::uint8_t fg, std::uint8_t bg, const ByteString& text) {
    Put_Text(x, y, Colour_Byte(fg, bg), text);
}

// Five characters in columns 10..30 start at 10 + (21 - 5) / 2 = 18. Text as wide as the field or
// wider starts at x1 and may pass x2.
void Put_Centred_Text(std::uint8_t x1, std::uint8_t x2, std::uint8_t y, std::uint8_t fg, std::uint8_t bg,
                      const ByteString& text) {
    ByteString cut = text.Copy(1, 80);
    int width = int(x2) - int(x1) + 1;
    int length = int(cut.Length());
    int x = length < width ? x1 + (width - length) / 2 : x1;
    Put_Coloured_Text(std::uint8_t(x), y, fg, bg, cut);
}

// The count is taken as a byte and anything above 80 becomes 1: 81 and -1 both give one character,
// 256 gives none.
ByteString Repeat_Char(int count, std::uint8_t ch) {
    int n = count & 0xFF;
    if (n > 80) n = 1;
    return ByteString(std::size_t(n), ch);
}

void Blank_Area(int x1, int y1, int x2, int y2, int fg, int bg) {
    // Without this limit the blanks would run on into the next row.
    if (x2 > 80) x2 = 80;
    for (int y = y1; y <= y2; ++y)
        Put_Text(std::uint8_t(x1), std::uint8_t(y), Colour_Byte(std::uint8_t(fg), std::uint8_t(bg)),
                 Repeat_Char(x2 - x1 + 1, ' '));
}

// Draws just the border and leaves the inside alone. Horizontal runs fill the columns between the
// corners, so a frame two columns wide has none.
void Draw_Frame(int x1, int y1, int x2, int y2, int fg, int bg, int kind) {
    FrameElements e = Frame_Elements(kind);
    std::uint8_t attr = Colour_Byte(std::uint8_t(fg), std::uint8_t(bg));
    auto put = [attr](int x, int y, const ByteString& s) { Put_Text(std::uint8_t(x), std::uint8_t(y), attr, s); };
    put(x1, y1, ByteString(1, e.top_left));
    put(x1 + 1, y1, Repeat_Char(x2 - x1 - 1, e.horizontal));
    put(x2, y1, ByteString(1, e.top_right));
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        put(x1, y, ByteString(1, e.vertical));
        put(x2, y, ByteString(1, e.vertical));
    }
    put(x1, y2, ByteString(1, e.bottom_left));
    put(x1 + 1, y2, Repeat_Char(x2 - x1 - 1, e.horizontal));
    put(x2, y2, ByteString(1, e.bottom_right));
}

void Draw_Filled_Frame(int x1, int y1, int x2, int y2, int fg, int bg, int kind) {
    Draw_Frame(x1, y1, x2, y2, fg, bg, kind);
    Blank_Area(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fg, bg);
}

// Three BIOS queries, newest adapter first; a BIOS that knows a call answers with its function
// number in AL.
bool Has_Ega_Or_Vga() {
    InterruptRegisters r;
    r.AX = 0x1C00;
    r.CX = 0x0007;
    Call_Interrupt(0x10, r);
    if (r.AL() == 0x1C) return true;
    r.AX = 0x1200;
    r.Set_BL(0x32);
    Call_Interrupt(0x10, r);
    if (r.AL() == 0x12) return true;
    r.Set_AH(0x12);
    r.Set_BL(0x10);
    // A marker for the last query: if CX comes back unchanged, the BIOS did not answer.
    r.CX = 0xFFFF;
    Call_Interrupt(0x10, r);
    return r.CX != 0xFFFF;
}

std::uint8_t Current_Video_Mode() {
    InterruptRegisters r;
    r.Set_AH(0x0F);
    Call_Interrupt(0x10, r);
    return r.AL();
}

// Mode 7 is monochrome text at 0xB000. Among colour adapters just those without an EGA or VGA BIOS
// get the snow check.
void Select_Video_Memory() {
    if (Current_Video_Mode() == 7) {
        VideoBase = {0xB000, 0};
        SnowCheck = false;
        ColourDisplay = false;
    } else {
        VideoBase = {0xB800, 0};
        SnowCheck = !Has_Ega_Or_Vga();
        ColourDisplay = true;
    }
    ScreenTarget = VideoBase;
}

void Video_Start_Up() { Select_Video_Memory(); }

void Call_Interrupt(std::uint8_t int_no, InterruptRegisters& regs) { platform::The_Bus().Call_Interrupt(int_no, regs); }

void Move_Cursor(std::uint8_t x, std::uint8_t y) { platform::Go_To_XY(x, y); }

void Read_Cursor(std::uint8_t& x, std::uint8_t& y, std::uint8_t& top, std::uint8_t& bottom) {
    std::uint8_t page = Active_Page();
    InterruptRegisters r;
    r.Set_AH(0x03);
    r.Set_BH(page);
    Call_Interrupt(0x10, r);
    x = std::uint8_t(r.DL() + 1);
    y = std::uint8_t(r.DH() + 1);
    // The mask drops the hide bit, so a hidden cursor (CX = 0x2000) reads as 0, 0.
    top = r.CH() & 0x0F;
    bottom = r.CL() & 0x0F;
}

void Set_Cursor_Position(std::uint8_t x, std::uint8_t y) {
    std::uint8_t page = Active_Page();
    InterruptRegisters r;
    r.Set_AH(0x02);
    r.Set_BH(page);
    r.Set_DH(std::uint8_t(y - 1));
    r.Set_DL(std::uint8_t(x - 1));
    Call_Interrupt(0x10, r);
}

void Set_Cursor_Shape(std::uint8_t top, std::uint8_t bottom) {
    InterruptRegisters r;
    r.Set_AH(0x01);
    // 0, 0 stands for hidden: bit 5 of CH turns the cursor off. Values from Read_Cursor can thus
    // be passed straight back.
    if (top == 0 && bottom == 0) {
        r.CX = 0x2000;
    } else {
        r.Set_CH(top);
        r.Set_CL(bottom);
    }
    Call_Interrupt(0x10, r);
}

// Scan lines are 0..7 on colour displays and 0..13 on monochrome.
void Block_Cursor() { ColourDisplay ? Set_Cursor_Shape(0, 7) : Set_Cursor_Shape(0, 13); }
void Line_Cursor() { ColourDisplay ? Set_Cursor_Shape(6, 7) : Set_Cursor_Shape(12, 13); }
void No_Cursor() { Set_Cursor_Shape(0, 0); }

}  // namespace screen
