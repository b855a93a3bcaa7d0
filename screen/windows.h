#pragma once
// Screen save, windows and the prompt line.  Rectangles of the visible text
// screen are copied into a buffer and back; up to 10 windows are kept on a
// stack, each the rectangle it covers and the cursor as it was before it
// opened; the prompt line shows one line of text, waits for one key and
// puts back what it covered.  Errors are reported through WindowError
// only.  Coordinates are 1-based, column X 1..80, row Y 1..25.
#include <cstdint>

#include "platform/run_time/byte_string.h"
#include "screen/keyboard.h"

namespace screen {

using platform::ByteString;

constexpr std::uint8_t MaxWindows = 10;

// One open window: what its rectangle held before, and the cursor.  It and
// its buffer come from the program's heap while the window is open.
struct WindowRecord {
    std::uint16_t* buffer = nullptr;  // (X2 - X1 + 1) x (Y2 - Y1 + 1) cells, row after row
    std::uint8_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint8_t cursor_column = 1, cursor_row = 1;
    std::uint8_t cursor_top = 0, cursor_bottom = 0;
};

// Module state, reset by Windows_Start_Up.
extern std::uint8_t ScreenRows;    // text rows the bar menu and the field engine lay out in
extern std::uint8_t WindowCount;   // open windows, 0..10
extern std::uint16_t WindowError;  // the last error of this service, 0 = none
extern bool FatalWindowErrors;     // every error ends the program (never set here)
extern std::uint8_t ShadowColour;  // colour of window shadows

// Copies rows Y1..Y2 (none when Y1 > Y2), X2 - X1 + 1 cells of each from
// column X1, into Buffer row after row with no gap; a cell is its character
// in the low byte and its attribute in the high byte.
void Save_Area(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint16_t* buffer);
// The same copy from Buffer back to the screen.
void Restore_Area(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, const std::uint16_t* buffer);

// Saves the rectangle and the cursor as the new top window, then draws a
// filled frame: Style 0..4 is the frame kind, 5..9 kinds 0..4 with a
// shadow on the left and at the bottom (when X1 > 1; the saved rectangle
// then takes in the shadow's column and row).  The frame is drawn even
// when the window could not be saved (WindowError 2: ten already open;
// 3: not enough heap).
void Open_Window(int x1, int y1, int x2, int y2, int fg, int bg, int style);
// Puts back the top window's rectangle, cursor position and cursor shape
// and pops it; does nothing when no window is open.
void Close_Window();
// The window stack, 1..WindowCount (WindowCount is the top); nullptr
// outside.
const WindowRecord* Window_At(std::uint8_t number);

// Shows Text (cut to 80 characters) at (X, Y) in the given colours, reads
// one key with Read_Key_Code into Key and puts back the covered cells.
void Prompt_Line(std::uint8_t x, std::uint8_t y, std::uint8_t fg, std::uint8_t bg, const ByteString& text,
                 KeyCode& key);

// WindowError := Code; when FatalWindowErrors is on, writes
// "Fatal Error (Window -- " and the code's text as one line, waits 5 s and
// ends the program with exit status 11.
void Window_Error(std::uint8_t code);
// The text of an error code (empty for 12, "?) -- Utterly confused" for
// codes outside 1..13).
ByteString Window_Error_Text(std::uint16_t code);

// ScreenRows from the console window, no window open, no error,
// FatalWindowErrors off, ShadowColour dark grey.  Runs after the keyboard
// service's start-up.
void Windows_Start_Up();

}  // namespace screen
