// menu_picture: runs a framed three-column bar menu with headings on the
// headless front end and writes the screen it shows, as a 4000-byte screen
// image, to the file named on the command line, for render_png to draw:
//
//   menu_picture menu.bin && render_png screen menu.bin -o menu.png
#include <cstdio>
#include <fstream>
#include <iostream>

#include "menu/bar_menu.h"
#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/machine.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace {

// A quiet backdrop: a light shade in dark grey, a title line on cyan.
void Draw_Backdrop() {
    for (int y = 2; y <= 24; ++y) screen::Put_Coloured_Text(1, std::uint8_t(y), 8, 0, screen::Repeat_Char(80, 0xB0));
    screen::Blank_Area(1, 1, 80, 1, 0, 3);
    screen::Put_Centred_Text(1, 80, 1, 15, 3, "The bar menu");
    screen::Blank_Area(1, 25, 80, 25, 0, 3);
    screen::Put_Coloured_Text(2, 25, 0, 3, "Arrows move the bar    A..L choose    Esc leaves");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: menu_picture <out.bin>\n";
        return 2;
    }
    menu::BarMenu m;
    platform::HeadlessFrontEnd fe(platform::HeadlessFrontEnd::Options{true});
    fe.Keys_At(300, {"Right", "Down"});
    fe.Key_At(900, "Enter");
    fe.Run([&] {
        screen::Video_Start_Up();
        screen::Keyboard_Start_Up();
        screen::Windows_Start_Up();
        Draw_Backdrop();
        menu::Set_Menu_Defaults(m);
        m.Title = "APPLICATION DESK";
        m.Subtitle = "pick the kind of application";
        const char* items[] = {"Coder",    "Courier",  "Member",  "Pay site", "Distro site", "HQ board",
                               "Graphics", "Musician", "Trainer", "Supplier", "Translator",  "Tester"};
        for (int i = 0; i < 12; ++i) m.Items[std::int16_t(i + 1)] = items[i];
        m.ItemCount = 12;
        m.Columns = 3;
        m.FrameStyle = 7;  // double frame with a shadow
        m.SideMargin = 2;
        m.FrameFg = 14;
        std::int16_t choice = 1, code = 0;
        menu::Run_Bar_Menu(m, true, choice, code);
    });
    const platform::ScreenSnapshot& shown = fe.Screen_At(600);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(shown.cells.data()), std::streamsize(shown.cells.size()));
    return out ? 0 : 1;
}
