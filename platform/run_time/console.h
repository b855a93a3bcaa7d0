#pragma once
// The console run time: text written at the console cursor in the console
// attribute, line ends with scrolling, the cursor, colours, delays, the
// keyboard, the speaker and Ctrl-Break.  Text is stored straight into video
// memory; the cursor lives in the BIOS.
#include <cstdint>
#include <string_view>

#include "platform/run_time/byte_string.h"

namespace platform {

// Text mode ensured (mode 3 unless the mode is 0..3 or 7), the console
// attribute taken from the cell under the cursor without blink, the window
// the whole screen, break checking on.
void Console_Start_Up();

// The last row of the console window, 0-based, as start-up set it up.
int Console_Window_Bottom();

void Clear_Screen();
void Go_To_XY(int x, int y);  // 1-based, within the window
int Where_X();
int Where_Y();
// Foreground := C and 15; C above 15 sets the blink bit; the background stays.
void Set_Text_Colour(std::uint8_t c);
std::uint8_t Text_Attribute();
void Set_Text_Attribute(std::uint8_t attribute);

// Write at the cursor; CR, LF, backspace and bell act as on a PC console.
void Write_Text(std::string_view text);
void Write_Text(const ByteString& text);
inline void Write_Text(const char* text) { Write_Text(std::string_view(text)); }
void Write_Line_End();  // CR LF
void Write_Line(std::string_view text);

void Delay(unsigned milliseconds);
bool Key_Pressed();
// The next character; an extended key gives 0 first and its scan code on
// the next read.
std::uint8_t Read_Key();

void Sound(unsigned hz);
void No_Sound();

void Set_Break_Checking(bool on);
// Whether Ctrl-Break ends the program at the next console read or write.
bool Break_Checking();

}  // namespace platform
