/*
 * Checks the field table and its records through the engine's own calls, without running the input
 * loop. Tests that look at memory alone use the short Run_Engine, which also demands that the body
 * finishes with status 0; those that need the final screen or the tones pass in a front end and
 * examine it after the run. The usual order is Create_Fields, then Add_Field for the position,
 * then Attach_String to bind a variable, since the cursor column is worked out from both position
 * and text.
 */
#include <gtest/gtest.h>

#include "fields/fields.h"
#include "fields/tests/fields_test_support.h"

#include <string>
#include <vector>

#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace fields {
namespace {

using testing::Run_Engine;

TEST(FieldTable, TheFirstCreateFieldsMakesTheTableWithItsDefaults) {
    Run_Engine([] {
        // Fields_Start_Up has already run at this point, so starting the engine does not by itself
        // make a table.
        EXPECT_FALSE(EngineReady);
        EXPECT_EQ(Table, nullptr);
        Create_Fields(3);
        ASSERT_TRUE(EngineReady);
        // An ASSERT, because the next line dereferences the pointer; it returns from the lambda,
        // not from the test.
        ASSERT_NE(Table, nullptr);
        const FieldTable& t = *Table;
        EXPECT_EQ(t.ActiveFg, 15);
        EXPECT_EQ(t.ActiveBg, 1);
        EXPECT_EQ(t.InactiveFg, 1);
        EXPECT_EQ(t.InactiveBg, 7);
        EXPECT_EQ(t.MessageFg, 14);
        EXPECT_EQ(t.MessageBg, 4);
        EXPECT_EQ(t.Count, 3);
        EXPECT_EQ(t.CurrentField, 1);
        EXPECT_EQ(t.EscAllowed, 1);
        EXPECT_EQ(t.FieldsCreated, 1);
        EXPECT_EQ(t.Displayed, 0);
        EXPECT_EQ(t.BeepOn, 1);
        // Shown in the places of a field that hold no text yet.
        EXPECT_EQ(t.PadChar, 250);
        EXPECT_EQ(t.MessageRow, 24);
        EXPECT_EQ(t.InsertMode, 1);
        // The code the engine reports for F10.
        EXPECT_EQ(t.EndKey, 196);
        for (std::uint8_t id = 1; id <= 3; ++id) {
            const FieldRecord* f = Field_At(id);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->Kind, 0);
            EXPECT_EQ(f->Bound, nullptr);
            EXPECT_EQ(f->InputLength, 0);
            EXPECT_TRUE(f->EditText.Empty());
            EXPECT_TRUE(f->Picture.Empty());
        }
        // An ID above Count gives null, so a lookup past the end can be tested for.
        EXPECT_EQ(Field_At(4), nullptr);
    });
}

TEST(FieldTable, AddFieldStoresNeighboursUpToCountAndIgnoresGreaterOnes) {
    Run_Engine([] {
        Create_Fields(4);
        FieldRecord& f = *Field_At(1);
        // Set by hand to a value unlike the default, so that an ignored neighbour can be told from
        // one that was stored as 0.
        f.DownId = 3;
        Add_Field(1, 2, 7, 2, 2, 10, 5);
        EXPECT_EQ(f.UpId, 2);
        EXPECT_EQ(f.DownId, 3);  // 7 is no field of four: kept as it was
        EXPECT_EQ(f.LeftId, 2);
        EXPECT_EQ(f.RightId, 2);
        EXPECT_EQ(f.Column, 10);
        EXPECT_EQ(f.Row, 5);
        // The neighbours come in the order up, down, left, right. Here 4 equals Count and is
        // stored, 5 is above it and leaves LeftId at 2, and 0 is stored as it is.
        Add_Field(1, 0, 4, 5, 0, 80, 25);  // the far corner is still on the screen
        EXPECT_EQ(f.UpId, 0);
        EXPECT_EQ(f.DownId, 4);
        EXPECT_EQ(f.LeftId, 2);
        EXPECT_EQ(f.RightId, 0);
        EXPECT_EQ(f.Column, 80);
        EXPECT_EQ(f.Row, 25);
    });
}

