// The field input loop: keys to cursor moves, edits and moves between
// fields, the hooks of a form, the end of the loop.  The table it runs on
// is field_table.cpp.
#include "fields/fields.h"

#include "screen/strings.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace fields {

namespace {

// The text of the erase-all question on the prompt line.
constexpr const char* EraseQuestion = "Erase all entries!  Are you sure? (Y/N)";

// The table, for the loop's steps; like the loop itself they need one.
FieldTable& The_Table() {
    // Field_Fatal_Error does not return, so the dereference below is reached only while
    // EngineReady says the table exists.
    if (!EngineReady) Field_Fatal_Error(14, 0);
    return *Table;
}

// Also gives nullptr when CurrentField lies outside 1..Count, so callers test the result before
// using the record.
FieldRecord* Current_Field() { return Table ? Field_At(Table->CurrentField) : nullptr; }

// Puts the cursor of Field on the screen.
void Show_Cursor_Of(const FieldRecord& field) { screen::Move_Cursor(field.CursorColumn, field.Row); }

// The entering steps of a move: the enter hook may send the cursor on to
// another field, as often as it likes, or end the loop.
void Enter_Current_Field() {
    // Each pass offers the hook the present field. An unchanged next_id ends the steps; any other
    // becomes the current field and gets its own call, so a hook that answers 2 for field 1 and
    // leaves 2 alone runs twice. The refresh is applied before CurrentField changes, so
    // CurrentField refreshes the field the hook was called for. A hook that redirects without end
    // never lets this return.
    for (;;) {
        std::uint8_t next_id = Table->CurrentField, refresh = RefreshKind::Nothing;
        Table->OnFieldEnter(next_id, refresh);
        Apply_Refresh(refresh);
        if (LoopDone || next_id == Table->CurrentField) return;
        Table->CurrentField = next_id;
    }
}

// Nothing is stored on this way out, so edits made since the field was last stored stay out of the
// caller's variable.
void Leave_Loop_Or_Beep() {
    if (Table->EscAllowed)
        LoopDone = true;
    else
        Field_Beep();
}

// Extended keys and mouse codes.
void Dispatch_Special(KeyCode key) {
    FieldRecord* field = Current_Field();
    // These codes overlap with ordinary characters: 132 is the right button here, but a character
    // to type in Dispatch_Ordinary. A key is therefore only meaningful together with the special
    // flag.
    switch (key) {
        case 128:
        case 200:
            if (field) Move_To_Field(field->UpId);
            return;
        case 129:
        case 208:
            if (field) Move_To_Field(field->DownId);
            return;
        case 130:
        case 143:
        case 243:
            if (field) Move_To_Field(field->LeftId);
            return;
        case 131:
        case 133:
        case 244:
            if (field) Move_To_Field(field->RightId);
            return;
        case 132:
            Leave_Loop_Or_Beep();
            return;
        case 146:
            Erase_All_Fields();
            return;
        case 160:
            Clear_Field(Table->CurrentField);
            return;
        case 199:
            Cursor_Home();
            return;
        case 203:
            Cursor_Left();
            return;
        case 205:
            Cursor_Right();
            return;
        case 207:
            Place_Cursor_At_End(Table->CurrentField);
            return;
        case 210:
            // Flipped before the call, so the hook receives the mode now in force.
            Table->InsertMode = Table->InsertMode ? 0 : 1;
            Table->OnInsertToggle(Table->InsertMode);
            return;
        case 211:
            Delete_At_Cursor();
            return;
        default:
            Field_Beep();
            return;
    }
}

// Ordinary characters.
void Dispatch_Ordinary(KeyCode key) {
    switch (key) {
        case 8:
            Delete_Before_Cursor();
            return;
        case 9:
        case 13:
            if (FieldRecord* field = Current_Field()) Move_To_Field(field->RightId);
            return;
        case 27:
            Leave_Loop_Or_Beep();
            return;
        default:
            // The other control characters are ignored without a sound.
            if (key >= 32) Type_Char(key);
            return;
    }
}

}  // namespace

// ----- the input loop -----

