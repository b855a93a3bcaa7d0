/*
 * Runs the field engine on scripted keys and compares the result with a table of expected
 * outcomes. Each row describes one field: its picture, starting text, editing mode and keys. The
 * first test builds that field, feeds it the keys followed by F10, and then checks the stored
 * variable, the edit text, the cursor, the beeps and the final screen. Since F10 stores the field,
 * the variable and the edit text must agree. The second test calls the picture filter directly,
 * without a table or a loop, for each code from 32 to 255.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/fields.h"
#include "fields/tests/fields_test_support.h"

namespace fields {
namespace {

using platform::HeadlessFrontEnd;
using testing::Beeps;
using testing::Sounded;

// Cursor offsets in the cases count from this column, so offset 3 means screen column 13.
constexpr std::uint8_t FieldColumn = 10, FieldRow = 5;
constexpr char Pad = char(250);

// One field with Picture holding Text, in insert or overwrite mode; the
// keys are typed, then F10 ends the loop.
struct EditCase {
    const char* name;
    std::string picture;
    // The cursor starts at the end of this text: abc in five positions starts at position 4, while
    // the full abcde starts on its last character, position 5. Cases that begin elsewhere press
    // Home first.
    std::string text;
    bool insert;
    // Key names for the script; # and a number stands for the character of that code, so #132
    // types the character \x84.
    std::vector<std::string> keys;
    std::string expected;  // the text, as the variable holds it after F10
    // 1-based, and counts input positions only, so literals in the picture do not add to it.
    int edit_pos;
    // Counts screen columns, literals included. For 12 in ##-## the position is 3 and the offset
    // is also 3, because the dash takes offset 2; without literals the offset is the position less
    // one.
    int cursor_offset;  // CursorColumn - Column
    int beeps = 0;
    // Needed whenever the picture holds literals, as the default only appends pad characters after
    // the text.
    std::string shown = "";  // what the field shows; by default the text padded to the picture
};

// Rows rely on the order of the initialisers; the last two may be omitted, giving no beeps and the
// default display. To trace one: OverwriteFullToTheEnd writes v, w, x and y over positions 1 to 4,
// then z over position 5, where the cursor has to stay, so q replaces z and the result is vwxyq.
std::vector<EditCase> Edit_Cases() {
    // BackspaceOverTheLiteral starts at position 4 of 123; Left goes to 3, Backspace steps to 2
    // and removes the 2 there, leaving 13 with the cursor at offset 1. The row of silent control
    // characters leaves out 8, 9, 13 and 27, which the loop acts on.
    return {
        // Typing into an empty field, up to full and past it.
        {"InsertIntoEmpty", "*****", "", true, {"a", "b", "c"}, "abc", 4, 3},
        {"InsertFillsTheField", "*****", "", true, {"a", "b", "c", "d", "e"}, "abcde", 5, 4},
        {"InsertPastFullBeeps", "*****", "", true, {"a", "b", "c", "d", "e", "f"}, "abcde", 5, 4, 1},
        // Insert at the start, the middle, the end and into a full field.
        {"InsertAtStart", "*****", "abc", true, {"Home", "x"}, "xabc", 2, 1},
        {"InsertInMiddle", "*****", "abc", true, {"Home", "Right", "x"}, "axbc", 3, 2},
        {"InsertAtEnd", "*****", "abc", true, {"x"}, "abcx", 5, 4},
        {"InsertIntoFullAtStart", "*****", "abcde", true, {"Home", "x"}, "abcde", 1, 0, 1},
        {"InsertIntoFullAtEnd", "*****", "abcde", true, {"x"}, "abcde", 5, 4, 1},
        // Overwrite at the start, the middle, the end and in a full field.
        {"OverwriteAtStart", "*****", "abc", false, {"Home", "x"}, "xbc", 2, 1},
        {"OverwriteInMiddle", "*****", "abc", false, {"Home", "Right", "x"}, "axc", 3, 2},
        {"OverwriteAtEndGrows", "*****", "abc", false, {"x"}, "abcx", 5, 4},
        {"OverwriteFullLastStays", "*****", "abcde", false, {"x"}, "abcdx", 5, 4},
        {"OverwriteFullFromStart", "*****", "abcde", false, {"Home", "x", "y"}, "xycde", 3, 2},
        {"OverwriteFullToTheEnd", "*****", "abcde", false, {"Home", "v", "w", "x", "y", "z", "q"}, "vwxyq", 5, 4},
        // One input position: insert replaces the one character there is.
        {"OnePositionInsertReplaces", "*", "", true, {"a", "b", "c"}, "c", 1, 0},
        {"OnePositionOverwrite", "*", "", false, {"a", "b"}, "b", 1, 0},
        {"OnePositionBackspace", "*", "x", true, {"Backspace"}, "x", 1, 0},
        {"OnePositionDel", "*", "x", true, {"Del"}, "", 1, 0},
        {"OnePositionRightLeftHomeEnd", "*", "x", true, {"Right", "Left", "Home", "End"}, "x", 1, 0},
        // Cursor keys at both ends.
        {"RightAfterTheTextStays", "*****", "abc", true, {"Right"}, "abc", 4, 3},
        {"HomeGoesToTheFirst", "*****", "abc", true, {"Home"}, "abc", 1, 0},
        {"HomeThenEnd", "*****", "abc", true, {"Home", "End"}, "abc", 4, 3},
        {"LeftAtTheStartStays", "*****", "abc", true, {"Home", "Left"}, "abc", 1, 0},
        {"LeftFromTheEnd", "*****", "abc", true, {"Left"}, "abc", 3, 2},
        {"RightFromTheStart", "*****", "abc", true, {"Home", "Right"}, "abc", 2, 1},
        {"RightStopsOnTheLastPosition",
         "*****",
         "abcde",
         true,
         {"Home", "Right", "Right", "Right", "Right", "Right"},
         "abcde",
         5,
         4},
        // Backspace and Del at both ends.
        {"BackspaceAtTheStartIsSilent", "*****", "abc", true, {"Home", "Backspace"}, "abc", 1, 0},
        {"BackspaceAtTheEnd", "*****", "abc", true, {"Backspace"}, "ab", 3, 2},
        {"BackspaceInFullField", "*****", "abcde", true, {"Backspace"}, "abce", 4, 3},
        {"DelAfterTheLast", "*****", "abc", true, {"Del"}, "abc", 4, 3},
        {"DelAtTheStart", "*****", "abc", true, {"Home", "Del"}, "bc", 1, 0},
        {"DelOnTheLastOfAFullField", "*****", "abcde", true, {"Del"}, "abcd", 5, 4},
        {"EmptyFieldBackspaceDel", "*****", "", true, {"Backspace", "Del", "Left", "Right"}, "", 1, 0},
        // Pictures with literals: the cursor skips them.
        {"LiteralShownAndSkipped", "##-##", "12", true, {}, "12", 3, 3, 0, "12-" + std::string(2, Pad)},
        {"TypingAcrossTheLiteral", "##-##", "", true, {"1", "2", "3", "4"}, "1234", 4, 4, 0, "12-34"},
        {"LeftOverTheLiteral", "##-##", "123", true, {"Left", "Left"}, "123", 2, 1, 0, "12-3" + std::string(1, Pad)},
        {"BackspaceOverTheLiteral",
         "##-##",
         "123",
         true,
         {"Left", "Backspace"},
         "13",
         2,
         1,
         0,
         "13-" + std::string(2, Pad)},
        {"LiteralsAroundInput", "(***)", "ab", true, {"Home"}, "ab", 1, 1, 0, "(ab" + std::string(1, Pad) + ")"},
        // The picture filters.
        {"UpperCasing", "!!!!", "", true, {"q", "w", "1", "#132"}, "QW1\x84", 4, 3},
        {"NumberRefusesLetters", "#######", "", true, {"1", "a", "E", "e", "-", ".", "x", "9"}, "1Ee-.9", 7, 6, 2},
        {"LetterRefusesDigits",
         "@@@@@@@@",
         "",
         true,
         {"a", "1", "Space", ",", "#129", "#225", "#128", "Z", ";"},
         "a ,\x81\xE1Z;",
         8,
         7,
         2},
        {"LetterTakesTheUmlauts",
         "@@@@@@@@",
         "",
         true,
         {"#132", "#142", "#148", "#153", "#154", ":", "."},
         "\x84\x8E\x94\x99\x9A:.",
         8,
         7},
        {"AnyTakesEverything", "****", "", true, {"#255", "#146", "#160", "~"}, "\xFF\x92\xA0~", 4, 3},
        // Silent control characters and beeping keys.
        {"ControlCharactersAreSilent",
         "*****",
         "ab",
         true,
         {"#1", "#7", "#10", "#12", "#14", "#26", "#28", "#31"},
         "ab",
         3,
         2},
        {"F1AndOtherExtendedKeysBeep", "*****", "ab", true, {"F1", "PgUp", "Alt-X", "Ctrl-Home"}, "ab", 3, 2, 4},
        // Ins switches the mode within the field.
        {"InsSwitchesToOverwrite", "*****", "abc", true, {"Home", "Ins", "x"}, "xbc", 2, 1},
        {"InsTwiceInsertsAgain", "*****", "abc", false, {"Home", "Ins", "x"}, "xabc", 2, 1},
        // Alt-D empties the field; the cursor goes to its first position.
        {"AltDEmpties", "##-##", "1234", true, {"Alt-D"}, "", 1, 0, 0, std::string(2, Pad) + "-" + std::string(2, Pad)},
    };
}

TEST(FieldEditing, KeysChangeTheTextAndTheCursorAsTheTableSays) {
    for (const EditCase& c : Edit_Cases()) {
        // Names the row in a failure message, as one test covers the whole table.
        SCOPED_TRACE(c.name);
        HeadlessFrontEnd fe;
        testing::Script_Keys(fe, 10, c.keys);
        // F10 has to come after the row's own keys, since the loop reads nothing further once it
        // has ended.
        fe.Key_At(1000, "F10");
        // Declared outside the run because Attach_String binds the field to it, and it is read
        // again after the loop.
        ByteString variable(c.text);
        int edit_pos = 0, cursor_column = 0;
        ByteString edit_text;
        testing::Run_Engine(fe, [&] {
            // The engine's calling order matters: the table must exist before colours, field and
            // binding are set, and before InsertMode is written through Table.
            Create_Fields(1);
            Set_Field_Colours(15, 1, 11, 0, 3, 0);
            // With four neighbours of 0, a key that moves between fields would end the loop early,
            // so the rows use none.
            Add_Field(1, 0, 0, 0, 0, FieldColumn, FieldRow);
            Attach_String(1, variable, ByteString(c.picture));
            Table->InsertMode = c.insert ? 1 : 0;
            Run_Fields(1);
            // Copied while the run is still in progress, so the checks below do not depend on the
            // field record afterwards.
            edit_text = Field_At(1)->EditText;
            edit_pos = Field_At(1)->EditPos;
            cursor_column = Field_At(1)->CursorColumn;
        });
        // Shows that the loop ended on F10 and not on an earlier key of the row.
        EXPECT_EQ(LastFieldKey, 196);
        // The variable proves that the field was stored; the edit text checked next is the
        // engine's own copy.
        EXPECT_EQ(variable.Str(), c.expected);
        EXPECT_EQ(edit_text.Str(), c.expected);
        EXPECT_EQ(edit_pos, c.edit_pos);
        EXPECT_EQ(cursor_column - FieldColumn, c.cursor_offset);
        EXPECT_EQ(testing::Sounds(fe), Beeps(c.beeps));

        std::string shown = c.shown;
        // For abc in ***** this gives abc and two pad characters. The text must not be longer than
        // the picture, or the unsigned subtraction would wrap.
        if (shown.empty()) shown = c.expected + std::string(c.picture.size() - c.expected.size(), Pad);
        const platform::ScreenSnapshot& screen = fe.Final_Screen();
        EXPECT_EQ(screen.Text(FieldColumn, FieldRow, int(shown.size())), shown);
        // 0x1F is background 1 and foreground 15, the active colours set above: the field is drawn
        // active once more after F10 has ended the loop.
        for (int x = 0; x < int(shown.size()); ++x) EXPECT_EQ(screen.Attr(FieldColumn + x, FieldRow), 0x1F) << x;
        EXPECT_EQ(screen.cursor_column, FieldColumn + c.cursor_offset);
        EXPECT_EQ(screen.cursor_row, FieldRow);
    }
}

// The number filter with everything it admits and a sample of what not.
TEST(FieldEditing, PictureFiltersAdmitExactlyTheirCharacters) {
    std::string number = "0123456789-.Ee";
    std::string letter =
        std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ,.:;") + "\x81\x84\x8E\x94\x99\x9A\xE1";
    // An int counter is needed: an 8-bit one could never exceed 255 and the loop would not end.
    for (int c = 32; c <= 255; ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(Picture_Admits('*', std::uint8_t(c)));
        // Lower-case letters pass here as well, because turning them into capitals is done by
        // Type_Char before it asks the filter.
        EXPECT_TRUE(Picture_Admits('!', std::uint8_t(c)));
        // The comparison works both ways, so a character wrongly admitted fails just like one
        // wrongly refused. The cast to char matches the string's element type for codes above 127.
        EXPECT_EQ(Picture_Admits('#', std::uint8_t(c)), number.find(char(c)) != std::string::npos);
        EXPECT_EQ(Picture_Admits('@', std::uint8_t(c)), letter.find(char(c)) != std::string::npos);
        // A dash in a picture is a literal and takes no input, not even a dash.
        EXPECT_FALSE(Picture_Admits('-', std::uint8_t(c)));
    }
}

}  // namespace
}  // namespace fields