TEST(FieldTable, AttachStringKeepsTheFirst80CharactersAndLeavesTheVariableAlone) {
    Run_Engine([] {
        Create_Fields(1);
        Add_Field(1, 0, 0, 0, 0, 1, 1);
        std::string long_text;
        for (int i = 0; i < 100; ++i) long_text += char('A' + i % 26);
        ByteString value(long_text);
        Attach_String(1, value, ByteString(std::string(90, '*')));
        const FieldRecord& f = *Field_At(1);
        EXPECT_EQ(f.Kind, 1);
        // The record keeps the variable's address, so the variable has to live as long as the
        // field may load or store it.
        EXPECT_EQ(f.Bound, &value);
        EXPECT_EQ(f.EditText.Str(), long_text.substr(0, 80));
        EXPECT_EQ(f.Picture.Length(), 80u);
        EXPECT_EQ(f.InputLength, 80);
        // With all 80 places filled the position stays on the last one instead of going to 81.
        EXPECT_EQ(f.EditPos, 80);
        EXPECT_EQ(f.CursorColumn, 80);
        EXPECT_EQ(value.Str(), long_text);
        // Nothing is drawn.
        EXPECT_EQ(platform::The_Machine().Peek(0xB800, 0), ' ');
        // Stored, the variable takes the field's 80 characters.
        Store_Field(1);
        EXPECT_EQ(value.Str(), long_text.substr(0, 80));
    });
}

// What a field shows and where its cursor stands after Attach_String.
TEST(FieldTable, DisplayTextAndCursorAtTheEndFollowThePicture) {
    // The edit position counts input places from 1 and skips the picture's fixed characters, while
    // the cursor offset counts screen columns from 0 and includes them. For "##-##" with "123" the
    // next place is the fourth, and the hyphen puts it at offset 4. When the text fills the field,
    // both stay on the last place.
    struct Case {
        const char* picture;
        const char* text;
        std::string shown;
        int edit_pos, input_length, cursor_offset;
    };
    // Character 250 is the table's default PadChar.
    const std::string dot(1, char(250));
    const Case cases[] = {
        {"*****", "abc", "abc" + dot + dot, 4, 5, 3},
        {"*****", "abcde", "abcde", 5, 5, 4},
        {"*****", "", dot + dot + dot + dot + dot, 1, 5, 0},
        {"##-##", "12", "12-" + dot + dot, 3, 4, 3},
        {"##-##", "123", "12-3" + dot, 4, 4, 4},
        {"(***)", "ab", "(ab" + dot + ")", 3, 3, 3},
        {"(***)", "", "(" + dot + dot + dot + ")", 1, 3, 1},
        {"!#@*", "aB", "aB" + dot + dot, 3, 4, 2},
        {"***", "abcdef", "abc", 3, 3, 2},  // a longer text is shown cut
        {"*", "", dot, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " / " + c.text);
        Run_Engine([&] {
            Create_Fields(1);
            Add_Field(1, 0, 0, 0, 0, 30, 7);
            ByteString value(c.text);
            Attach_String(1, value, c.picture);
            const FieldRecord& f = *Field_At(1);
            EXPECT_EQ(Field_Display_Text(f).Str(), c.shown);
            EXPECT_EQ(f.EditPos, c.edit_pos);
            EXPECT_EQ(f.InputLength, c.input_length);
            EXPECT_EQ(f.CursorColumn, 30 + c.cursor_offset);
        });
    }
}

TEST(FieldTable, FieldsAreDrawnInTheActiveOrInactiveColoursWithoutMovingTheCursor) {
    platform::HeadlessFrontEnd fe;
    std::vector<std::uint8_t> attrs;
    testing::Run_Engine(fe, [&] {
        Create_Fields(2);
        Set_Field_Colours(15, 1, 11, 0, 3, 0);
        EXPECT_EQ(Table->MessageFg, 3);
        EXPECT_EQ(Table->MessageBg, 0);
        Add_Field(1, 0, 0, 0, 0, 78, 3);  // runs on into the next row
        // Four characters in five places, so the last cell drawn is a pad character.
        ByteString value("wxyz");
        Attach_String(1, value, "*****");
        // Parked away from the field, so a draw that moved the cursor would show at the end.
        screen::Move_Cursor(1, 20);
        Draw_Field_Inactive(1);
        platform::Machine& m = platform::The_Machine();
        // Row 3, column 78 is cell 2 * 80 + 77 = 237, whose attribute byte is at 237 * 2 + 1 =
        // 475. At i = 3 the cell is 240, the first of row 4. The attributes are read between the
        // draws because the second one overwrites the first.
        for (int i = 0; i < 5; ++i) attrs.push_back(m.Peek(0xB800, std::uint16_t((2 * 80 + 77 + i) * 2 + 1)));
        Draw_Field_Active(1);
        for (int i = 0; i < 5; ++i) attrs.push_back(m.Peek(0xB800, std::uint16_t((2 * 80 + 77 + i) * 2 + 1)));
    });
    // The background is the high digit: inactive 11 on 0 gives 0x0B, active 15 on 1 gives 0x1F.
    EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F}));
    EXPECT_EQ(fe.Final_Screen().Text(78, 3, 3), "wxy");
    std::string run_on = "z";
    run_on += char(250);
    EXPECT_EQ(fe.Final_Screen().Text(1, 4, 2), run_on);
    EXPECT_EQ(fe.Final_Screen().cursor_column, 1);
    EXPECT_EQ(fe.Final_Screen().cursor_row, 20);
}

