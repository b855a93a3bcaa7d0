/*
 * Drives the field loop with scripted keys and mouse events on a headless front end, then checks
 * which field became current, what was stored and what the screen showed. Events, callbacks and
 * snapshots share one clock in milliseconds, and a test schedules them before it starts the
 * engine. The form's texts live in one global array that Define_Form ties to the fields, so a test
 * fills the array before the loop draws from it. Esc ends the loop without storing the current
 * text, which lets a test prove that an earlier key did the storing.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "fields/fields.h"
#include "fields/tests/fields_test_support.h"
#include "platform/run_time/program.h"

namespace fields {
namespace {

using platform::HeadlessFrontEnd;
using testing::Beeps;

// What the screen shows at an input position that holds no text yet; Padded builds expected rows
// with it.
constexpr char Pad = char(250);

// Five fields of ten positions; field 1 has a different neighbour in each
// direction, field 5 leaves the loop to the right.
struct FieldPlace {
    // The neighbours are field IDs counted from 1; 0 means that a move that way ends the loop. The
    // order is the one in which Add_Field takes them.
    std::uint8_t up, down, left, right, column, row;
};
// From field 1, up leads to 2, down to 3, left to 4 and right to 5, so the field reached tells
// which direction a key was taken for.
constexpr std::array<FieldPlace, 5> Places = {{
    {2, 3, 4, 5, 10, 5},
    {3, 1, 1, 3, 40, 5},
    {1, 2, 2, 4, 10, 8},
    {1, 5, 3, 5, 40, 8},
    {4, 1, 1, 0, 10, 11},
}};

// Slot 0 stays unused so that a field ID is the index. The array outlives each run because the
// engine writes into it while the loop runs and the tests read it afterwards.
std::array<ByteString, 6> vars;  // [1..5]

// What a form does before its loop, with the forms' colours.
void Define_Form() {
    Create_Fields(5);
    // Foreground comes before background in each pair: 15 on 1 gives the active attribute 1Fh, 11
    // on 0 the inactive 0Bh, and 3 on 0 the message attribute 03h that the tests look for.
    Set_Field_Colours(15, 1, 11, 0, 3, 0);
    for (std::uint8_t id = 1; id <= 5; ++id) {
        const FieldPlace& p = Places[id - 1];
        Add_Field(id, p.up, p.down, p.left, p.right, p.column, p.row);
        // Ten input positions and no literals, so the cursor column is the field's column plus the
        // number of characters before the cursor.
        Attach_String(id, vars[id], "**********");
    }
}

// All five variables are replaced, so no text of an earlier test is left; values[0] goes to field
// 1.
void Set_Vars(std::array<const char*, 5> values) {
    for (int id = 1; id <= 5; ++id) vars[id] = values[id - 1];
}

// Runs the form from StartId on Fe, with the screen filled with a pattern
// first, and returns whether Run_Fields came back.
bool Run_Form(HeadlessFrontEnd& fe, std::uint8_t start_id = 1, const std::function<void()>& after = {}) {
    bool returned = false;
    testing::Run_Engine(fe, [&] {
        // The 2000 cells of the 80x25 screen get letters in a colour the form does not use. A cell
        // that is wrongly blanked, or not put back after a message, then differs from what was
        // there.
        for (int i = 0; i < 2000; ++i)
            platform::The_Machine().Poke_Word(0xB800, std::uint16_t(i * 2), std::uint16_t(0x2E00 | ('a' + i % 26)));
        Define_Form();
        Run_Fields(start_id);
        // Reached only when Run_Fields returns; if the program ended inside the loop, the result
        // would stay false.
        returned = true;
        if (after) after();
    });
    return returned;
}

std::string Shown(const platform::ScreenSnapshot& screen, std::uint8_t id) {
    return screen.Text(Places[id - 1].column, Places[id - 1].row, 10);
}

// The text may have at most ten characters, as the unsigned subtraction would wrap beyond that.
// "hi" becomes "hi" and eight pad characters.
std::string Padded(const std::string& text) { return text + std::string(10 - text.size(), Pad); }

// How the user asks for a move: keys, or the mouse moved three cells or its
// left button clicked.
struct Move {
    const char* name;
    // Only schedules the event at the given time; it takes effect once the engine runs.
    std::function<void(HeadlessFrontEnd&, double)> act;
    std::uint8_t expected;  // the field reached from field 1
};

// The closure keeps the pointer and not a copy of the name, so the name must outlive it, as a
// string literal does.
std::function<void(HeadlessFrontEnd&, double)> Key(const char* name) {
    return [name](HeadlessFrontEnd& fe, double ms) { fe.Key_At(ms, name); };
}
// The distances are in mouse units, not cells: the 24 used below is three cells of eight units,
// and a negative value goes left or up.
std::function<void(HeadlessFrontEnd&, double)> Mouse(int dx, int dy) {
    return [dx, dy](HeadlessFrontEnd& fe, double ms) { fe.Mouse_Move_At(ms, dx, dy); };
}
// The release follows half a millisecond after the press, so the button is not still down when
// later events arrive.
void Left_Click(HeadlessFrontEnd& fe, double ms) {
    fe.Mouse_Buttons_At(ms, true, false);
    fe.Mouse_Buttons_At(ms + 0.5, false, false);
}
void Right_Click(HeadlessFrontEnd& fe, double ms) {
    fe.Mouse_Buttons_At(ms, false, true);
    fe.Mouse_Buttons_At(ms + 0.5, false, false);
}

TEST(FieldNavigation, EachMoveKeyGoesToItsNeighbourAndStoresTheFieldLeftAtOnce) {
    const std::vector<Move> moves = {
        {"Tab", Key("Tab"), 5},
        {"Enter", Key("Enter"), 5},
        {"CtrlRight", Key("Ctrl-Right"), 5},
        {"MouseRight", Mouse(24, 0), 5},
        {"LeftButton", Left_Click, 5},
        {"ShiftTab", Key("Shift-Tab"), 4},
        {"CtrlLeft", Key("Ctrl-Left"), 4},
        {"CtrlF11", Key("Ctrl-F11"), 4},
        {"MouseLeft", Mouse(-24, 0), 4},
        {"Up", Key("Up"), 2},
        {"MouseUp", Mouse(0, -24), 2},
        {"Down", Key("Down"), 3},
        {"MouseDown", Mouse(0, 24), 3},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        HeadlessFrontEnd fe(HeadlessFrontEnd::Options{.mouse = true});
        Set_Vars({"", "", "", "", ""});
        testing::Script_Keys(fe, 10, {"h", "i"});
        move.act(fe, 20);
        std::string stored_at_once;
        int current_at_once = 0;
        // Reads the variable while the loop is still waiting, long before Esc. "hi" found here can
        // have been stored only by the move itself.
        fe.Call_At(500, [&](platform::Machine&) {
            stored_at_once = vars[1].Str();
            current_at_once = Table->CurrentField;
        });
        fe.Key_At(1000, "Esc");
        EXPECT_TRUE(Run_Form(fe));
        EXPECT_EQ(stored_at_once, "hi");
        EXPECT_EQ(current_at_once, move.expected);
        EXPECT_EQ(Table->CurrentField, move.expected);
        EXPECT_EQ(LastFieldKey, 27);
        // A move is silent; a beep would mean that the key was refused.
        EXPECT_EQ(testing::Sounds(fe), Beeps(0));

        // The field left is drawn in the inactive colours, the one reached
        // in the active colours with the cursor in it.
        const platform::ScreenSnapshot& screen = fe.Screen_At(500);
        EXPECT_EQ(Shown(screen, 1), Padded("hi"));
        EXPECT_EQ(screen.Attr(10, 5), 0x0B);
        const FieldPlace& reached = Places[move.expected - 1];
        EXPECT_EQ(screen.Attr(reached.column, reached.row), 0x1F);
        EXPECT_EQ(screen.cursor_column, reached.column);
        EXPECT_EQ(screen.cursor_row, reached.row);
    }
}

TEST(FieldNavigation, AMoveToNeighbour0EndsTheLoopWithThatKeyAndTheFieldStored) {
    const std::vector<std::pair<const char*, std::function<void(HeadlessFrontEnd&, double)>>> enders = {
        {"Tab", Key("Tab")}, {"Enter", Key("Enter")}, {"CtrlRight", Key("Ctrl-Right")}, {"LeftButton", Left_Click}};
    // In step with enders by index: the code LastFieldKey holds after each of them.
    const std::uint8_t expected_key[] = {9, 13, 244, 133};
    for (std::size_t i = 0; i < enders.size(); ++i) {
        SCOPED_TRACE(enders[i].first);
        HeadlessFrontEnd fe(HeadlessFrontEnd::Options{.mouse = true});
        Set_Vars({"", "", "", "", "old"});
        testing::Script_Keys(fe, 10, {"x"});
        enders[i].second(fe, 20);
        // Starts in field 5, whose right neighbour is 0, so there is no field to go to and it
        // stays the current one.
        EXPECT_TRUE(Run_Form(fe, 5));
        EXPECT_EQ(LastFieldKey, expected_key[i]);
        // The typed x lands after "old": a field entered for the first time has its cursor behind
        // its text.
        EXPECT_EQ(vars[5].Str(), "oldx");
        EXPECT_EQ(Table->CurrentField, 5);
        // The loop ends with the field still drawn as the current one.
        EXPECT_EQ(fe.Final_Screen().Attr(10, 11), 0x1F);
    }
}

// Type in field 1, move to field 5, type there, then end the loop.
struct EndCase {
    const char* name;
    std::function<void(HeadlessFrontEnd&, double)> end;
    std::uint8_t last_key;
    // Whether ending the loop this way copies the current field's text into its variable.
    bool current_stored;
};

TEST(FieldNavigation, EscAndTheRightButtonLeaveTheCurrentTextOutF10AndCharacter196StoreIt) {
    const std::vector<EndCase> cases = {
        {"Esc", Key("Esc"), 27, false},
        {"RightButton", Right_Click, 132, false},
        {"F10", Key("F10"), 196, true},
        {"Character196", [](HeadlessFrontEnd& fe, double ms) { fe.Key_At(ms, 0, 196); }, 196, true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessFrontEnd fe(HeadlessFrontEnd::Options{.mouse = true});
        Set_Vars({"", "", "", "", "old"});
        // Tab stores "ab" in passing, so field 1 keeps it however the loop ends; only "cd" in
        // field 5 depends on the ending.
        testing::Script_Keys(fe, 10, {"a", "b", "Tab", "c", "d"});
        c.end(fe, 20);
        EXPECT_TRUE(Run_Form(fe));
        EXPECT_EQ(LastFieldKey, c.last_key);
        EXPECT_EQ(vars[1].Str(), "ab");
        EXPECT_EQ(vars[5].Str(), c.current_stored ? "oldcd" : "old");
        EXPECT_EQ(Table->CurrentField, 5);
    }
}

TEST(FieldNavigation, EscWhenNotAllowedBeepsAndTheLoopGoesOn) {
    HeadlessFrontEnd fe(HeadlessFrontEnd::Options{.mouse = true});
    Set_Vars({"", "", "", "", ""});
    // Each beep lasts 150 ms; the click comes while the loop waits.
    testing::Script_Keys(fe, 10, {"Esc"});
    // Esc at 10 ms beeps until about 160 and this click until about 450, so the keys from 600 ms
    // on meet a quiet loop.
    Right_Click(fe, 300);
    testing::Script_Keys(fe, 600, {"a", "F10"});
    testing::Run_Engine(fe, [] {
        Define_Form();
        // Set between defining the form and running it. The other tests leave it alone and count
        // on Esc to end the loop.
        Table->EscAllowed = 0;
        Run_Fields(1);
    });
    EXPECT_EQ(LastFieldKey, 196);
    EXPECT_EQ(vars[1].Str(), "a");
    EXPECT_EQ(testing::Sounds(fe), Beeps(2));
}

TEST(FieldNavigation, AFieldEnteredAgainHasItsCursorWhereItWasLeft) {
    HeadlessFrontEnd fe;
    Set_Vars({"", "", "", "", ""});
    // Home and Right leave the cursor on the second position, column 11. Shift-Tab comes back from
    // field 5 because its left neighbour is field 1, and the X then goes in between a and b.
    testing::Script_Keys(fe, 10, {"a", "b", "c", "d", "Home", "Right", "Tab", "z", "Shift-Tab"});
    testing::Script_Keys(fe, 100, {"X", "F10"});
    EXPECT_TRUE(Run_Form(fe));
    EXPECT_EQ(fe.Screen_At(99).cursor_column, 11);
    EXPECT_EQ(vars[1].Str(), "aXbcd");
    EXPECT_EQ(vars[5].Str(), "z");
}

// The screen with the erase question showing, and before and after it.
TEST(FieldNavigation, AltEThenNPutsTheMessageRowBackAndChangesNothing) {
    for (const char* erase : {"Alt-E", "Alt-F12"}) {
        SCOPED_TRACE(erase);
        HeadlessFrontEnd fe;
        Set_Vars({"one", "two", "", "", ""});
        testing::Script_Keys(fe, 10, {"x"});
        fe.Key_At(100, erase);  // the question shows after the beep
        // The beep from 100 ms lasts 150 ms, so the question is up well before the snapshot at
        // 399, and the answer comes just after it.
        fe.Key_At(400, "n");
        fe.Key_At(500, "Esc");
        EXPECT_TRUE(Run_Form(fe));

        const platform::ScreenSnapshot& before = fe.Screen_At(99);
        const platform::ScreenSnapshot& asking = fe.Screen_At(399);
        const platform::ScreenSnapshot& after = fe.Final_Screen();
        std::string question = "Erase all entries!  Are you sure? (Y/N)";
        // The question has 39 characters, which leaves 41 blanks to share: 20 before it and the
        // odd one after it, 21.
        EXPECT_EQ(asking.Row(24), std::string(20, ' ') + question + std::string(21, ' '));
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(asking.Attr(x, 24), 0x03) << x;
        // Compares every cell, so the pattern under the question must come back exactly, not just
        // as a blank row.
        EXPECT_EQ(after.cells, before.cells);
        // Field 1 starts at column 10 and holds the four characters of "onex", so its cursor waits
        // at 14 again.
        EXPECT_EQ(fe.Screen_At(450).cursor_column, 14);
        EXPECT_EQ(vars[1].Str(), "one");  // left out by Esc: nothing was stored
        EXPECT_EQ(Field_At(1)->EditText.Str(), "onex");
        EXPECT_EQ(vars[2].Str(), "two");
        EXPECT_EQ(testing::Sounds(fe), Beeps(1));
    }
}

TEST(FieldNavigation, AltEThenYEmptiesEveryFieldAndVariableAndMakesField1Current) {
    HeadlessFrontEnd fe;
    Set_Vars({"one", "two", "three", "four", "five"});
    // Down makes field 3 current and x changes its text, so the erase has to drop typing not yet
    // stored and also move the current field back to 1.
    testing::Script_Keys(fe, 10, {"Down", "x", "Alt-E", "y"});
    fe.Key_At(500, "Esc");
    EXPECT_TRUE(Run_Form(fe));
    for (int id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        // Esc stores nothing, so the variables must have been emptied when the question was
        // answered.
        EXPECT_TRUE(vars[id].Empty());
        EXPECT_TRUE(Field_At(std::uint8_t(id))->EditText.Empty());
        EXPECT_EQ(Field_At(std::uint8_t(id))->EditPos, 1);
    }
    EXPECT_EQ(Table->CurrentField, 1);
    const platform::ScreenSnapshot& screen = fe.Screen_At(400);
    for (std::uint8_t id = 1; id <= 5; ++id) {
        EXPECT_EQ(Shown(screen, id), Padded(""));
        EXPECT_EQ(screen.Attr(Places[id - 1].column, Places[id - 1].row), id == 1 ? 0x1F : 0x0B) << int(id);
    }
    EXPECT_EQ(screen.cursor_column, 10);
    EXPECT_EQ(screen.cursor_row, 5);
    EXPECT_EQ(testing::Sounds(fe), Beeps(1));
}

TEST(FieldNavigation, AltDEmptiesTheCurrentFieldAndItsVariableAtOnce) {
    HeadlessFrontEnd fe;
    Set_Vars({"one", "two", "", "", ""});
    testing::Script_Keys(fe, 10, {"Up", "Alt-D"});
    std::string stored;
    fe.Call_At(100, [&](platform::Machine&) { stored = vars[2].Str() + "|" + vars[1].Str(); });
    fe.Key_At(200, "Esc");
    EXPECT_TRUE(Run_Form(fe));
    // Field 2 comes before the bar and is empty already at 100 ms, ahead of the Esc; field 1 after
    // it shows that only the current field was erased.
    EXPECT_EQ(stored, "|one");
    EXPECT_EQ(Shown(fe.Screen_At(100), 2), Padded(""));
    EXPECT_EQ(fe.Screen_At(100).cursor_column, 40);
    EXPECT_TRUE(vars[2].Empty());
}

TEST(FieldNavigation, InsFlipsTheCursorShapeAndTheModeCarriesIntoTheNextRun) {
    HeadlessFrontEnd fe;
    Set_Vars({"abc", "", "", "", ""});
    // The cursor's scan lines as the BIOS keeps them, at a few moments.
    std::vector<std::pair<int, int>> shapes;
    // Schedules one reading of the cursor's scan lines. The readings append to shapes as their
    // times come, so the list is in time order.
    auto note_shape = [&](double ms) {
        fe.Call_At(ms, [&](platform::Machine&) {
            std::uint8_t x, y, top, bottom;
            screen::Read_Cursor(x, y, top, bottom);
            shapes.push_back({top, bottom});
        });
    };
    note_shape(5);
    testing::Script_Keys(fe, 10, {"Ins"});
    note_shape(50);
    fe.Key_At(100, "Esc");
    // The next run: the cursor in overwrite shape from the start, typing
    // overwrites.
    note_shape(150);
    testing::Script_Keys(fe, 200, {"Home", "x"});
    fe.Key_At(300, "Ins");
    note_shape(350);
    fe.Key_At(400, "F10");
    testing::Run_Engine(fe, [] {
        // The opposite of the shape expected at 5 ms, so the line cursor found there must have
        // been set by the run and not left over. Line_Cursor before the second run does the same
        // for the block.
        screen::Block_Cursor();
        Define_Form();
        Run_Fields(1);
        screen::Line_Cursor();
        Set_Vars({"abc", "", "", "", ""});
        // Defining the form again must not reset the insert mode: the reading at 150 ms expects
        // the block that Ins chose in the first run.
        Define_Form();
        Run_Fields(1);
    });
    const std::vector<std::pair<int, int>> line_block_block_line = {{6, 7}, {0, 7}, {0, 7}, {6, 7}};
    EXPECT_EQ(shapes, line_block_block_line);
    // Home and x replace the a in overwrite mode; inserting would have given "xabc".
    EXPECT_EQ(vars[1].Str(), "xbc");
    EXPECT_EQ(Table->InsertMode, 1);
}

TEST(FieldNavigation, TheFirstRunDrawsEveryFieldFromItsVariableLaterRunsDoNot) {
    HeadlessFrontEnd fe;
    // The first Esc ends the first run and the second ends the second, so a snapshot at 5 ms shows
    // one run and a snapshot at 15 ms the other.
    fe.Key_At(10, "Esc");
    fe.Key_At(20, "Esc");
    const std::array<const char*, 5> first_values = {"one", "two", "three", "four", "five"};
    testing::Run_Engine(fe, [&] {
        Set_Vars(first_values);
        Define_Form();
        Run_Fields(3);
        // Ten characters that cover exactly the cells of field 2. They survive the second run,
        // though the variable now holds "new", because only field 1 is drawn.
        screen::Put_Text(40, 5, 0x07, "cleared...");
        Set_Vars({"", "new", "", "", ""});
        Define_Form();
        Run_Fields(1);
    });
    const platform::ScreenSnapshot& first = fe.Screen_At(5);
    for (std::uint8_t id = 1; id <= 5; ++id) EXPECT_EQ(Shown(first, id), Padded(first_values[id - 1]));
    EXPECT_EQ(first.Attr(10, 5), 0x0B);
    EXPECT_EQ(first.Attr(10, 8), 0x1F);  // the start field
    // The second run draws only the field it makes current.
    EXPECT_EQ(fe.Screen_At(15).Text(40, 5, 10), "cleared...");
    EXPECT_EQ(Shown(fe.Screen_At(15), 1), Padded(""));
}

}  // namespace
}  // namespace fields
