#pragma once
// The palette fade: the DAC contents found at start-up, the working palette
// the fades change, and the two fades.  A fade lowers (or raises) every
// colour value by one step at a time, writes all 256 registers in one BIOS
// call and waits; the screen goes to black and back to the start-up colours.
#include <array>
#include <cstdint>

namespace vga {

// The 256 DAC registers in register order, each red, green, blue; every
// value 0..63.  768 bytes.
using PaletteTable = std::array<std::uint8_t, 768>;

// The DAC as Palette_Start_Up read it; never changed afterwards.
extern PaletteTable SavedPalette;
// The palette as the fades have left it; a copy of SavedPalette at start-up.
extern PaletteTable WorkPalette;
// Sum of the 768 values of SavedPalette (at most 768 x 63 = 48384).
extern std::uint16_t SavedSum;
// Sum of the 768 values of WorkPalette, as the last fade step left it.
extern std::uint16_t WorkSum;

// All 256 DAC registers into Table (int 10h AX=1017h).
void Read_Palette(PaletteTable& table);
// All 256 DAC registers from a copy of Table (int 10h AX=1012h), one call.
void Write_Palette(PaletteTable table);

// Captures the palette every later fade-in returns to.
void Palette_Start_Up();

// Dims WorkPalette to all zeros, one step per StepDelay milliseconds; at
// least one step, exactly m steps from a largest value m.
void Fade_Out(std::uint16_t step_delay);
// Raises WorkPalette back to SavedPalette, one step per StepDelay
// milliseconds, stopping after the current step when a key is waiting (the
// key stays waiting); always ends with SavedPalette in the DAC.
void Fade_In(std::uint16_t step_delay);

}  // namespace vga
