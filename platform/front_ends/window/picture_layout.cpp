#include "platform/front_ends/window/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace platform::window {

namespace {

// The shape of the picture as a ratio of whole numbers.
Size Shape(Size picture, bool square_pixels) { return square_pixels ? picture : Size{4, 3}; }

// A * Num / Den, rounded to the nearest whole number.
int Scaled(int a, int num, int den) { return int((std::int64_t(a) * num * 2 + den) / (std::int64_t(den) * 2)); }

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
    map.sharp = std::all_of(map.weight.begin(), map.weight.end(), [](std::uint16_t w) { return w == 0; });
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

namespace {

// A + (B - A) * W / 256 in each of the three channels of 0x00RRGGBB,
// rounded: red and blue side by side in one multiplication, green in
// another (no channel's sum reaches the next channel's bits).
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
    const std::uint32_t g = (((a & 0x00FF00) * v + (b & 0x00FF00) * w + 0x008000) >> 8) & 0x00FF00;
    return rb | g;
}

inline std::uint32_t Dot(const std::uint8_t* p) { return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]; }

// Picture row Row (Dots long) scaled across: the pixels [X, X + Count) of
// the output.  The row's dots are packed first; every pixel is then a mix
// (by weight 0 that is its first dot unchanged), without a branch.
void Scale_Row(const std::uint8_t* row, int dots, const AxisMap& xs, int x, int count, std::uint32_t* out) {
    if (xs.length == dots) {
        // Dot for dot.
        for (int i = 0; i < count; ++i) out[i] = Dot(row + std::size_t(x + i) * 3);
        return;
    }
    thread_local std::vector<std::uint32_t> packed;
    packed.resize(std::size_t(dots));
    for (int i = 0; i < dots; ++i) packed[std::size_t(i)] = Dot(row + std::size_t(i) * 3);
    const std::uint16_t* first = xs.first.data() + x;
    const std::uint16_t* second = xs.second.data() + x;
    if (xs.sharp) {
        // A whole multiple: each pixel is one dot.
        for (int i = 0; i < count; ++i) out[i] = packed[first[i]];
        return;
    }
    const std::uint16_t* weight = xs.weight.data() + x;
    for (int i = 0; i < count; ++i) out[i] = Mix(packed[first[i]], packed[second[i]], weight[i]);
}

}  // namespace

void Scale_Picture(const VgaPicture& picture, const AxisMap& xs, const AxisMap& ys, Box box, std::uint32_t* out,
                   std::size_t pitch) {
    if (box.w <= 0 || box.h <= 0) return;
    const std::size_t row_bytes = std::size_t(picture.width) * 3;
    // Each picture row is scaled across once, into one of two rows kept
    // for the output rows that follow (an output row mixes at most two
    // neighbouring picture rows), and the output rows are then mixed from
    // those.
    thread_local std::vector<std::uint32_t> kept[2];
    int kept_row[2] = {-1, -1};
    for (auto& k : kept) k.resize(std::size_t(box.w));
    const auto find = [&](int row) { return kept_row[0] == row ? 0 : kept_row[1] == row ? 1 : -1; };
    const auto fill = [&](int k, int row) {
        Scale_Row(&picture.rgb[std::size_t(row) * row_bytes], picture.width, xs, box.x, box.w, kept[k].data());
        kept_row[k] = row;
    };
    for (int y = 0; y < box.h; ++y) {
        const std::size_t py = std::size_t(box.y + y);
        const int row_a = ys.first[py], row_b = ys.second[py];
        const std::uint32_t wy = ys.weight[py];
        int ka = find(row_a);
        if (ka < 0) {
            // In the place of the older row, and never of the other one
            // this output row needs.
            const int kb = wy != 0 ? find(row_b) : -1;
            ka = kb >= 0 ? 1 - kb : kept_row[0] < kept_row[1] ? 0 : 1;
            fill(ka, row_a);
        }
        const std::uint32_t* a = kept[ka].data();
        std::uint32_t* o = out + std::size_t(y) * pitch;
        if (wy == 0) {
            std::copy(a, a + box.w, o);
            continue;
        }
        int kb = find(row_b);
        if (kb < 0) fill(kb = 1 - ka, row_b);
        const std::uint32_t* b = kept[kb].data();
        for (int x = 0; x < box.w; ++x) o[x] = Mix(a[x], b[x], wy);
    }
}

}  // namespace platform::window
