#pragma once
// The field input engine: a table of one-line text input fields, each at a
// fixed screen position with a picture that says which of its columns take
// input, linked to up to four neighbour fields and bound to a text variable
// of the caller; and the input loop in which the user fills them in.
//
// A caller (a form) runs, in this order: Create_Fields with its number of
// fields, Set_Field_Colours, Add_Field and Attach_String for every field,
// then Run_Fields; afterwards LastFieldKey tells how the loop ended (196,
// F10: every field stored; 27 Esc or 132 the right button: the current
// field's new text left out of its variable).
//
// Every error of the engine is fatal: its message on row 12, a wait for a
// key (not read), exit status 10.
#include <cstddef>
#include <cstdint>

#include "platform/run_time/byte_string.h"
#include "screen/keyboard.h"

namespace fields {

using platform::ByteString;
using screen::KeyCode;

constexpr std::uint8_t MaxInputFields = 40;
// A field's text and picture are kept to this many characters.
constexpr std::size_t MaxFieldText = 80;

// The four picture characters that are input positions; every other
// character of a picture is a literal, shown as it is and skipped by the
// cursor.
namespace PictureChar {
constexpr std::uint8_t Any = '*';     // any character 32..255
constexpr std::uint8_t Upper = '!';   // any character, a..z turned into A..Z
constexpr std::uint8_t Number = '#';  // 0..9 - . E e
constexpr std::uint8_t Letter = '@';  // letters, space , . : ; and the umlauts and sharp s
}  // namespace PictureChar

// The key that ends the loop with the current field stored (F10), and the
// codes callers compare LastFieldKey with.
constexpr KeyCode F10Key = 196;
constexpr KeyCode EscKey = 27;
constexpr KeyCode RightButtonKey = 132;

// The values a hook may hand back in Refresh.
namespace RefreshKind {
constexpr std::uint8_t Nothing = 0;
constexpr std::uint8_t CurrentField = 1;  // reload and redraw the current field
constexpr std::uint8_t AllFields = 2;     // Show_All_Fields
constexpr std::uint8_t AllFieldsAndEnd = 99;
}  // namespace RefreshKind

// Hooks, plain procedures as the key hook is.
// Called when a field is left / entered; NextId comes in as the current
// field.
using FieldMoveHook = void (*)(std::uint8_t& next_id, std::uint8_t& refresh);
// Called after every key read; FieldId comes in as the current field.
using FieldKeyHook = void (*)(KeyCode& key, std::uint8_t& field_id, std::uint8_t& refresh);
// Called when the loop starts and whenever Ins toggles the editing mode.
using InsertToggleHook = void (*)(std::uint8_t insert_on);

// The defaults: the first two do nothing; the last shows the line cursor in
// insert mode (1) and the block cursor in overwrite mode (0).
void No_Field_Move(std::uint8_t& next_id, std::uint8_t& refresh);
void No_Field_Key(KeyCode& key, std::uint8_t& field_id, std::uint8_t& refresh);
void Show_Insert_Mode(std::uint8_t insert_on);

// One field, on the program's heap.
struct FieldRecord {
    std::uint8_t UpId = 0;     // Up arrow, mouse up
    std::uint8_t DownId = 0;   // Down arrow, mouse down
    std::uint8_t LeftId = 0;   // Shift-Tab, Ctrl-Left, mouse left
    std::uint8_t RightId = 0;  // Tab, Enter, Ctrl-Right, mouse right, left button
    std::uint8_t Column = 1;   // screen column of the first character
    std::uint8_t Row = 1;
    std::uint8_t CursorColumn = 1;  // screen column of the cursor while current
    std::uint8_t EditPos = 1;       // 1-based index into EditText of the next character
    std::uint8_t InputLength = 0;   // input positions in Picture
    ByteString EditText;            // at most 80 characters
    ByteString Picture;             // at most 80 characters
    std::uint8_t Kind = 0;          // 0 not yet bound, 1 text field
    ByteString* Bound = nullptr;    // the caller's variable
};

// The one field table, on the program's heap, made by the first
// Create_Fields and kept until the program ends.
struct FieldTable {
    FieldRecord* Fields[MaxInputFields] = {};  // field ID N at [N - 1]
    std::uint8_t ActiveFg = 15;
    std::uint8_t ActiveBg = 1;
    std::uint8_t InactiveFg = 1;
    std::uint8_t InactiveBg = 7;
    std::uint8_t MessageFg = 14;
    std::uint8_t MessageBg = 4;
    std::uint8_t Count = 0;
    std::uint8_t CurrentField = 1;
    std::uint8_t EscAllowed = 1;
    std::uint8_t FieldsCreated = 0;
    std::uint8_t Displayed = 0;
    std::uint8_t BeepOn = 1;
    std::uint8_t PadChar = 250;  // the middle dot
    std::uint8_t MessageRow = 24;
    std::uint8_t InsertMode = 1;
    FieldMoveHook OnFieldLeave = No_Field_Move;
    FieldMoveHook OnFieldEnter = No_Field_Move;
    FieldKeyHook OnFieldKey = No_Field_Key;
    InsertToggleHook OnInsertToggle = Show_Insert_Mode;
    KeyCode EndKey = F10Key;
};

// Module state, reset by Fields_Start_Up.
extern bool EngineReady;      // the table exists
extern FieldTable* Table;     // nullptr until the first Create_Fields
extern KeyCode LastFieldKey;  // the last key the loop processed
extern bool LoopDone;         // set by whatever ends the current loop

// The record of field ID on the table, nullptr for IDs outside 1..Count or
// when there is no table.
FieldRecord* Field_At(std::uint8_t id);

// ----- defining fields -----
// No table yet.  Runs after the window service's start-up.
void Fields_Start_Up();
// Makes the table on the first call; every call puts Count fresh records
// into it (1..40) and releases the previous call's records.
void Create_Fields(std::uint8_t count);
void Set_Field_Colours(std::uint8_t active_fg, std::uint8_t active_bg, std::uint8_t inactive_fg,
                       std::uint8_t inactive_bg, std::uint8_t message_fg, std::uint8_t message_bg);
// Neighbour IDs above Count are ignored (the member keeps its value); 0
// ends the loop when the field is left towards it.
void Add_Field(std::uint8_t id, std::uint8_t up_id, std::uint8_t down_id, std::uint8_t left_id, std::uint8_t right_id,
               std::uint8_t column, std::uint8_t row);
// Binds field ID to Value (which must outlive the loop) and takes its first
// 80 characters as the field's text; nothing is drawn.
void Attach_String(std::uint8_t id, ByteString& value, const ByteString& picture);

// ----- the pieces the loop is made of -----
void Check_Field_Id(std::uint8_t id);
bool Is_Input_Position(std::uint8_t picture_char);
std::uint8_t Count_Input_Positions(const ByteString& picture);
// Whether picture position P takes character C (C already upper-cased for
// '!').
bool Picture_Admits(std::uint8_t p, std::uint8_t c);
// Screen column of the N-th input position of the field (1-based).
std::uint8_t Input_Column(const FieldRecord& field, std::uint8_t n);
ByteString Field_Display_Text(const FieldRecord& field);
void Place_Cursor_At_End(FieldRecord& field);
void Place_Cursor_At_End(std::uint8_t id);
void Draw_Field_Active(std::uint8_t id);
void Draw_Field_Inactive(std::uint8_t id);
void Load_Field(std::uint8_t id);
void Store_Field(std::uint8_t id);
// A text field always passes.
bool Validate_Field(std::uint8_t id);
void Field_Beep();
// The message of error Code with Value ("Aborting" for unknown codes); for
// error 2 Value is the size required and the size available is the heap's
// largest free block at the time of the message.
ByteString Field_Error_Message(std::uint8_t code, double value);
[[noreturn]] void Field_Fatal_Error(std::uint8_t code, double value);

// ----- the input loop -----
// True while a field of the table holds text (typed, or bound and not
// yet emptied); false without a table.
bool Any_Field_Holds_Text();

// Runs the loop from field StartId (1 when outside 1..Count) until Esc or
// the right button, the end key, a move to neighbour 0 or a Refresh of 99.
void Run_Fields(std::uint8_t start_id);
void Show_All_Fields();
// One key: read, hook, dispatch, the current field drawn, LastFieldKey set.
void Process_Field_Key();
// Typing character C at the cursor through the picture filter.
void Type_Char(std::uint8_t c);
void Insert_Char(std::uint8_t c);
void Overwrite_Char(std::uint8_t c);
void Cursor_Right();
void Cursor_Left();
void Cursor_Home();
void Delete_At_Cursor();
void Delete_Before_Cursor();
void Clear_Field(std::uint8_t id);
void Erase_All_Fields();
void Move_To_Field(std::uint8_t target);
void Finish_Fields();
void Apply_Refresh(std::uint8_t refresh);

// The figures of the engine's sounds and its fatal path.
constexpr unsigned FieldBeepHz = 750;
constexpr unsigned FieldBeepMs = 150;
constexpr int FieldFatalExitStatus = 10;
constexpr std::uint8_t FieldFatalRow = 12;

}  // namespace fields
