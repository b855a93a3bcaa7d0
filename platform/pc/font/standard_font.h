// The standard VGA 8x16 text-mode font (code page 437).
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// All 256 codes in code order, 16 bytes per code; byte r is pixel row r from
// the top of the cell, bit 7 the leftmost pixel, a set bit a foreground
// pixel. Built from vga_8x16.glyphs.
extern const std::array<std::uint8_t, 256 * 16> StandardFont8x16;

// The same font with the 9-dot alternates in place: the shapes redrawn for
// 9-dot cells, which the BIOS loads over the 8x16 set at a text-mode set
// with 9-dot cells (nineteen codes; built from vga_9dot_alternates.glyphs
// over vga_8x16.glyphs). Same layout.
extern const std::array<std::uint8_t, 256 * 16> NineDotFont8x16;

}  // namespace platform
