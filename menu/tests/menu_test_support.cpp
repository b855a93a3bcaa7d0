/*
 * Builds menu records, turns lists of steps into timed input and runs one menu at a time,
 * gathering what happened into a MenuOutcome. Input has to be queued on the front end before
 * Run_Menu is called, because the menu reads it while fe.Run is under way; the overload that takes
 * steps does both in that order. The key hook reaches the outcome through one shared pointer, so
 * two runs must not overlap.
 */
#include "menu/tests/menu_test_support.h"

#include <stdexcept>

#include "platform/pc/machine.h"
#include "platform/run_time/program.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace menu::testing {

using platform::HeadlessFrontEnd;

namespace {
// Set only while Run_Menu is inside its run; it points at that call's local outcome.
MenuOutcome* Recording = nullptr;

void Record_Key(KeyCode& key, std::int16_t current, std::int16_t&) {
    if (Recording == nullptr) return;
    ++Recording->keys_read;
    Recording->currents.push_back(current);
    Recording->keys.push_back(key);
}
}  // namespace

BarMenu Main_Menu() {
    BarMenu m;
    Set_Menu_Defaults(m);
    const char* texts[] = {
        "CODER    - Apply as a NyXoR Coder",    "COURiER  - Apply as a VoRTaNiX Courier",
        "MEMBER   - Apply as a GRiMaLD Member", "PAY SiTE - Apply to ZOR as a Pay Site",
        "DiSTRO   - Apply to ZOR as a Distro",  "HQ BOARD - Apply to ZOR as a HQ Board",
    };
    // Items counts from 1, so texts[0] goes to Items[1].
    for (int i = 0; i < 6; ++i) m.Items[std::int16_t(i + 1)] = texts[i];
    m.ItemCount = 6;
    m.Columns = 1;
    m.LabelStyle = 4;
    m.Left = 22;
    m.Top = 17;
    m.FrameStyle = 0;
    m.HighlightFg = 15;
    m.HighlightBg = 1;
    m.NormalFg = 7;
    m.NormalBg = 0;
    m.FrameFg = 11;
    m.EscapeEndsMenu = false;
    m.SideMargin = 0;
    return m;
}

BarMenu Numbered_Menu(int count) {
    BarMenu m;
    Set_Menu_Defaults(m);
    // Every slot up to MaxItems gets its text, even those past count.
    for (int i = 1; i <= MaxItems; ++i) m.Items[std::int16_t(i)] = ByteString("Item " + std::to_string(i));
    m.ItemCount = std::int16_t(count);
    return m;
}

void Script(HeadlessFrontEnd& fe, const std::vector<std::string>& steps) {
    double at = 300;
    for (const std::string& step : steps) {
        if (step == "mouse up")
            fe.Mouse_Move_At(at, 0, -9);
        else if (step == "mouse down")
            fe.Mouse_Move_At(at, 0, 17);
        else if (step == "mouse left")
            fe.Mouse_Move_At(at, -17, 0);
        else if (step == "mouse right")
            fe.Mouse_Move_At(at, 25, 0);
        else if (step == "left button" || step == "right button") {
            // A click is a press and a release 20 ms later: as second step, down at 600 and up at
            // 620, well before a third step at 900.
            bool left = step == "left button";
            fe.Mouse_Buttons_At(at, left, !left);
            fe.Mouse_Buttons_At(at + 20, false, false);
        } else
            fe.Key_At(at, step);
        at += 300;
    }
}

std::uint16_t Pattern_Cell(int x, int y) {
    // Cell (80, 25) gives i = 1999: colour 1999 % 7 + 1 = 5, character '!' + 19 = '4', so 0x0534.
    // The colour stays within 1 to 7, never black on black.
    int i = (y - 1) * 80 + (x - 1);
    return std::uint16_t(((i % 7 + 1) << 8) | ('!' + i % 90));
}

HeadlessFrontEnd Front_End() { return HeadlessFrontEnd(HeadlessFrontEnd::Options{true}); }

MenuOutcome Run_Menu(HeadlessFrontEnd& fe, const BarMenu& menu, std::int16_t choice, bool in_window, bool patterned,
                     const std::function<void()>& before) {
    MenuOutcome outcome;
    BarMenu record = menu;
    if (record.MenuKeyHook == Ignore_Menu_Key) record.MenuKeyHook = Record_Key;
    Recording = &outcome;
    fe.Run([&] {
        screen::Video_Start_Up();
        screen::Keyboard_Start_Up();
        screen::Windows_Start_Up();
        if (patterned)
            for (int y = 1; y <= 25; ++y)
                for (int x = 1; x <= 80; ++x)
                    platform::The_Machine().Poke_Word(0xB800, std::uint16_t(((y - 1) * 80 + x - 1) * 2),
                                                      Pattern_Cell(x, y));
        // Runs after the pattern, so it can draw over it, and ahead of the first cursor reading,
        // which therefore includes its changes.
        if (before) before();
        std::array<std::uint8_t, 4>& b = outcome.cursor_before;
        std::array<std::uint8_t, 4>& a = outcome.cursor_after;
        screen::Read_Cursor(b[0], b[1], b[2], b[3]);
        std::int16_t c = choice, code = -1;
        Run_Bar_Menu(record, in_window, c, code);
        screen::Read_Cursor(a[0], a[1], a[2], a[3]);
        // Reached only when the menu returns; otherwise choice and exit_code keep their -1.
        outcome.returned = true;
        outcome.choice = c;
        outcome.exit_code = code;
    });
    Recording = nullptr;
    outcome.screen = fe.Final_Screen();
    return outcome;
}

MenuOutcome Run_Menu(const BarMenu& menu, std::int16_t choice, const std::vector<std::string>& steps, bool in_window) {
    HeadlessFrontEnd fe = Front_End();
    Script(fe, steps);
    return Run_Menu(fe, menu, choice, in_window);
}

}  // namespace menu::testing
