#pragma once
// The keyboard and the mouse as one stream of key codes.  Every keystroke
// and every mouse action becomes one KeyCode byte, read with Read_Key_Code,
// and passes through the installed KeyHook first.  The mouse, when a driver
// is present, acts as the four arrow keys plus Enter (left button) and Esc
// (right button): it is parked in the middle of the screen at the start of
// every key read, and moving it beyond the dead zone gives one arrow code.
#include <cstdint>

namespace screen {

// One byte per input event: the character of an ordinary key, 128 + scan
// code for an extended key (134..146 for scan codes 80h..8Ch), 128..133 for
// a mouse event.  LastKeyWasSpecial tells the last two from typed
// characters 128..255.
using KeyCode = std::uint8_t;

namespace MouseCode {
constexpr KeyCode Up = 128;
constexpr KeyCode Down = 129;
constexpr KeyCode Left = 130;
constexpr KeyCode Right = 131;
constexpr KeyCode RightButton = 132;
constexpr KeyCode LeftButton = 133;
}  // namespace MouseCode

// A hook is a plain procedure rather than a std::function: every hook of
// the program is a procedure of its own module, with its state in module
// variables, so nothing needs capturing; a plain pointer cannot throw on
// copy, allocates nothing and can be installed from any module (a
// capture-free lambda converts to it).
using KeyHook = void (*)(KeyCode& code);
// Called once per polling pass while a key read waits.
using WaitProcedure = void (*)();

// Module state, reset by Keyboard_Start_Up.
extern WaitProcedure WaitHook;          // does nothing
extern bool MousePresent;               // a mouse driver answered at start-up
extern std::int16_t MouseRowThreshold;  // rows past the park row before up/down
// Columns past the park column before left/right; the bar menu sets 2.
extern std::int16_t MouseColumnThreshold;
// The last code came from an extended key or from the mouse.
extern bool LastKeyWasSpecial;

// MousePresent from Detect_Mouse, both thresholds 1 when there is a mouse
// (0 otherwise: they are never consulted), the do-nothing WaitHook and
// KeyHook, LastKeyWasSpecial false.
void Keyboard_Start_Up();

// Waits for the next key or mouse event and returns its code as the
// KeyHook leaves it.  Extended keys outside the mapped scan codes are
// dropped and the next key is read.
KeyCode Read_Key_Code();

// Makes Hook the one current KeyHook (there is no stack of hooks).
void Set_Key_Hook(KeyHook hook);

// The mouse driver (interrupt 33h); a text cell is 8 x 8 mouse pixels, cells
// counted from 0.
// True when the vector of interrupt 33h points at something other than an
// IRET and the driver's reset answers.
bool Detect_Mouse();
// Puts the mouse at pixel (Column * 8 - 1, Row * 8 - 1).
void Park_Mouse(std::int16_t column, std::int16_t row);
// Button: 0 none, 1 left only, 2 right only, 3 both; Column and Row in cells.
void Read_Mouse_State(std::uint16_t& button, std::int16_t& column, std::int16_t& row);
// Button 0 left, 1 right: whether it was pressed since the last asking
// (the driver clears its press count on every call).
bool Button_Press_Pending(std::uint16_t button);

}  // namespace screen
