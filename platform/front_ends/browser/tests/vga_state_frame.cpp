// vga_state_frame [--standard-font] STATE OUT: draws a state saved by the
// browser page (see vga_state.h) with the frame function and writes the
// picture as raw RGB, width x height x 3 bytes, rows top to bottom; prints
// "width height".  With --standard-font the font plane is first replaced by
// the standard VGA font, to tell a program's own glyphs from it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/front_ends/browser/vga_state.h"
#include "platform/pc/vga_draw.h"

int main(int argc, char** argv) {
    const bool standard_font = argc == 4 && std::string_view(argv[1]) == "--standard-font";
    if (argc != 3 && !standard_font) {
        std::fprintf(stderr, "usage: vga_state_frame [--standard-font] STATE OUT\n");
        return 2;
    }
    if (standard_font) ++argv;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::optional<platform::VgaState> state = platform::Load_Vga_State(bytes);
    if (!state) {
        std::fprintf(stderr, "vga_state_frame: %s is not a saved state\n", argv[1]);
        return 1;
    }
    if (standard_font) state->vga.Load_Standard_Font();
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
