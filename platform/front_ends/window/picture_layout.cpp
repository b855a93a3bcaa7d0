#include "platform/front_ends/window/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace platform::window {

namespace {

// The shape of the picture as a ratio of whole numbers.
Size Shape(Size picture, bool square_pixels) { return square_pixels ? picture : Size{4, 3}; }

// A * Num / Den, rounded to the nearest whole number.
int Scaled(int a, int num, int den) {
    return int((std::int64_t(a) * num * 2 + den) / (std::int64_t(den) * 2));
}

}  // namespace

Box Picture_Box(Size picture, Size output, bool square_pixels) {
    const Size shape = Shape(picture, square_pixels);
    Box box;
    if (output.w <= 0 || output.h <= 0 || picture.w <= 0 || picture.h <= 0) return box;
    if (std::int64_t(output.w) * shape.h >= std::int64_t(output.h) * shape.w) {
        box.h = output.h;
        box.w = std::min(output.w, Scaled(output.h, shape.w, shape.h));
    } else {
        box.w = output.w;
        box.h = std::min(output.h, Scaled(output.w, shape.h, shape.w));
    }
    box.x = (output.w - box.w) / 2;
    box.y = (output.h - box.h) / 2;
    return box;
}

Size Window_Size(Size picture, Size desktop, bool square_pixels) {
    const Size room{desktop.w * 9 / 10, desktop.h * 9 / 10};
    const Size shape = Shape(picture, square_pixels);
    Size best;
    auto consider = [&](Size s) {
        if (s.w <= room.w && s.h <= room.h && s.h > best.h) best = s;
    };
    for (int k = 1; k <= 16; ++k) {
        // The height a whole multiple of the picture's, or the width.
        consider({Scaled(picture.h * k, shape.w, shape.h), picture.h * k});
        consider({picture.w * k, Scaled(picture.w * k, shape.h, shape.w)});
    }
    if (best.h > 0) return best;
    const Box fits = Picture_Box(picture, {std::max(1, room.w), std::max(1, room.h)}, square_pixels);
    return {std::max(1, fits.w), std::max(1, fits.h)};
}

AxisMap Map_Axis(int dots, int length) {
    AxisMap map;
    map.dots = dots;
    map.length = length;
    if (dots <= 0 || length <= 0) return map;
    const int steps = std::max(1, (length + dots - 1) / dots);
    const int repeated = dots * steps;
    map.first.resize(std::size_t(length));
    map.second.resize(std::size_t(length));
    map.weight.resize(std::size_t(length));
    for (int x = 0; x < length; ++x) {
        // The pixel's centre among the repeated dots, whose centres are at
        // whole numbers; a smooth step mixes the two it falls between.
        const double centre = (x + 0.5) * repeated / length - 0.5;
        int a = int(std::floor(centre));
        double f = centre - a;
        if (a < 0) a = 0, f = 0;
        const int b = std::min(a + 1, repeated - 1);
        a = std::min(a, repeated - 1);
        const int first = a / steps, second = b / steps;
        map.first[std::size_t(x)] = std::uint16_t(first);
        map.second[std::size_t(x)] = std::uint16_t(second);
        map.weight[std::size_t(x)] = first == second ? 0 : std::uint16_t(std::lround(f * 256));
    }
    return map;
}

Box Pixels_Of_Dots(const AxisMap& xs, const AxisMap& ys, Box changed) {
    auto range = [](const AxisMap& m, int from, int count, int& start, int& length) {
        const int last_dot = from + count - 1;
        int s = 0;
        while (s < m.length && m.second[std::size_t(s)] < from) ++s;
        int e = s;
        while (e < m.length && m.first[std::size_t(e)] <= last_dot) ++e;
        start = s;
        length = e - s;
    };
    Box box;
    if (changed.w <= 0 || changed.h <= 0) return box;
    range(xs, changed.x, changed.w, box.x, box.w);
    range(ys, changed.y, changed.h, box.y, box.h);
    if (box.w <= 0 || box.h <= 0) return {};
    return box;
}

void Scale_Picture(const VgaPicture& picture, const AxisMap& xs, const AxisMap& ys, Box box, std::uint32_t* out,
                   std::size_t pitch) {
    const std::size_t row_bytes = std::size_t(picture.width) * 3;
    auto mix = [](std::uint32_t a, std::uint32_t b, std::uint32_t w) {
        // Per channel: a + (b - a) * w / 256.
        std::uint32_t r = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            r |= ((ca * (256 - w) + cb * w + 128) >> 8) << shift;
        }
        return r;
    };
    for (int y = 0; y < box.h; ++y) {
        const std::size_t py = std::size_t(box.y + y);
        const std::uint8_t* row_a = &picture.rgb[ys.first[py] * row_bytes];
        const std::uint8_t* row_b = &picture.rgb[ys.second[py] * row_bytes];
        const std::uint32_t wy = ys.weight[py];
        std::uint32_t* o = out + std::size_t(y) * pitch;
        for (int x = 0; x < box.w; ++x) {
            const std::size_t px = std::size_t(box.x + x);
            const std::uint8_t* p = row_a + xs.first[px] * 3;
            std::uint32_t c = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
            const std::uint32_t wx = xs.weight[px];
            if (wx != 0) {
                const std::uint8_t* q = row_a + xs.second[px] * 3;
                c = mix(c, std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2], wx);
            }
            if (wy != 0) {
                const std::uint8_t* p2 = row_b + xs.first[px] * 3;
                std::uint32_t c2 = std::uint32_t(p2[0]) << 16 | std::uint32_t(p2[1]) << 8 | p2[2];
                if (wx != 0) {
                    const std::uint8_t* q2 = row_b + xs.second[px] * 3;
                    c2 = mix(c2, std::uint32_t(q2[0]) << 16 | std::uint32_t(q2[1]) << 8 | q2[2], wx);
                }
                c = mix(c, c2, wy);
            }
            o[x] = c;
        }
    }
}

}  // namespace platform::window
