// The field table: defining fields, their pictures, drawing them, loading
// and storing their text, the engine's errors.  The input loop that moves
// through them is input_loop.cpp.
#include "fields/fields.h"

#include <new>

#include "platform/run_time/console.h"
#include "platform/run_time/heap.h"
#include "platform/run_time/program.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace fields {

// Keeps the input fields of a form: one table on the program's heap with a record per field,
// reached by ids that count from 1. Create_Fields must come first, then Add_Field places and links
// a field, and Attach_String binds it to a caller's string and gives it a picture. From then on
// the field edits its own copy, EditText: Load_Field fills it from the bound string, Store_Field
// writes it back, and the draw functions merge it with the picture. Misuse of the defining calls
// ends the program through Field_Fatal_Error, while lookups by an unknown id do nothing.
bool EngineReady = false;
FieldTable* Table = nullptr;
KeyCode LastFieldKey = 0;
bool LoopDone = false;

namespace {

ByteString Number_Text(double value) { return screen::Real_As_Text(value, 0); }

// Every field's record back to the heap; the table keeps no records.
void Release_Records() {
    // The loop variable is a reference to the slot itself, so setting it to null clears the
    // table's entry and a second call finds nothing to free.
    for (FieldRecord*& record : Table->Fields) {
        if (!record) continue;
        // The records were built by placement new in Get_Mem blocks, so the destructor is called
        // by hand first, and Free_Mem then gets the same size that was asked for.
        record->~FieldRecord();
        platform::Free_Mem(record, sizeof(FieldRecord));
        record = nullptr;
    }
    Table->Count = 0;
}

}  // namespace

void No_Field_Move(std::uint8_t&, std::uint8_t&) {}
void No_Field_Key(KeyCode&, std::uint8_t&, std::uint8_t&) {}

void Show_Insert_Mode(std::uint8_t insert_on) {
    if (insert_on)
        screen::Line_Cursor();
    else
        screen::Block_Cursor();
}

// Ids run from 1 to Count and sit in slot id - 1. The answer is null without a table, for id 0 and
// for an id above Count, so a result that is not null also proves that Table is set.
FieldRecord* Field_At(std::uint8_t id) {
    if (!Table || id < 1 || id > Table->Count) return nullptr;
    return Table->Fields[id - 1];
}

// ----- defining fields -----

void Fields_Start_Up() {
    // A table of an earlier program lived on that program's heap; this
    // program starts without one.
    EngineReady = false;
    Table = nullptr;
    LastFieldKey = 0;
    LoopDone = false;
}

void Create_Fields(std::uint8_t count) {
    if (!EngineReady) {
        // Room is checked before Get_Mem, here and for each record below. The code after such a
        // check relies on Field_Fatal_Error not returning.
        if (platform::Max_Avail() < sizeof(FieldTable)) Field_Fatal_Error(2, sizeof(FieldTable));
        Table = new (platform::Get_Mem(sizeof(FieldTable))) FieldTable{};
        EngineReady = true;
    }
    if (count == 0 || count > MaxInputFields) Field_Fatal_Error(1, count);

    // The previous call's records are of no further use: without releasing
    // them every form run would leave its records behind on the heap.
    Release_Records();
    for (std::uint8_t id = 1; id <= count; ++id) {
        if (platform::Max_Avail() < sizeof(FieldRecord)) Field_Fatal_Error(2, sizeof(FieldRecord));
        Table->Fields[id - 1] = new (platform::Get_Mem(sizeof(FieldRecord))) FieldRecord{};
    }
    // Count is 0 from Release_Records until this line, so Field_At finds no field while the
    // records are still being built.
    Table->Count = count;
    Table->FieldsCreated = 1;
}

// Needs only the table, not a field. The colours belong to the table, so they outlast another
// Create_Fields, and they show when a field is next drawn.
void Set_Field_Colours(std::uint8_t active_fg, std::uint8_t active_bg, std::uint8_t inactive_fg,
                       std::uint8_t inactive_bg, std::uint8_t message_fg, std::uint8_t message_bg) {
    if (!EngineReady) Field_Fatal_Error(14, 0);
    Table->ActiveFg = active_fg;
    Table->ActiveBg = active_bg;
    Table->InactiveFg = inactive_fg;
    Table->InactiveBg = inactive_bg;
    Table->MessageFg = message_fg;
    Table->MessageBg = message_bg;
}

