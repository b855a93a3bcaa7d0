/*
 * Configures one shared menu and keeps showing it, running a form or the exit sequence for each
 * choice. The setup must come before the first menu run, and the loop does it once. MenuChoice
 * carries the selection from the menu to the dispatcher and into the next pass: after item 5 the
 * Distro form runs, then the bar starts on item 5 again. The loop has no exit of its own.
 */
#include "shell/main_menu.h"

#include "forms/forms.h"
#include "platform/run_time/console.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "shell/exit_sequence.h"

namespace shell {

menu::BarMenu MainMenu;
std::int16_t MenuChoice = 1;

void Setup_Main_Menu() {
    // The defaults go in first, because applying them later could overwrite the settings below.
    menu::Set_Menu_Defaults(MainMenu);
    MainMenu.Items[MenuItem::Coder] = "CODER    - Apply as a NyXoR Coder";
    MainMenu.Items[MenuItem::Courier] = "COURiER  - Apply as a VoRTaNiX Courier";
    MainMenu.Items[MenuItem::Member] = "MEMBER   - Apply as a GRiMaLD Member";
    MainMenu.Items[MenuItem::PaySite] = "PAY SiTE - Apply to ZOR as a Pay Site";
    MainMenu.Items[MenuItem::Distro] = "DiSTRO   - Apply to ZOR as a Distro";
    MainMenu.Items[MenuItem::HqBoard] = "HQ BOARD - Apply to ZOR as a HQ Board";
    // Items are numbered from 1, so the count equals the last number, HqBoard. A new item needs
    // its label, this count and a case in Run_Menu_Choice.
    MainMenu.ItemCount = 6;
    MainMenu.Columns = 1;
    MainMenu.LabelStyle = menu::LabelStyles::Capitals;
    MainMenu.Left = 22;
    MainMenu.Top = 17;
    MainMenu.FrameStyle = 0;
    MainMenu.HighlightFg = 15;
    MainMenu.HighlightBg = 1;
    MainMenu.NormalFg = 7;
    MainMenu.NormalBg = 0;
    MainMenu.FrameFg = 11;
    MainMenu.EscapeEndsMenu = false;
    MainMenu.SideMargin = 0;
}

void Draw_Menu_Screen() {
    platform::Clear_Screen();
    screen::Show_Screen_Image(MenuScreen);
}

void Write_Menu_Status_Line() {
    screen::Put_Coloured_Text(1, 25, 11, 3, "[ALT-X] = EXiT   [F1] = HELP ");
    // The three pieces fill row 25 exactly: 29 characters in columns 1-29, the divider in 30, and
    // 50 characters in 31-80. Changing a text's length means moving its neighbours.
    screen::Put_Coloured_Text(30, 25, 0, 3, platform::ByteString(1, 179));  // the divider
    screen::Put_Coloured_Text(31, 25, 11, 3, "  Slap Enter Over Your Choice to Fill Out An App  ");
}

void Run_Menu_Choice(std::int16_t choice) {
    switch (choice) {
        case MenuItem::Coder:
            forms::Run_Form(forms::CoderForm);
            break;
        case MenuItem::Courier:
            forms::Run_Form(forms::CourierForm);
            break;
        case MenuItem::Member:
            forms::Run_Form(forms::MemberForm);
            break;
        case MenuItem::PaySite:
            // There is no break here, so this relies on the call never returning; otherwise
            // control would run on into the Distro form.
            Exit_Sequence();  // no pay-site form; does not return
        case MenuItem::Distro:
            forms::Run_Form(forms::DistroForm);
            break;
        case MenuItem::HqBoard:
            forms::Run_Form(forms::HqForm);
            break;
        default:
            break;
    }
}

void Main_Menu_Loop() {
    MenuChoice = 1;
    Setup_Main_Menu();
    for (;;) {
        screen::Set_Key_Hook(Exit_Key_Hook);
        // Screen and status line are drawn anew on each pass, since a form may have replaced them.
        Draw_Menu_Screen();
        Write_Menu_Status_Line();
        std::int16_t exit_code = 0;  // not used: the choice alone counts
        menu::Run_Bar_Menu(MainMenu, false, MenuChoice, exit_code);
        Run_Menu_Choice(MenuChoice);
    }
}

}  // namespace shell
