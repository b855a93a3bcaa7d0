// vga_state_frame STATE OUT: draws a state saved by the browser page (see
// vga_state.h) with the frame function and writes the picture as raw RGB,
// width x height x 3 bytes, rows top to bottom; prints "width height".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/front_ends/browser/vga_state.h"
#include "platform/pc/vga_draw.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vga_state_frame STATE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::optional<platform::VgaState> state = platform::Load_Vga_State(bytes);
    if (!state) {
        std::fprintf(stderr, "vga_state_frame: %s is not a saved state\n", argv[1]);
        return 1;
    }
    const platform::VgaPicture picture = platform::Draw_Frame(state->vga, state->frame);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    if (!out) {
        std::fprintf(stderr, "vga_state_frame: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%d %d\n", picture.width, picture.height);
    return 0;
}