void Run_Fields(std::uint8_t start_id) {
    if (!EngineReady) Field_Fatal_Error(14, 0);
    if (!Table->Displayed) Show_All_Fields();
    if (start_id < 1 || start_id > Table->Count) start_id = 1;
    // Must be cleared before the enter hook runs: the hook may end the loop at once with a refresh
    // of 99, and a later reset would lose that.
    LoopDone = false;
    Table->CurrentField = start_id;
    Enter_Current_Field();
    if (LoopDone) return;
    Draw_Field_Active(Table->CurrentField);
    if (FieldRecord* field = Current_Field()) Show_Cursor_Of(*field);
    Table->OnInsertToggle(Table->InsertMode);
    while (!LoopDone) Process_Field_Key();
}

void Show_All_Fields() {
    if (!EngineReady) Field_Fatal_Error(14, 0);
    // The counter cannot wrap, as Count is at most 40.
    for (std::uint8_t id = 1; id <= Table->Count; ++id) {
        Load_Field(id);
        Place_Cursor_At_End(id);
        Draw_Field_Inactive(id);
    }
    Table->Displayed = 1;
}

void Process_Field_Key() {
    FieldTable& table = The_Table();
    KeyCode key = screen::Read_Key_Code();
    // Taken before the hook runs; a key the hook substitutes is still dispatched by the kind of
    // the key that was read.
    bool special = screen::LastKeyWasSpecial;

    std::uint8_t field_id = table.CurrentField, refresh = RefreshKind::Nothing;
    // The hook comes before any handling of the key. It may change the key, set it to 0 to have it
    // swallowed, or name another field; in that last case the move is made first and the key then
    // acts in the field arrived at.
    table.OnFieldKey(key, field_id, refresh);
    Apply_Refresh(refresh);
    if (field_id != table.CurrentField) Move_To_Field(field_id);

    if (key == table.EndKey) {
        Finish_Fields();
    } else if (key != 0 && !LoopDone) {
        if (special)
            Dispatch_Special(key);
        else
            Dispatch_Ordinary(key);
    }

    // Done after the loop has ended too, so the last field stays on the screen in its active
    // colours.
    Draw_Field_Active(table.CurrentField);
    if (FieldRecord* field = Current_Field()) Show_Cursor_Of(*field);
    // The key as the hook left it: a swallowed key is recorded as 0.
    LastFieldKey = key;
}

void Type_Char(std::uint8_t c) {
    FieldRecord* field = Current_Field();
    if (!field) return;
    // Turns the screen column into a 1-based picture position. With picture ##-## at column 10 and
    // the text 12, the cursor is on column 13, giving position 4, the first # after the dash.
    std::uint8_t p = field->Picture.At(std::size_t(field->CursorColumn - field->Column + 1));
    // Has to precede the filter, which expects the character already upper-cased.
    if (p == PictureChar::Upper) c = platform::Up_Case(c);
    if (!Picture_Admits(p, c)) {
        Field_Beep();
        return;
    }
    if (Table->InsertMode)
        Insert_Char(c);
    else
        Overwrite_Char(c);
}

void Insert_Char(std::uint8_t c) {
    FieldRecord* field = Current_Field();
    if (!field) return;
    if (field->EditText.Length() < field->InputLength) {
        field->EditText.Insert(ByteString(1, c), field->EditPos);
        Cursor_Right();
    } else if (field->InputLength == 1) {
        field->EditText = ByteString(1, c);
    } else {
        Field_Beep();
    }
}

void Overwrite_Char(std::uint8_t c) {
    FieldRecord* field = Current_Field();
    if (!field) return;
    // Past the end of the text this removes nothing and the insertion appends: abc at position 4
    // becomes abcx. The length stays within InputLength because EditPos does.
    field->EditText.Delete(field->EditPos, 1);
    field->EditText.Insert(ByteString(1, c), field->EditPos);
    Cursor_Right();
}

void Cursor_Right() {
    FieldRecord* field = Current_Field();
    if (!field) return;
    // The cursor may stand one place after the text but not beyond the last input position: abc in
    // five positions stops at 4, abcde at 5. Insert_Char and Overwrite_Char call this after
    // changing the text, so the length tested is the new one.
    if (field->EditPos <= field->EditText.Length() && field->EditPos < field->InputLength) {
        ++field->EditPos;
        field->CursorColumn = Input_Column(*field, field->EditPos);
    }
    Show_Cursor_Of(*field);
}

