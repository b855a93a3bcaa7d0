#pragma once
// An RGB picture in memory, 8 bits a channel, rows top to bottom.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/text_frame.h"

namespace picture {

using platform::Rgb;

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3

    Image() = default;
    Image(int w, int h, Rgb fill = {});

    Rgb Pixel(int x, int y) const;
    // Pixels outside the picture are ignored.
    void Set(int x, int y, Rgb colour);
    void Fill_Rect(int x, int y, int w, int h, Rgb colour);
    // Copies Other into this picture with its top-left corner at (X, Y).
    void Paste(const Image& other, int x, int y);
    // Each pixel becomes a Factor x Factor block.
    Image Scaled(int factor) const;
};

// Writes Image as an 8-bit RGB PNG; false (with Error set) on failure.
bool Write_Png(const Image& image, const std::string& path, std::string& error);
// Reads an 8-bit RGB or RGBA PNG (alpha dropped); false on failure.
bool Read_Png(const std::string& path, Image& image, std::string& error);

}  // namespace picture
