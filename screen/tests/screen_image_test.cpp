/*
 * Fills an image with a pattern, shows it and compares the final screen byte for byte.
 */
#include <gtest/gtest.h>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/run_time/program.h"
#include "screen/screen_image.h"
#include "screen/video.h"

namespace screen {
namespace {

TEST(ShowScreenImage, CopiesAllFourThousandBytesUnchangedToColourTextMemory) {
    ScreenImage image{};
    // Adding i / 256 keeps the pattern from repeating every 256 bytes: byte 256 is 1, byte 0 is 0.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 7 + i / 256);
    image[0] = 255;
    image[1] = 0x8C;  // blink bit kept
    image[3999] = 0x00;
    platform::HeadlessFrontEnd fe;
    std::uint8_t beyond = 0;
    fe.Run([&] {
        // Sentinel just past the 80 * 25 * 2 bytes.
        platform::The_Machine().Poke(0xB800, 4000, 0x5A);
        Show_Screen_Image(image);
        beyond = platform::The_Machine().Peek(0xB800, 4000);
    });
    EXPECT_TRUE(fe.Final_Screen().cells == image);
    EXPECT_EQ(beyond, 0x5A);  // nothing past the 4000 bytes
}

}  // namespace
}  // namespace screen
