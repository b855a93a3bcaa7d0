// apply_picture: runs apply on the headless front end with the keys of one
// scene and writes the screen it ends on, as a 4000-byte screen image, to
// the file named on the command line, for render_png to draw.  On standard
// output it names the glyph set the character generator held then
// ("custom" or "system"), so the picture is drawn with the right font:
//
//   apply_picture menu menu.bin      -> the main menu after the intro
//   apply_picture coder coder.bin    -> the coder form, partly filled in
//   apply_picture closing end.bin    -> the credits after Alt-X
//
// A real run: the program's own start-up, intro, menu and forms, on the
// virtual clock (so it takes milliseconds).  Saved applications land in
// the current folder, as in any run; the coder scene saves nothing.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/front_ends/headless/headless_front_end.h"
#include "shell/apply.h"
#include "vga/char_set.h"

namespace {

bool Glyphs_Are(const platform::Vga& vga, const vga::GlyphTable& table) {
    for (int code = vga::FirstGlyphCode; code <= vga::LastGlyphCode; ++code) {
        const std::uint8_t* rows = vga::Glyph_Of(table, code);
        for (int r = 0; r < vga::GlyphBytes; ++r) {
            if (vga.Glyph_Row(std::uint8_t(code), r) != rows[r]) return false;
        }
    }
    return true;
}

// The keys of Scene; false for a scene that does not exist.
bool Script(std::string_view scene, platform::HeadlessFrontEnd& fe) {
    if (scene == "menu") return true;  // the menu waits for its first key
    if (scene == "coder") {
        fe.Key_At(2000, "Enter");
        fe.Text_At(2100, "The Dark Lord");
        fe.Key_At(2200, "Tab");
        fe.Text_At(2300, "NyXoR");
        fe.Key_At(2400, "Enter");
        fe.Text_At(2500, "Nowhere, NV");
        fe.Key_At(2600, "Enter");
        return true;
    }
    if (scene == "closing") {
        fe.Key_At(2000, "Alt-X");
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: apply_picture menu|coder|closing <out.bin>\n";
        return 2;
    }
    platform::HeadlessFrontEnd fe;
    if (!Script(argv[1], fe)) {
        std::cerr << "apply_picture: no scene named " << argv[1] << "\n";
        return 2;
    }
    fe.Run(shell::Apply_Main);
    const platform::ScreenSnapshot& s = fe.Final_Screen();
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.cells.data()), std::streamsize(s.cells.size()));
    if (!out) {
        std::cerr << "apply_picture: cannot write " << argv[2] << "\n";
        return 1;
    }
    const platform::Vga& display = fe.Final_Display();
    std::cout << (Glyphs_Are(display, vga::CustomGlyphs)   ? "custom"
                  : Glyphs_Are(display, vga::SystemGlyphs) ? "system"
                                                            : "other")
              << "\n";
    return 0;
}
