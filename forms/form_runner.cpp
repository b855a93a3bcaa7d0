// The form runner: one form from its empty fields to the saved file.
#include "fields/fields.h"
#include "forms/forms.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"
#include "screen/keyboard.h"
#include "screen/screen_image.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace forms {

const FormDefinition& Form_Definition(FormId id) {
    switch (id) {
        case FormId::Coder:
            return CoderForm;
        case FormId::Courier:
            return CourierForm;
        case FormId::Member:
            return MemberForm;
        case FormId::Distro:
            return DistroForm;
        case FormId::Hq:
            break;
    }
    return HqForm;
}

void Null_Key_Hook(KeyCode&) {}

namespace {
// Why the save failed, on the prompt row in the engine's message colours,
// as the engine asks its own questions; any key takes it away.
void Show_Save_Failure(const ByteString& file_name, platform::FileFault fault) {
    const fields::FieldTable& table = *fields::Table;
    fields::Field_Beep();
    ByteString text = screen::Centre_In_Width(Save_Failure_Message(file_name, fault), 80, ' ');
    KeyCode key = 0;
    screen::Prompt_Line(1, table.MessageRow, table.MessageFg, table.MessageBg, text, key);
}
}  // namespace

void Run_Form(const FormDefinition& form) {
    // The answers live as long as this run: the field engine writes into
    // them while its loop runs.
    FieldValues values;
    platform::Clear_Screen();
    fields::Create_Fields(form.FieldCount);
    const FieldColours& c = FormFieldColours;
    fields::Set_Field_Colours(c.ActiveFg, c.ActiveBg, c.InactiveFg, c.InactiveBg, c.MessageFg, c.MessageBg);
    // The coder form runs with Alt-X doing nothing; the other forms keep the
    // hook the main menu installed.
    if (form.InstallsNullKeyHook) screen::Set_Key_Hook(Null_Key_Hook);
    screen::Show_Screen_Image(*form.Background);
    for (const StatusText& part : FormStatusLine)
        screen::Put_Coloured_Text(part.X, FormStatusRow, part.Fg, part.Bg, ByteString(part.Text));
    for (const FieldDefinition& f : form.Fields) {
        fields::Add_Field(f.Id, f.Up, f.Down, f.Left, f.Right, f.X, f.Y);
        fields::Attach_String(f.Id, values[f.Id], ByteString(f.Picture));
    }
    // Until the form is left its answers are the user's typing: a front end
    // asks before it ends the program over them.
    platform::UnsavedInputProbe unsaved([] { return fields::Any_Field_Holds_Text(); });
    std::uint8_t start = 1;
    for (;;) {
        fields::Run_Fields(start);
        // F10 saves; Esc and the right button leave without writing anything.
        if (fields::LastFieldKey != fields::F10Key) return;
        platform::FileResult saved = Save_Application(form, values);
        if (saved.Ok()) return;
        Show_Save_Failure(Application_File_Name(form, values[1]), saved.Fault);
        // Back where F10 was pressed: the fields keep their texts and
        // cursors, and the loop goes on from the current field.
        start = fields::Table->CurrentField;
    }
}

}  // namespace forms
