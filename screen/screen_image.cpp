#include "screen/screen_image.h"

#include "platform/run_time/program.h"

namespace screen {

void Show_Screen_Image(const ScreenImage& image) {
    platform::Bus& bus = platform::The_Bus();
    for (std::size_t offset = 0; offset < image.size(); ++offset) {
        bus.Poke(0xB800, static_cast<std::uint16_t>(offset), image[offset]);
    }
}

}  // namespace screen
