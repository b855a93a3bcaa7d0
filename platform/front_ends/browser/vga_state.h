#pragma once
// The adapter's state as one block of bytes: what the picture of a frame is
// drawn from (the 80x25 cells as displayed, the font plane, the DAC, the
// registers that colour, size and blink the picture, the cursor) and the
// frame number.  The browser page hands it out beside each frame it shows,
// so that a test can draw the same frame with the host's frame function and
// compare the two pixel for pixel.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/pc/vga.h"

namespace platform {

struct VgaState {
    Vga vga;
    std::uint64_t frame = 0;
};

// Layout, all little-endian: frame (8), cells (4000: character, attribute),
// font plane (8192: 256 codes of 32 rows), DAC (768) and PEL mask (1),
// attribute controller (21), sequencer (5), graphics controller (9), CRTC
// (25) with the start address made 0 and the cursor address taken relative
// to it, since the cells start at the displayed start.
inline constexpr std::size_t VgaStateSize = 8 + 4000 + 8192 + 768 + 1 + 21 + 5 + 9 + 25;

std::vector<std::uint8_t> Save_Vga_State(const Vga& vga, std::uint64_t frame);
// Nullopt when Bytes is not of the size above.
std::optional<VgaState> Load_Vga_State(std::span<const std::uint8_t> bytes);

}  // namespace platform