void Cursor_Left() {
    FieldRecord* field = Current_Field();
    if (!field || field->EditPos <= 1) return;
    --field->EditPos;
    // The column is looked up rather than decremented, since literals between two input positions
    // must be jumped over.
    field->CursorColumn = Input_Column(*field, field->EditPos);
}

void Cursor_Home() {
    FieldRecord* field = Current_Field();
    if (!field) return;
    for (;;) {
        // Cursor_Left leaves the column alone at position 1, which is what ends this loop.
        std::uint8_t before = field->CursorColumn;
        Cursor_Left();
        if (field->CursorColumn == before) return;
    }
}

void Delete_At_Cursor() {
    if (FieldRecord* field = Current_Field()) field->EditText.Delete(field->EditPos, 1);
}

void Delete_Before_Cursor() {
    FieldRecord* field = Current_Field();
    if (!field || field->EditPos <= 1) return;
    // Stepping back first puts EditPos on the character to remove. In a full field the cursor
    // stands on the last character, so Backspace turns abcde into abce.
    Cursor_Left();
    field->EditText.Delete(field->EditPos, 1);
}

void Clear_Field(std::uint8_t id) {
    FieldRecord* field = Field_At(id);
    if (!field) return;
    field->EditText = ByteString();
    // Stored at once, unlike typed edits, so leaving with Esc afterwards does not bring the old
    // text back.
    Store_Field(id);
    Place_Cursor_At_End(*field);
}

void Erase_All_Fields() {
    FieldTable& table = The_Table();
    Field_Beep();
    ByteString question = screen::Centre_In_Width(EraseQuestion, 80, ' ');
    KeyCode key = 0;
    screen::Prompt_Line(1, table.MessageRow, table.MessageFg, table.MessageBg, question, key);
    if (platform::Up_Case(key) != 'Y') return;
    // Clearing also empties the variables, so the reload in Show_All_Fields finds nothing to
    // restore.
    for (std::uint8_t id = 1; id <= table.Count; ++id) Clear_Field(id);
    Show_All_Fields();
    // Set directly, without the leave and enter hooks of a normal move.
    table.CurrentField = 1;
}

void Move_To_Field(std::uint8_t target) {
    FieldTable& table = The_Table();
    std::uint8_t current = table.CurrentField;
    if (!Validate_Field(current)) return;
    // Stored before the leave hook, so the hook finds the new text in the variable and a refresh
    // it asks for reloads that text.
    Store_Field(current);
    Draw_Field_Inactive(current);

    std::uint8_t next_id = current, refresh = RefreshKind::Nothing;
    // The hook has three answers: next_id unchanged keeps the requested target, 0 holds the cursor
    // in the current field, another ID redirects the move. Holding also works when the target was
    // 0, so it keeps the loop running.
    table.OnFieldLeave(next_id, refresh);
    if (next_id == 0)
        target = current;
    else if (next_id != current)
        target = next_id;
    Apply_Refresh(refresh);
    if (LoopDone) return;

    // Reached with the field already stored, so leaving through a neighbour of 0 keeps the text,
    // which Esc does not.
    if (target == 0) {
        LoopDone = true;
        return;
    }
    table.CurrentField = target;
    Enter_Current_Field();
    if (LoopDone) return;
    // Looked up again because the enter hook may have moved on from target.
    if (FieldRecord* field = Current_Field()) {
        Draw_Field_Active(table.CurrentField);
        Show_Cursor_Of(*field);
    }
}

void Finish_Fields() {
    FieldTable& table = The_Table();
    Validate_Field(table.CurrentField);
    // Only the current field is left to store; Move_To_Field stored the others as they were left.
    // The leave hook is not called.
    Store_Field(table.CurrentField);
    LoopDone = true;
}

void Apply_Refresh(std::uint8_t refresh) {
    FieldTable& table = The_Table();
    switch (refresh) {
        case RefreshKind::CurrentField:
            // Reloading replaces typed text that has not been stored yet. The field is drawn
            // inactive here; the loop's callers draw the current field active afterwards.
            Load_Field(table.CurrentField);
            Place_Cursor_At_End(table.CurrentField);
            Draw_Field_Inactive(table.CurrentField);
            return;
        case RefreshKind::AllFields:
            Show_All_Fields();
            return;
        case RefreshKind::AllFieldsAndEnd:
            Show_All_Fields();
            LoopDone = true;
            return;
        default:
            return;
    }
}

}  // namespace fields
