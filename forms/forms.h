#pragma once
// The application forms: five full-screen forms of input fields, each a
// background screen with the title art, the labels and empty field boxes,
// the field engine's fields over the boxes and a status line on row 25.
// Run_Form lets the applicant fill one in; F10 saves the answers as an
// application file in the current directory, one answer per line.
//
// The forms themselves (their fields, file names and backgrounds) are data:
// form_catalogue.forms and the *_screen.screen files, turned into the
// tables below by the build.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/run_time/byte_string.h"
#include "platform/run_time/text_file.h"
#include "screen/keyboard.h"
#include "screen/screen_image.h"

namespace forms {

using platform::ByteString;
using screen::KeyCode;
using screen::ScreenImage;

enum class FormId : std::uint8_t { Coder, Courier, Member, Distro, Hq };

struct FieldDefinition {
    std::uint8_t Id;  // 1..N, its place in the form's list
    std::uint8_t Up;  // the neighbour IDs Add_Field takes
    std::uint8_t Down;
    std::uint8_t Left;
    std::uint8_t Right;
    std::uint8_t X;            // screen column of the field's first character
    std::uint8_t Y;            // screen row
    std::string_view Picture;  // '*' only, as long as the field is wide
};

// A label of the background: its first character at (X, Y); the text in
// code page 437.  Field is the ID of the field the label asks for (the
// first of them where several answers share one label).
struct FormLabel {
    std::uint8_t Field;
    std::uint8_t X;
    std::uint8_t Y;
    std::string_view Text;
};

struct FormDefinition {
    FormId Id;
    std::uint8_t FieldCount;  // N
    const ScreenImage* Background;
    std::uint8_t PrefixLength;                // handle characters at the start of the file name
    std::string_view Suffix;                  // the rest of the file name, e.g. "-cod.zor"
    bool InstallsNullKeyHook;                 // Alt-X does nothing while the form runs
    std::span<const FieldDefinition> Fields;  // N of them, in ID order
    std::span<const FormLabel> Labels;        // in field order
};

// The five forms.
extern const FormDefinition CoderForm;
extern const FormDefinition CourierForm;
extern const FormDefinition MemberForm;
extern const FormDefinition DistroForm;
extern const FormDefinition HqForm;
const FormDefinition& Form_Definition(FormId id);

// Their backgrounds; the hq form shows the distro form's.
extern const ScreenImage CoderScreen;
extern const ScreenImage CourierScreen;
extern const ScreenImage MemberScreen;
extern const ScreenImage DistroScreen;
inline const ScreenImage& HqScreen = DistroScreen;

// The most fields a form has; its answers are kept in this many texts.
constexpr std::uint8_t MaxFormFields = 40;

// The answers of one form run: value I is bound to field I (index I - 1).
struct FieldValues {
    ByteString Values[MaxFormFields];
    ByteString& operator[](std::uint8_t id) { return Values[id - 1]; }
    const ByteString& operator[](std::uint8_t id) const { return Values[id - 1]; }
};

// The status line every form writes on row 25, left to right.
struct StatusText {
    std::uint8_t X;
    std::uint8_t Fg;
    std::uint8_t Bg;
    std::string_view Text;  // code page 437
};
constexpr std::uint8_t FormStatusRow = 25;
constexpr StatusText FormStatusLine[] = {
    {1, 11, 3, "[ESC] QUiT TO MAiN  [F1] HELP  [F10] SAVE "},
    {43, 0, 3, "\263"},  // the vertical line
    {44, 11, 3, "    Press F1 to see Editing Keys     "},
};

// The field colours of every form: the field being edited white on blue,
// the others light cyan on black, the engine's messages cyan on black.
struct FieldColours {
    std::uint8_t ActiveFg, ActiveBg, InactiveFg, InactiveBg, MessageFg, MessageBg;
};
constexpr FieldColours FormFieldColours{15, 1, 11, 0, 3, 0};

// The characters a DOS file name cannot hold, besides the space and the
// control characters 0..31; they are left out of the handle's prefix.
constexpr std::string_view NotInFileNames = "\"*+,./:;<=>?[\\]|";

// The name of the application file for the handle Handle: the handle
// without its spaces, control characters and the characters above, cut to
// the form's prefix length, then the form's suffix.
ByteString Application_File_Name(const FormDefinition& form, const ByteString& handle);

// Writes the N answers to the application file, each followed by CR LF;
// an earlier file of that name is replaced.  A failure ends nothing: it is
// handed back, and the earlier file stays as it was.
platform::FileResult Save_Application(const FormDefinition& form, const FieldValues& values);

// What the prompt row shows when the file File_Name could not be saved for
// Fault, e.g. "Can't save TheD-cod.zor: the folder is read-only. Any key".
ByteString Save_Failure_Message(const ByteString& file_name, platform::FileFault fault);

// The key hook of the coder form: every code passes unchanged.
void Null_Key_Hook(KeyCode& code);

// Runs one form from start to end: empty answers, the background and the
// status line, the fields, the input loop from field 1; F10 saves, Esc and
// the right button leave without saving.  A save that fails says why on
// the prompt row and, after a key, goes back to the form with every answer
// and the cursor as they were.  The form stays on the screen.
void Run_Form(const FormDefinition& form);

}  // namespace forms