void Add_Field(std::uint8_t id, std::uint8_t up_id, std::uint8_t down_id, std::uint8_t left_id, std::uint8_t right_id,
               std::uint8_t column, std::uint8_t row) {
    Check_Field_Id(id);
    if (column < 1 || column > 80 || row < 1 || row > screen::ScreenRows) Field_Fatal_Error(6, id);
    FieldRecord& field = *Field_At(id);
    // A neighbour's id above Count is ignored and the link keeps its former value; 0 is stored
    // like a valid id. Create_Fields therefore has to be given the final count before the links
    // are set.
    if (up_id <= Table->Count) field.UpId = up_id;
    if (down_id <= Table->Count) field.DownId = down_id;
    if (left_id <= Table->Count) field.LeftId = left_id;
    if (right_id <= Table->Count) field.RightId = right_id;
    field.Column = column;
    field.Row = row;
}

// Looks at the edited copies, not the bound strings. A field that holds nothing but spaces counts
// as empty.
bool Any_Field_Holds_Text() {
    if (!EngineReady || !Table) return false;
    for (std::uint8_t id = 1; id <= Table->Count; ++id) {
        const FieldRecord* field = Field_At(id);
        if (!field) continue;
        for (std::size_t k = 1; k <= field->EditText.Length(); ++k)
            if (field->EditText.At(k) != ' ') return true;
    }
    return false;
}

void Attach_String(std::uint8_t id, ByteString& value, const ByteString& picture) {
    Check_Field_Id(id);
    FieldRecord& field = *Field_At(id);
    field.Kind = 1;
    // Only the address is kept, so the caller's string must live as long as Load_Field or
    // Store_Field may be called for this field.
    field.Bound = &value;
    field.EditText = value.Copy(1, MaxFieldText);
    field.Picture = picture.Copy(1, MaxFieldText);
    // The picture has to be in place before its positions are counted, and the cursor comes last
    // because it depends on the text, the count, the picture and the column set by Add_Field.
    field.InputLength = Count_Input_Positions(field.Picture);
    Place_Cursor_At_End(field);
}

// ----- the pieces -----

void Check_Field_Id(std::uint8_t id) {
    // The order matters: EngineReady is tested before Table is read, and the id is compared with
    // Count only once fields exist.
    if (!EngineReady) Field_Fatal_Error(14, 0);
    if (!Table->FieldsCreated) Field_Fatal_Error(3, 0);
    if (id == 0 || id > Table->Count) Field_Fatal_Error(4, id);
}

bool Is_Input_Position(std::uint8_t picture_char) {
    return picture_char == PictureChar::Any || picture_char == PictureChar::Upper ||
           picture_char == PictureChar::Number || picture_char == PictureChar::Letter;
}

std::uint8_t Count_Input_Positions(const ByteString& picture) {
    std::uint8_t count = 0;
    for (std::size_t i = 1; i <= picture.Length(); ++i)
        if (Is_Input_Position(picture.At(i))) ++count;
    return count;
}

