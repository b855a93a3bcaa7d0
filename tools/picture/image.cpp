/*
 * Implements the in-memory picture and its PNG reading and writing. Filling, pasting and scaling
 * all go through Pixel and Set, which check bounds, so shapes that overhang an edge are clipped.
 * The PNG functions hand whole rows to libpng through pointers into the pixel buffer, which works
 * because rows are packed at three bytes a pixel without padding.
 */
#include "tools/picture/image.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace picture {

// The factors are widened before multiplying so that a large picture does not overflow int.
Image::Image(int w, int h, Rgb fill) : width(w), height(h), rgb(std::size_t(w) * std::size_t(h) * 3) {
    Fill_Rect(0, 0, w, h, fill);
}

Rgb Image::Pixel(int x, int y) const {
    // Outside the picture the result is a default Rgb rather than an error.
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // Row-major offset: in a picture 720 wide, (2, 1) is at (720 + 2) * 3 = 2166.
    const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    return {p[0], p[1], p[2]};
}

void Image::Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void Image::Fill_Rect(int x, int y, int w, int h, Rgb colour) {
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) Set(column, row, colour);
    }
}

void Image::Paste(const Image& other, int x, int y) {
    for (int row = 0; row < other.height; ++row) {
        for (int column = 0; column < other.width; ++column) Set(x + column, y + row, other.Pixel(column, row));
    }
}

Image Image::Scaled(int factor) const {
    Image out(width * factor, height * factor);
    for (int row = 0; row < out.height; ++row) {
        // Integer division repeats source pixels: with factor 3, columns 3 to 5 all read column 1.
        // Factor 0 gives an empty picture and never reaches the division.
        for (int column = 0; column < out.width; ++column) out.Set(column, row, Pixel(column / factor, row / factor));
    }
    return out;
}

namespace {

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen is never closed.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// libpng reports errors through longjmp; every object with a destructor
// lives outside the setjmp frames below.
bool Write_Png(const Image& image, const std::string& path, std::string& error) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = path + ": cannot open for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Copes with either pointer being null, so it frees whatever was created.
        png_destroy_write_struct(&png, &info);
        error = "out of memory";
        return false;
    }
    std::vector<png_bytep> rows(std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        // The cast is needed because png_write_image takes non-const row pointers.
        rows[std::size_t(y)] = const_cast<png_bytep>(&image.rgb[std::size_t(y) * std::size_t(image.width) * 3]);
    }
    // Returns 0 when first passed; an error in a later libpng call jumps back here with a nonzero
    // value, so this must come before those calls.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = path + ": PNG write failed";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, and FileCloser ignores the result of fclose, so a
    // full disk is caught here.
    if (std::fflush(file.get()) != 0) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

bool Read_Png(const std::string& path, Image& image, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = path + ": cannot open";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "out of memory";
        return false;
    }
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> pixels;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": not a readable PNG";
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // These four settings bring other PNG kinds to 8-bit RGB: 16-bit samples are cut to 8, palette
    // and grey become three channels, and alpha goes last, including any made from palette
    // transparency.
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    // Must follow the settings above and precede the size queries, so that the stride describes
    // converted rows.
    png_read_update_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const std::size_t stride = png_get_rowbytes(png, info);
    pixels.resize(stride * std::size_t(height));
    rows.resize(std::size_t(height));
    for (int y = 0; y < height; ++y) rows[std::size_t(y)] = &pixels[std::size_t(y) * stride];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // Image assumes rows of exactly width * 3 bytes, 2160 for 720 pixels; another stride would
    // shear the picture.
    if (stride != std::size_t(width) * 3) {
        error = path + ": unexpected pixel layout";
        return false;
    }
    // The caller's image changes only once everything has been read.
    image.width = width;
    image.height = height;
    image.rgb = std::move(pixels);
    return true;
}

}  // namespace picture
