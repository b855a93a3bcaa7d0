#include "screen/keyboard.h"

#include "platform/run_time/console.h"
#include "platform/run_time/program.h"
#include "screen/video.h"

namespace screen {

namespace {
void Do_Nothing() {}
void Leave_Code(KeyCode&) {}

KeyHook CurrentKeyHook = Leave_Code;

// The mouse is parked here (1-based cell numbers, as the tests measure from
// them); read back it lies at cell column 39, row 12 counted from 0.
constexpr std::int16_t ParkColumn = 40;
constexpr std::int16_t ParkRow = 13;
constexpr unsigned ClickWaitMs = 200;

// The code of an extended key with scan code S, or false when the key is
// dropped.
bool Map_Scan_Code(std::uint8_t s, KeyCode& code) {
    bool mapped = s == 0x0F || (s >= 0x10 && s <= 0x19) || (s >= 0x1E && s <= 0x26) || (s >= 0x2C && s <= 0x32) ||
                  (s >= 0x3B && s <= 0x44) || (s >= 0x47 && s <= 0x49) || s == 0x4B || s == 0x4D ||
                  (s >= 0x4F && s <= 0x7F);
    if (mapped) {
        code = KeyCode(128 + s);
        return true;
    }
    if (s >= 0x80 && s <= 0x8C) {
        code = KeyCode(s + 6);
        return true;
    }
    return false;
}

// One look at the mouse: a button code, then a movement code that replaces
// it; 0 when neither.
KeyCode Mouse_Code() {
    KeyCode code = 0;
    std::uint16_t button;
    std::int16_t column, row;
    Read_Mouse_State(button, column, row);
    if (button == 1 || button == 2) {
        code = button == 1 ? MouseCode::LeftButton : MouseCode::RightButton;
        // Let the click end, then swallow the presses the driver counted
        // meanwhile, so one click gives one code.
        platform::Delay(ClickWaitMs);
        std::uint16_t which = button == 1 ? 0 : 1;
        while (Button_Press_Pending(which)) {}
    }
    if (row - ParkRow > MouseRowThreshold)
        code = MouseCode::Down;
    else if (ParkRow - row > MouseRowThreshold)
        code = MouseCode::Up;
    else if (column - ParkColumn > MouseColumnThreshold)
        code = MouseCode::Right;
    else if (ParkColumn - column > MouseColumnThreshold)
        code = MouseCode::Left;
    return code;
}
}  // namespace

WaitProcedure WaitHook = Do_Nothing;
bool MousePresent = false;
std::int16_t MouseRowThreshold = 0;
std::int16_t MouseColumnThreshold = 0;
bool LastKeyWasSpecial = false;

void Keyboard_Start_Up() {
    MousePresent = Detect_Mouse();
    MouseRowThreshold = MousePresent ? 1 : 0;
    MouseColumnThreshold = MousePresent ? 1 : 0;
    WaitHook = Do_Nothing;
    CurrentKeyHook = Leave_Code;
    LastKeyWasSpecial = false;
}

void Set_Key_Hook(KeyHook hook) { CurrentKeyHook = hook; }

KeyCode Read_Key_Code() {
    if (MousePresent) Park_Mouse(ParkColumn, ParkRow);
    // Each pass asks the console once; the machine lets the front end block
    // after repeated empty asks, so this loop costs nothing while it waits.
    KeyCode code = 0;
    for (;;) {
        WaitHook();
        if (MousePresent) code = Mouse_Code();
        if (code != 0 || platform::Key_Pressed()) break;
    }
    if (code != 0) {
        LastKeyWasSpecial = true;
    } else {
        for (;;) {
            std::uint8_t c = platform::Read_Key();
            if (c != 0) {
                code = c;
                LastKeyWasSpecial = false;
                break;
            }
            std::uint8_t scan = platform::Read_Key();
            LastKeyWasSpecial = true;
            if (Map_Scan_Code(scan, code)) break;
            // A dropped key: the next one is read straight away.
        }
    }
    CurrentKeyHook(code);
    return code;
}

bool Detect_Mouse() {
    platform::Bus& m = platform::The_Bus();
    std::uint16_t offset = m.Peek_Word(0, 0x33 * 4);
    std::uint16_t segment = m.Peek_Word(0, 0x33 * 4 + 2);
    if ((segment == 0 && offset == 0) || m.Peek(segment, offset) == 0xCF) return false;
    InterruptRegisters r;
    r.AX = 0;
    Call_Interrupt(0x33, r);
    return r.AX != 0;
}

void Park_Mouse(std::int16_t column, std::int16_t row) {
    InterruptRegisters r;
    r.AX = 4;
    r.CX = std::uint16_t(column * 8 - 1);
    r.DX = std::uint16_t(row * 8 - 1);
    Call_Interrupt(0x33, r);
}

void Read_Mouse_State(std::uint16_t& button, std::int16_t& column, std::int16_t& row) {
    InterruptRegisters r;
    r.AX = 3;
    Call_Interrupt(0x33, r);
    column = std::int16_t(std::int16_t(r.CX) / 8);
    row = std::int16_t(std::int16_t(r.DX) / 8);
    button = r.BX & 3;
}

bool Button_Press_Pending(std::uint16_t button) {
    InterruptRegisters r;
    r.AX = 5;
    r.BX = button;
    Call_Interrupt(0x33, r);
    return r.BX != 0;
}

}  // namespace screen
