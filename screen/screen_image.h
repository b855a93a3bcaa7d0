#pragma once
// Screen images: whole 80x25 text screens prepared as data (the .screen
// files the build turns into tables with add_screen_image) and shown by
// copying them into text video memory.
#include <array>
#include <cstdint>

namespace screen {

// 80 x 25 cells, row by row, two bytes each: character, then attribute.
using ScreenImage = std::array<std::uint8_t, 4000>;

// Copies the 4000 bytes of Image unchanged into text video memory at
// B800:0000, one plain store per byte.
void Show_Screen_Image(const ScreenImage& image);

}  // namespace screen
