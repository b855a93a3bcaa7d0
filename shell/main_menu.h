#pragma once
// The main menu of apply: the menu screen with the group's logo, the status
// line, the six application kinds on a bar menu, and the loop that runs
// what the user picks for the rest of the program's life.
#include <cstdint>

#include "menu/bar_menu.h"
#include "screen/screen_image.h"

namespace shell {

// Behind the menu: the title line with the program's name and version on
// row 1, shaded side borders in columns 1 and 80 down to row 18, the logo
// on rows 3-15 running on into the bars in columns 18 and 64 on rows
// 16-20, rows 21-25 blank.  Built from menu_screen.screen.
extern const screen::ScreenImage MenuScreen;

// The six application kinds in menu order, each the number of its item.
namespace MenuItem {
constexpr std::int16_t Coder = 1;
constexpr std::int16_t Courier = 2;
constexpr std::int16_t Member = 3;
constexpr std::int16_t PaySite = 4;  // there is no pay-site form: the program ends
constexpr std::int16_t Distro = 5;
constexpr std::int16_t HqBoard = 6;
}  // namespace MenuItem

// Set up once by Setup_Main_Menu; every menu run gets it unchanged.
extern menu::BarMenu MainMenu;
// The item under the bar: 1 when the loop starts, afterwards the item
// chosen last, so the bar comes back where the user left it.
extern std::int16_t MenuChoice;

// The six items, one column at column 22, row 17, no frame or headings,
// each item's first capital its hot key, the bar white on blue with a light
// cyan marker, the other items light grey on black; Esc moves the bar to
// the last item instead of leaving.
void Setup_Main_Menu();

// Console clear, then the menu screen copied whole into video memory.
void Draw_Menu_Screen();

// The status line on row 25: the keys on the left, a divider, the prompt.
void Write_Menu_Status_Line();

// Runs what menu item Choice stands for: one of the five forms, or for the
// pay-site item the exit sequence, which does not return.  Other numbers do
// nothing.
void Run_Menu_Choice(std::int16_t choice);

// For the rest of the program: each pass puts back the Alt-X hook, draws
// the screen and the status line, runs the menu and what was chosen.
[[noreturn]] void Main_Menu_Loop();

}  // namespace shell
