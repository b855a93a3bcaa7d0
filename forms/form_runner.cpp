// The form runner: one form from its empty fields to the saved file.
#include "fields/fields.h"
#include "forms/forms.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"
#include "screen/keyboard.h"
#include "screen/screen_image.h"
#include "screen/video.h"

namespace forms {

const FormDefinition& Form_Definition(FormId id) {
    switch (id) {
        case FormId::Coder: return CoderForm;
        case FormId::Courier: return CourierForm;
        case FormId::Member: return MemberForm;
        case FormId::Distro: return DistroForm;
        case FormId::Hq: break;
    }
    return HqForm;
}

void Null_Key_Hook(KeyCode&) {}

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
    fields::Run_Fields(1);
    // F10 saves; Esc and the right button leave without writing anything.
    if (fields::LastFieldKey == fields::F10Key) Save_Application(form, values);
}

}  // namespace forms
