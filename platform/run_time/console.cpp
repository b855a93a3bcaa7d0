/*
 * Runs a text console on the machine's bus: characters go straight into video memory, while the
 * cursor, scrolling and keyboard go through BIOS interrupts 10h and 16h. A single ConsoleState
 * holds the attribute, the window and a waiting scan code. The cursor is not part of it, so
 * Write_Text fetches it, moves a local copy along and stores it once at the end. Console_Start_Up
 * must come first, since it resets that state and fits the window to the screen. Writing, clearing
 * and the key calls first look for Ctrl-Break, and the key calls also check the door's time limit.
 */
#include "platform/run_time/console.h"

#include "platform/run_time/door.h"
#include "platform/run_time/program.h"

namespace platform {

namespace {
struct ConsoleState {
    std::uint8_t attribute = 0x07;
    // All four edges are inclusive.
    int window_left = 0, window_top = 0, window_right = 79, window_bottom = 24;  // 0-based
    bool break_checking = true;
    std::uint8_t pending_scan = 0;  // second half of an extended key
    bool scan_pending = false;
};
ConsoleState console;

// Mode 7 is the monochrome text mode, whose memory lies at B0000; the colour text modes use B8000.
std::uint32_t Text_Base() { return The_Bus().Video_Mode() == 7 ? 0xB0000 : 0xB8000; }

void Read_Bios_Cursor(int& column, int& row) {
    InterruptRegisters r;
    r.AX = 0x0300;
    r.BX = 0;
    The_Bus().Call_Interrupt(0x10, r);
    column = r.DL();
    row = r.DH();
}

void Set_Bios_Cursor(int column, int row) {
    InterruptRegisters r;
    r.AX = 0x0200;
    r.BX = 0;
    // Row in the high byte, column in the low: row 5, column 10 is 050A hex.
    r.DX = std::uint16_t((row << 8) | column);
    The_Bus().Call_Interrupt(0x10, r);
}

// Scrolls the window up by Lines in the console attribute; 0 blanks it.
void Scroll_Window_Up(std::uint8_t lines) {
    InterruptRegisters r;
    r.AX = std::uint16_t(0x0600 | lines);
    r.BX = std::uint16_t(console.attribute << 8);
    r.CX = std::uint16_t((console.window_top << 8) | console.window_left);
    r.DX = std::uint16_t((console.window_bottom << 8) | console.window_right);
    The_Bus().Call_Interrupt(0x10, r);
}

// Ctrl-Break takes effect at the next console read or write.
void Check_Break() {
    Bus& m = The_Bus();
    if (!console.break_checking || !m.Break_Pending()) return;
    // The request, the typed-ahead keys and a half-read extended key are all dropped before the
    // report is written and the program halted.
    m.Clear_Break();
    m.Flush_Keyboard();
    console.scan_pending = false;
    console.break_checking = false;  // the report itself must not recurse
    Write_Text("^C");
    Write_Line_End();
    Halt(255);
}

// Column and row are the caller's copies and are moved here; the BIOS cursor stays put until the
// caller stores them.
void Put_Character(std::uint8_t ch, int& column, int& row) {
    Bus& m = The_Bus();
    // On the last row the contents move up instead and the row stays the same.
    auto next_line = [&] {
        if (row >= console.window_bottom)
            Scroll_Window_Up(1);
        else
            ++row;
    };
    switch (ch) {
        case 7:
            // The bell holds up the output for 50 ms.
            m.Speaker_On(800);
            m.Delay_Us(50000);
            m.Speaker_Off();
            return;
        case 8:
            // Moves without erasing, and stops at the left edge rather than going back a line.
            if (column > console.window_left) --column;
            return;
        case 10:
            next_line();
            return;
        case 13:
            column = console.window_left;
            return;
        default:
            break;
    }
    // A cell is a word with the attribute in the high byte, 80 cells to a row: row 1, column 2
    // lies (80 + 2) * 2 = 164 bytes past the base.
    m.Write_Word(Text_Base() + std::uint32_t(row * 80 + column) * 2, std::uint16_t((console.attribute << 8) | ch));
    // Wraps as soon as the last column is filled, so a character in the bottom right corner
    // scrolls the window at once.
    if (++column > console.window_right) {
        column = console.window_left;
        next_line();
    }
}
}  // namespace

void Console_Start_Up() {
    console = ConsoleState{};
    Bus& m = The_Bus();
    InterruptRegisters r;
    r.AX = 0x0F00;
    m.Call_Interrupt(0x10, r);
    std::uint8_t mode = r.AL();
    if (!(mode <= 3 || mode == 7)) {
        r = {};
        r.AX = 0x0003;
        m.Call_Interrupt(0x10, r);
    }
    // Asked only after any mode change, since the answer describes the cell then under the cursor.
    r = {};
    r.AX = 0x0800;
    m.Call_Interrupt(0x10, r);
    console.attribute = r.AH() & 0x7F;
    // The window is the whole screen: as many rows as an EGA or VGA BIOS
    // says it shows (its last row at 0040:0084), 25 on the older adapters.
    // An EGA or VGA BIOS answers the EGA information call; an older one
    // leaves BL as it was.
    r = {};
    r.AX = 0x1200;
    r.BX = 0x0010;
    m.Call_Interrupt(0x10, r);
    bool ega_or_vga = r.BL() != 0x10;
    std::uint8_t last_row = m.Peek(0x40, 0x84);
    // The byte is a row number, not a count: 49 means 50 rows. Zero is taken as not filled in.
    console.window_bottom = ega_or_vga && last_row ? last_row : 24;
}

int Console_Window_Bottom() { return console.window_bottom; }

void Clear_Screen() {
    Check_Break();
    Scroll_Window_Up(0);
    Set_Bios_Cursor(console.window_left, console.window_top);
}

void Go_To_XY(int x, int y) {
    int column = console.window_left + x - 1, row = console.window_top + y - 1;
    // A position outside the window leaves the cursor where it was.
    if (x < 1 || y < 1 || column > console.window_right || row > console.window_bottom) return;
    Set_Bios_Cursor(column, row);
}

int Where_X() {
    int column, row;
    Read_Bios_Cursor(column, row);
    return column - console.window_left + 1;
}

int Where_Y() {
    int column, row;
    Read_Bios_Cursor(column, row);
    return row - console.window_top + 1;
}

void Set_Text_Colour(std::uint8_t c) {
    // The mask drops the old blink bit as well: attribute 17 hex with colour 20 gives 10 + 04 + 80
    // = 94 hex.
    console.attribute = std::uint8_t((console.attribute & 0x70) | (c & 0x0F) | (c > 15 ? 0x80 : 0));
}

std::uint8_t Text_Attribute() { return console.attribute; }
void Set_Text_Attribute(std::uint8_t attribute) { console.attribute = attribute; }

void Write_Text(std::string_view text) {
    Check_Break();
    int column, row;
    Read_Bios_Cursor(column, row);
    for (char c : text) Put_Character(static_cast<std::uint8_t>(c), column, row);
    Set_Bios_Cursor(column, row);
}

void Write_Text(const ByteString& text) { Write_Text(text.View()); }
void Write_Line_End() { Write_Text("\r\n"); }
void Write_Line(std::string_view text) {
    Write_Text(text);
    Write_Line_End();
}

void Delay(unsigned milliseconds) { The_Bus().Delay_Us(std::uint64_t(milliseconds) * 1000); }

bool Key_Pressed() {
    Check_Break();
    Check_Door_Time(The_Bus().Now_Us());
    // The second half of an extended key counts as a key, though the BIOS no longer has it.
    if (console.scan_pending) return true;
    InterruptRegisters r;
    // Function 1 only peeks, so the key stays for Read_Key; the zero flag means none is waiting.
    r.AX = 0x0100;
    The_Bus().Call_Interrupt(0x16, r);
    return !r.Zero();
}

std::uint8_t Read_Key() {
    Check_Break();
    Check_Door_Time(The_Bus().Now_Us());
    if (console.scan_pending) {
        console.scan_pending = false;
        return console.pending_scan;
    }
    InterruptRegisters r;
    r.AX = 0x0000;
    The_Bus().Call_Interrupt(0x16, r);
    // Ctrl-Break may come during the wait, so it is looked for again before the key is handed out.
    Check_Break();
    // F1, for example, gives 0 now and its scan code 59 on the next call.
    if (r.AL() == 0) {
        console.pending_scan = r.AH();
        console.scan_pending = true;
    }
    return r.AL();
}

void Sound(unsigned hz) { The_Bus().Speaker_On(hz); }
void No_Sound() { The_Bus().Speaker_Off(); }
void Set_Break_Checking(bool on) { console.break_checking = on; }
bool Break_Checking() { return console.break_checking; }

}  // namespace platform
