// The standard VGA 8x16 text-mode font (code page 437).
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// All 256 codes in code order, 16 bytes per code; byte r is pixel row r from
// the top of the cell, bit 7 the leftmost pixel, a set bit a foreground
// pixel. Built from vga_8x16.glyphs.
extern const std::array<std::uint8_t, 256 * 16> StandardFont8x16;

}  // namespace platform