// Judges a single character, not the whole text: Number lets a second '.' or a '-' in the middle
// through. Any and Upper admit the same codes, from 32 up; nothing is converted here. Letter
// refuses digits.
bool Picture_Admits(std::uint8_t p, std::uint8_t c) {
    switch (p) {
        case PictureChar::Any:
        case PictureChar::Upper:
            return c >= 32;
        case PictureChar::Number:
            return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'E' || c == 'e';
        case PictureChar::Letter:
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
            switch (c) {
                case ' ':
                case ',':
                case '.':
                case ':':
                case ';':
                case 129:
                case 132:
                case 142:
                case 148:
                case 153:
                case 154:
                case 225:
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

// Gives the screen column of the n-th input position, skipping literals. With Column 10 and a
// picture of one literal, three inputs, one literal and two inputs, the inputs are at 2, 3, 4, 6
// and 7; n = 4 stops at 6 and gives 10 - 1 + 6 = 15. An n past the last input gives the last one,
// here column 16.
std::uint8_t Input_Column(const FieldRecord& field, std::uint8_t n) {
    std::uint8_t seen = 0, last = 0;
    for (std::size_t i = 1; i <= field.Picture.Length(); ++i) {
        if (!Is_Input_Position(field.Picture.At(i))) continue;
        last = std::uint8_t(i);
        if (++seen == n) break;
    }
    // A picture without input positions keeps the cursor on the field's
    // first column.
    return std::uint8_t(field.Column - 1 + (last ? last : 1));
}

ByteString Field_Display_Text(const FieldRecord& field) {
    ByteString shown;
    std::size_t literals = 0;
    for (std::size_t i = 1; i <= field.Picture.Length(); ++i) {
        std::uint8_t p = field.Picture.At(i);
        if (!Is_Input_Position(p)) {
            shown.Append(p);
            ++literals;
            continue;
        }
        // EditText holds no literals, so their number so far is taken off the picture position. In
        // a picture of one literal, three inputs, one literal and two inputs, position 6 has two
        // literals before it and shows character 4 of the text, or the pad character if the text
        // is shorter.
        std::size_t k = i - literals;
        shown.Append(k <= field.EditText.Length() ? field.EditText.At(k) : Table ? Table->PadChar : 250);
    }
    return shown;
}

void Place_Cursor_At_End(FieldRecord& field) {
    if (field.EditText.Empty()) {
        field.EditPos = 1;
    } else {
        // The cursor goes one past the text but stays within the field: with InputLength 5, two
        // characters give position 3, and five give 5, not 6. An InputLength of 0 would give 0,
        // which the next line raises to 1.
        std::size_t end = std::min<std::size_t>(field.EditText.Length() + 1, field.InputLength);
        field.EditPos = std::uint8_t(end ? end : 1);
    }
    field.CursorColumn = Input_Column(field, field.EditPos);
}

void Place_Cursor_At_End(std::uint8_t id) {
    if (FieldRecord* field = Field_At(id)) Place_Cursor_At_End(*field);
}

void Draw_Field_Active(std::uint8_t id) {
    if (FieldRecord* field = Field_At(id))
        screen::Put_Coloured_Text(field->Column, field->Row, Table->ActiveFg, Table->ActiveBg,
                                  Field_Display_Text(*field));
}

void Draw_Field_Inactive(std::uint8_t id) {
    if (FieldRecord* field = Field_At(id))
        screen::Put_Coloured_Text(field->Column, field->Row, Table->InactiveFg, Table->InactiveBg,
                                  Field_Display_Text(*field));
}

// Refreshes the text only; the cursor stays where it was until Place_Cursor_At_End is called. A
// field without a bound string is left alone.
void Load_Field(std::uint8_t id) {
    FieldRecord* field = Field_At(id);
    if (field && field->Bound) field->EditText = field->Bound->Copy(1, MaxFieldText);
}

void Store_Field(std::uint8_t id) {
    FieldRecord* field = Field_At(id);
    // Pad characters and picture literals never reach the bound string, since they exist only in
    // the result of Field_Display_Text.
    if (field && field->Bound) *field->Bound = field->EditText;
}

bool Validate_Field(std::uint8_t) { return true; }

void Field_Beep() {
    if (!Table || !Table->BeepOn) return;
    // The tone sounds until No_Sound, so the delay between them sets its length, and the caller
    // waits that long.
    platform::Sound(FieldBeepHz);
    platform::Delay(FieldBeepMs);
    platform::No_Sound();
}

// What the value means depends on the code: a count for 1, a size in bytes for 2, a field id for 4
// and 6. Some messages leave it out.
ByteString Field_Error_Message(std::uint8_t code, double value) {
    ByteString n = Number_Text(value);
    switch (code) {
        case 1:
            return ByteString("Error 1: Invalid value of ") + n + " in Create_Fields with a MaxInputFields of " +
                   Number_Text(MaxInputFields);
        case 2:
            // The free memory is read while the message is built, not passed in by the check that
            // failed.
            return ByteString("Error 2 : Insufficient Memory on Heap. Available ") +
                   Number_Text(double(platform::Max_Avail())) + ". Required " + n;
        case 3:
            return "Error 3 : Field operation not allowed before before Create_Fields";
        case 4:
            return ByteString("Error 4 : Field ID: ") + n + " out of range";
        case 5:
            return ByteString("Error 5 : cannot change fields, invalid target field ID: ") + n;
        case 6:
            return ByteString("Error 6 : Invalid X or Y value defined in Add_Field ID: ") + n;
        case 7:
            return "Error 7 : Cannot Add_message before calling Add_Field";
        case 8:
            return ByteString("Error 8 : Cannot Add_Message, invalid Field ID: ") + n;
        case 9:
            return ByteString("Error 9 : Invalid X or Y coordinate defined in Add_Message ID: ") + n;
        case 10:
            return "Error 10 : Cannot Dispose_fields, no fields exist";
        case 11:
            return "Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields";
        case 12:
            return "Error 12 : Use Create_Tables before Activate_Table";
        case 13:
            return "Error 13 : Cannot Activate_Table - Table outside range";
        case 14:
            return "Error 14 : call Create_Tables or Create_Fields first";
        default:
            return "Aborting";
    }
}

// Uses fixed colours and never touches the table, so it also works for errors raised before a
// table exists.
void Field_Fatal_Error(std::uint8_t code, double value) {
    screen::Put_Coloured_Text(1, FieldFatalRow, 0, 7, Field_Error_Message(code, value));
    // The key that ends the wait stays in the keyboard buffer.
    while (!platform::Key_Pressed()) {}
    platform::Halt(FieldFatalExitStatus);
}

}  // namespace fields
