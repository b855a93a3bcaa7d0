// The application file: the answers of a saved form, one line each, in a
// file named after the applicant's handle.
#include "forms/forms.h"
#include "platform/run_time/text_file.h"
#include "screen/strings.h"

namespace forms {

ByteString Application_File_Name(const FormDefinition& form, const ByteString& handle) {
    ByteString prefix = screen::Remove_Char('A', ' ', handle);
    for (std::uint8_t control = 0; control < 32; ++control) prefix = screen::Remove_Char('A', control, prefix);
    for (char c : NotInFileNames) prefix = screen::Remove_Char('A', std::uint8_t(c), prefix);
    prefix = screen::Leading_Chars(form.PrefixLength, prefix);
    return prefix + ByteString(form.Suffix);
}

platform::FileResult Save_Application(const FormDefinition& form, const FieldValues& values) {
    // The file's checks are off: a failure ends no operation's caller but
    // is kept, the later operations do nothing, and the text file is put in
    // place of an earlier one only once it is complete, so a failed save
    // leaves that one as it was.
    platform::TextFile file;
    platform::Set_Io_Checks(file, false);
    platform::Assign(file, Application_File_Name(form, values[1]));
    platform::Rewrite(file);
    for (std::uint8_t id = 1; id <= form.FieldCount; ++id) {
        platform::Write(file, values[id]);
        platform::Write_Line_End(file);
    }
    platform::Close(file);
    return platform::Io_Result(file);
}

namespace {
// The causes as the prompt row names them.
std::string_view Fault_Text(platform::FileFault fault) {
    using platform::FileFault;
    switch (fault) {
        case FileFault::FolderReadOnly:
            return "the folder is read-only";
        case FileFault::FileReadOnly:
            return "the file is read-only";
        case FileFault::DiskReadOnly:
            return "the disk is read-only";
        case FileFault::DiskFull:
            return "the disk is full";
        case FileFault::IsAFolder:
            return "it is a folder";
        case FileFault::NotAFile:
            return "it is not a file";
        case FileFault::ForeignLink:
            return "it is another user's link";
        case FileFault::NoFolder:
            return "the folder is not there";
        case FileFault::LinkLoop:
            return "its links go round in a circle";
        case FileFault::NameTooLong:
            return "the name is too long";
        case FileFault::TooManyFiles:
            return "too many files are open";
        case FileFault::None:
        case FileFault::DiskError:
            break;
    }
    return "the disk cannot be written";
}
}  // namespace

ByteString Save_Failure_Message(const ByteString& file_name, platform::FileFault fault) {
    return ByteString("Can't save ") + file_name + ByteString(": ") + ByteString(Fault_Text(fault)) +
           ByteString(". Any key");
}

}  // namespace forms
