/*
 * Saves an adapter's state to bytes, loads it back and requires both to draw the same picture,
 * then checks that blocks of a wrong size are refused. The sample adapter differs from the
 * standard one in font, colours and cursor, so that a part lost on the way can show in the
 * picture.
 */
#include "platform/front_ends/browser/vga_state.h"

#include <gtest/gtest.h>

#include "platform/pc/vga_draw.h"

namespace platform {
namespace {

// An adapter after the mode set with a screen, a font, a faded DAC and a
// cursor of its own, showing from a start address past the first page.
Vga Sample_Vga(std::uint16_t start) {
    Vga vga;
    vga.Set_Mode_3_Registers();
    vga.Load_Standard_Dac();
    vga.Load_Standard_Font();
    for (std::uint32_t i = 0; i < 2000; ++i) {
        // Character and attribute share the offset 2 * cell in planes 0 and 1.
        vga.planes[0][2 * (start + i)] = std::uint8_t('A' + i % 26);
        vga.planes[1][2 * (start + i)] = std::uint8_t(i % 256);  // every colour, some blinking
    }
    for (int row = 0; row < 16; ++row) vga.planes[2]['A' * 32 + row] = std::uint8_t(0x81 ^ row);
    for (std::uint8_t& c : vga.dac.rgb) c = std::uint8_t(c / 2);
    vga.crtc.reg[0x0C] = std::uint8_t(start >> 8);
    vga.crtc.reg[0x0D] = std::uint8_t(start);
    // Cell 81 is the second column of the second row; from start 2000 the address is 2081, split
    // into 0x08 and 0x21.
    const std::uint16_t cursor = std::uint16_t(start + 81);
    vga.crtc.reg[0x0E] = std::uint8_t(cursor >> 8);
    vga.crtc.reg[0x0F] = std::uint8_t(cursor);
    vga.crtc.reg[0x0A] = 0x05;
    vga.crtc.reg[0x0B] = 0x06;
    return vga;
}

TEST(VgaState, ASavedStateDrawsTheSameFrames) {
    // From 2000 the loaded registers differ from the saved ones, as the state is rebased to 0, yet
    // the picture must not.
    for (std::uint16_t start : {0, 2000}) {
        const Vga vga = Sample_Vga(start);
        for (std::uint64_t frame : {0, 8, 16, 40}) {
            const std::vector<std::uint8_t> bytes = Save_Vga_State(vga, frame);
            ASSERT_EQ(bytes.size(), VgaStateSize);
            const std::optional<VgaState> state = Load_Vga_State(bytes);
            ASSERT_TRUE(state);
            EXPECT_EQ(state->frame, frame);
            EXPECT_EQ(Draw_Frame(state->vga, state->frame).rgb, Draw_Frame(vga, frame).rgb)
                << "start " << start << ", frame " << frame;
        }
    }
}

TEST(VgaState, OnlyABlockOfTheRightSizeLoads) {
    std::vector<std::uint8_t> bytes = Save_Vga_State(Sample_Vga(0), 1);
    bytes.push_back(0);
    EXPECT_FALSE(Load_Vga_State(bytes));
    bytes.resize(VgaStateSize - 1);
    EXPECT_FALSE(Load_Vga_State(bytes));
    EXPECT_FALSE(Load_Vga_State({}));
}

}  // namespace
}  // namespace platform