TEST(FieldTable, LoadAndStoreCopyBetweenTheFieldAndItsVariable) {
    Run_Engine([] {
        Create_Fields(1);
        Add_Field(1, 0, 0, 0, 0, 1, 1);
        ByteString value("first");
        Attach_String(1, value, "**********");
        // Assignment changes the contents but not the address, so the field is still bound to this
        // variable. Loading cuts the 120 characters to 80.
        value = ByteString(120, 'v');
        Load_Field(1);
        EXPECT_EQ(Field_At(1)->EditText.Str(), std::string(80, 'v'));
        // Spaces at both ends have to survive the store, and an empty text must empty the
        // variable.
        Field_At(1)->EditText = "  spaced  ";
        Store_Field(1);
        EXPECT_EQ(value.Str(), "  spaced  ");
        Field_At(1)->EditText = "";
        Store_Field(1);
        EXPECT_TRUE(value.Empty());
    });
}

TEST(FieldTable, FieldBeepIsOneToneOf750HzFor150MsAndSilentWithBeepOff) {
    platform::HeadlessFrontEnd fe;
    testing::Run_Engine(fe, [] {
        Create_Fields(1);
        Field_Beep();
        // Longer than the tone, so a second beep would add entries of its own to the list.
        platform::Delay(1000);
        Table->BeepOn = 0;
        Field_Beep();
    });
    // One beep makes two entries, the tone and the 0 Hz that ends it; a third would mean that
    // BeepOn = 0 was ignored.
    ASSERT_EQ(fe.Tones().size(), 2u);
    EXPECT_EQ(fe.Tones()[0].hz, 750u);
    EXPECT_EQ(fe.Tones()[1].hz, 0u);
    EXPECT_EQ(fe.Tones()[1].time_us - fe.Tones()[0].time_us, 150000u);
}

TEST(FieldTable, LaterCreateFieldsKeepTheTableSettingsAndMakeFreshRecords) {
    Run_Engine([] {
        Create_Fields(3);
        FieldTable* table = Table;
        Set_Field_Colours(15, 1, 11, 0, 3, 0);
        // These values differ from the defaults of 1, 0 and 1, so a table that was set up again
        // would be noticed.
        Table->InsertMode = 0;
        Table->Displayed = 1;
        Table->CurrentField = 3;
        Add_Field(2, 1, 1, 1, 1, 5, 5);
        ByteString value("x");
        Attach_String(2, value, "***");
        // Field 2 exists before and after this call, which lets the checks below tell a fresh
        // record from the bound one it replaces.
        Create_Fields(2);
        // The table stays at the same address, so pointers to it remain good, while pointers to
        // the old records do not.
        EXPECT_EQ(Table, table);
        EXPECT_EQ(Table->Count, 2);
        EXPECT_EQ(Table->ActiveBg, 1);
        EXPECT_EQ(Table->InactiveFg, 11);
        EXPECT_EQ(Table->InsertMode, 0);
        EXPECT_EQ(Table->Displayed, 1);
        EXPECT_EQ(Table->CurrentField, 3);
        const FieldRecord& f = *Field_At(2);
        EXPECT_EQ(f.Kind, 0);
        EXPECT_EQ(f.Bound, nullptr);
        EXPECT_TRUE(f.EditText.Empty());
        EXPECT_EQ(Field_At(3), nullptr);
    });
}

}  // namespace
}  // namespace fields
