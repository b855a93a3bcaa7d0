#pragma once
// The picture the VGA sends to the display in text mode, drawn from the
// adapter's state alone: 80x25 cells of 9 dots (8 when the sequencer says
// so) by the character height, the glyph rows read from plane 2, colours
// through the attribute palette and the DAC, blinking text and the cursor
// by the display's frame counter.  Every front end that shows pixels (the
// window, the picture tool) draws with this one function.
#include <cstdint>
#include <vector>

#include "platform/pc/text_frame.h"
#include "platform/pc/vga.h"

namespace platform {

// The display runs at 70 frames a second.  The cursor shows for 8 frames
// and hides for 8; blinking text shows for 16 and hides for 16.
inline constexpr std::uint64_t DisplayHz = 70;
inline constexpr std::uint64_t CursorPhaseFrames = 8;
inline constexpr std::uint64_t TextBlinkPhaseFrames = 16;

constexpr std::uint64_t Frame_At_Us(std::uint64_t us) { return us * DisplayHz / 1000000; }
// The first moment of frame Frame, in microseconds (rounded up).
constexpr std::uint64_t Frame_Start_Us(std::uint64_t frame) { return (frame * 1000000 + DisplayHz - 1) / DisplayHz; }
constexpr bool Cursor_Shown_In(std::uint64_t frame) { return (frame / CursorPhaseFrames) % 2 == 0; }
constexpr bool Blinking_Text_Shown_In(std::uint64_t frame) { return (frame / TextBlinkPhaseFrames) % 2 == 0; }

// 8-bit RGB, rows top to bottom.
struct VgaPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3
    Rgb Pixel(int x, int y) const {
        const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Frame Frame of the display (the frame counter decides the blink phases).
// Into is resized as needed and reused, so that a front end drawing 70
// frames a second allocates once.
void Draw_Frame(const Vga& vga, std::uint64_t frame, VgaPicture& into);
VgaPicture Draw_Frame(const Vga& vga, std::uint64_t frame);

// A rectangle of cells (column, row, columns, rows); empty when columns is 0.
struct CellBox {
    int column = 0, row = 0, columns = 0, rows = 0;
};
// Draws again, into a picture of the same screen drawn for another frame,
// only the cells a blink phase changes: the cursor's cell (Cursor) and the
// blinking cells (Text), as they look in frame Frame.  Drawn is the
// rectangle of cells drawn.  False, drawing nothing, when Into is not of the
// screen's size.
bool Draw_Blinking_Cells(const Vga& vga, std::uint64_t frame, VgaPicture& into, bool cursor, bool text, CellBox& drawn);

// Which blink phases the picture of this state depends on: the cursor's
// when a cursor is drawn, the text's when some cell blinks.  A front end
// needs to draw again at a phase change only for these.
struct BlinkDependence {
    bool cursor = false, text = false;
};
BlinkDependence Blink_Dependence(const Vga& vga);

}  // namespace platform
