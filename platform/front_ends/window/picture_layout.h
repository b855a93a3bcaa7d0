#pragma once
// Where the VGA's picture goes and how it is scaled, as pure functions:
// the size a window opens at, the picture's place in a window or a full
// screen, and the scaling itself (whole steps, then a smooth last step).
// The window draws with these; the page follows the same rule in its
// script (page/picture_layout.js).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc/vga_draw.h"

namespace platform::window {

struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

// The picture's place in an output of Output: the largest rectangle of its
// shape that fits, centred.  The shape is 4:3 (a monitor's), or the
// picture's own (Picture_W:Picture_H, square dots) with Square_Pixels.
Box Picture_Box(Size picture, Size output, bool square_pixels);

// The size a window opens at on a desktop whose usable area is Desktop:
// the largest size of the picture's shape, within nine tenths of the
// desktop, at which one side of the picture is a whole multiple of the
// picture's (for 4:3, 533x400, 720x540, 1067x800, 1440x1080 ...; for
// square pixels 720x400, 1440x800 ...).  The picture then fills it.  On a
// desktop too small for the first of those, the largest that fits.
Size Window_Size(Size picture, Size desktop, bool square_pixels);

// How one axis of the picture (Dots long) is drawn Length pixels long: the
// dots are first repeated a whole number of times, to the first whole
// multiple at least Length long, and that is then scaled smoothly to
// Length.  Each pixel mixes at most two neighbouring dots, and only where
// two dots meet: every dot stays sharp, with at most a blended pixel at its
// edge.  A whole multiple is drawn dot for dot.
struct AxisMap {
    int dots = 0, length = 0;
    std::vector<std::uint16_t> first, second;  // the two dots of each pixel
    std::vector<std::uint16_t> weight;         // of the second, 0..256
    bool sharp = false;                        // every weight 0: each pixel one dot
};
AxisMap Map_Axis(int dots, int length);

// The pixels of the output rectangle [X0, X1) x [Y0, Y1) (in the picture's
// place) that depend on the dots of Changed (in the picture).
Box Pixels_Of_Dots(const AxisMap& xs, const AxisMap& ys, Box changed);

// Draws the pixels [Box.x, +w) x [Box.y, +h) of the scaled Picture into
// Out (0x00RRGGBB, Pitch pixels a row), whose first pixel is pixel
// (Box.x, Box.y).
void Scale_Picture(const VgaPicture& picture, const AxisMap& xs, const AxisMap& ys, Box box, std::uint32_t* out,
                   std::size_t pitch);

}  // namespace platform::window
