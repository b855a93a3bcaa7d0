// The application file: the answers of a saved form, one line each, in a
// file named after the applicant's handle.
#include "platform/run_time/text_file.h"
#include "forms/forms.h"
#include "screen/strings.h"

namespace forms {

ByteString Application_File_Name(const FormDefinition& form, const ByteString& handle) {
    ByteString prefix = screen::Remove_Char('A', ' ', handle);
    for (std::uint8_t control = 0; control < 32; ++control) prefix = screen::Remove_Char('A', control, prefix);
    for (char c : NotInFileNames) prefix = screen::Remove_Char('A', std::uint8_t(c), prefix);
    prefix = screen::Leading_Chars(form.PrefixLength, prefix);
    return prefix + ByteString(form.Suffix);
}

void Save_Application(const FormDefinition& form, const FieldValues& values) {
    // Every operation checks its own result and ends the program on a
    // failure; the text file is put in place of an earlier one only once
    // it is complete, so a failed save leaves that one as it was.
    platform::TextFile file;
    platform::Assign(file, Application_File_Name(form, values[1]));
    platform::Rewrite(file);
    for (std::uint8_t id = 1; id <= form.FieldCount; ++id) {
        platform::Write(file, values[id]);
        platform::Write_Line_End(file);
    }
    platform::Close(file);
}

}  // namespace forms
