#pragma once
// Running bar menus on the headless front end: a script of keys and mouse
// actions, the outcome of the run and the screen it left.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menu/bar_menu.h"
#include "platform/front_ends/headless/headless_front_end.h"

namespace menu::testing {

// The main menu's record, as the main menu loop sets it up.
BarMenu Main_Menu();

// A record after Set_Menu_Defaults with Count items "Item 1", "Item 2", ...
BarMenu Numbered_Menu(int count);

// One step of a script: a key name of the headless front end ("Up",
// "Enter", "c", "F3", ...) or one of the mouse actions "mouse up",
// "mouse down", "mouse left", "mouse right", "left button", "right button".
// Steps are 300 ms apart, so a click's wait never swallows the next step.
void Script(platform::HeadlessFrontEnd& fe, const std::vector<std::string>& steps);

struct MenuOutcome {
    bool returned = false;  // Run_Bar_Menu came back (false: the script ran out first)
    std::int16_t choice = -1;
    std::int16_t exit_code = -1;
    int keys_read = 0;                   // calls of the menu's key hook
    std::vector<std::int16_t> currents;  // the item under the bar at each call
    std::vector<KeyCode> keys;           // the key the hook was given at each call
    platform::ScreenSnapshot screen;     // the screen when the run ended
    // The cursor as Read_Cursor gives it (column, row, top line, bottom
    // line) just before the menu ran and just after it returned.
    std::array<std::uint8_t, 4> cursor_before{}, cursor_after{};
};

// Starts the screen services on a fresh machine with a mouse, fills the
// screen with a pattern when Patterned, runs Before (if any), then the menu
// with a recording key hook (unless the record has a hook of its own, which
// then runs and records nothing).
MenuOutcome Run_Menu(platform::HeadlessFrontEnd& fe, const BarMenu& menu, std::int16_t choice, bool in_window = false,
                     bool patterned = false, const std::function<void()>& before = {});

// The same with a fresh front end and Steps as its script.
MenuOutcome Run_Menu(const BarMenu& menu, std::int16_t choice, const std::vector<std::string>& steps,
                     bool in_window = false);

// A front end with a mouse driver.
platform::HeadlessFrontEnd Front_End();

// The pattern Run_Menu puts on the screen: every cell differs from its
// neighbours.
std::uint16_t Pattern_Cell(int x, int y);

}  // namespace menu::testing
