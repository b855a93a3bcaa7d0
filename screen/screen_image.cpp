/*
 * Shows a whole screen by one block write into text memory.
 */
#include "screen/screen_image.h"

#include "platform/run_time/program.h"

namespace screen {

void Show_Screen_Image(const ScreenImage& image) {
    platform::The_Bus().Poke_Block(0xB800, 0, image.data(), image.size());
}

}  // namespace screen
