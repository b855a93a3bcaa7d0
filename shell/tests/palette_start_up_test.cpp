#include <gtest/gtest.h>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/run_time/program.h"
#include "shell/apply.h"
#include "vga/palette.h"

namespace shell {
namespace {

// The start-up captures the palette on the adapter when apply starts, as
// the target of every later fade-in, and changes nothing on screen.
TEST(StartUp, CapturesThePaletteInForceAsTheLastService) {
    platform::HeadlessFrontEnd fe;
    vga::PaletteTable before{};
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = std::uint8_t((i * 5) % 64);
    fe.Run([&] {
        vga::SavedPalette.fill(0);
        vga::WorkPalette.fill(0);
        platform::The_Machine().Display_Mutable().dac.rgb = before;
        Start_Up_Services();
    });
    EXPECT_EQ(vga::SavedPalette, before);
    EXPECT_EQ(vga::WorkPalette, before);
    EXPECT_TRUE(fe.Palette_Writes().empty());
}

}  // namespace
}  // namespace shell
