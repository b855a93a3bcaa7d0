#pragma once
// Text files as the programs write them: create or replace a file by name,
// write text and CR LF line ends through a small buffer, close.  Every
// operation is checked: a failure ends the program with the run time's
// error report and the DOS error number as exit status, unless the file's
// checks are turned off (Set_Io_Checks), when the failure is kept for
// Io_Result and the later operations on the file do nothing.
//
// A failed save never destroys the file that was there before, and the
// file that is replaced keeps what it is:
//   - a file of the user's own with one link, in a folder the user may
//     write in, is written under a temporary name in the same folder and
//     put in its place when close has written everything;
//   - any other existing file (another user's, one with more links, one in
//     a folder the user may not write in) is written in place at close:
//     its old contents are read first, and put back when a write fails or
//     an ending signal comes (Undo_Saves_In_Progress);
//   - a new file is made under a temporary name and put in place likewise.
// A file with no write bit is read-only whoever runs the program, as the
// DOS attribute is.  The name may be a link, which is followed and kept,
// except in a shared folder (sticky and world-writable), where a link is
// followed only when it belongs to the user or to the folder's owner.  A
// name that is not a regular file (a folder, a FIFO, a device) or leads to
// one is refused, without opening it.
#include <cstdint>
#include <string>

#include "platform/run_time/byte_string.h"

namespace platform {

// Why a file could not be written, as a program tells its user.
enum class FileFault : std::uint8_t {
    None,
    FolderReadOnly,  // no new file may be made in the folder
    FileReadOnly,    // no write bit, or the user may not write it
    DiskReadOnly,    // the whole file system is mounted read-only
    DiskFull,        // no space left, a quota or a size limit reached
    IsAFolder,
    NotAFile,     // a FIFO, a device or a socket
    ForeignLink,  // a link of another user in a shared folder
    NoFolder,     // the folder is not there (any more)
    LinkLoop,
    NameTooLong,
    TooManyFiles,
    DiskError,  // anything else
};

// The outcome of a file's operations since Rewrite: the first failure.
struct FileResult {
    int DosError = 0;  // 0: every operation succeeded
    FileFault Fault = FileFault::None;
    bool Ok() const { return DosError == 0; }
};

class TextFile {
public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();  // an unclosed file leaves no trace: the earlier file stays

    bool Is_Open() const { return fd_ >= 0; }
    const std::string& Name() const { return name_; }
    // Drops the file without putting it in place (what a failure does).
    void Abandon();

private:
    friend void Assign(TextFile&, const ByteString&);
    friend void Rewrite(TextFile&);
    friend void Write(TextFile&, std::string_view);
    friend void Write_Line_End(TextFile&);
    friend void Close(TextFile&);
    friend void Set_Io_Checks(TextFile&, bool);
    friend FileResult Io_Result(const TextFile&);
    void Flush(int error_location);
    void Fail(int dos_error, FileFault fault, int error_location);
    bool Write_In_Place(int error_location);
    void Append(std::string_view text, int error_location);

    std::string name_;
    std::string target_;     // where the file ends up
    std::string temporary_;  // empty when writing in place
    int fd_ = -1;
    unsigned mode_ = 0;
    bool in_place_ = false;
    bool checks_ = true;
    FileResult result_;
    std::string buffer_;
    int slot_ = -1;       // its entry among the saves in progress
    std::string backup_;  // in place: the old contents being overwritten
};

// The size of a file's output buffer: text reaches the disk in pieces of
// this size and at close (all of it at close when written in place).
constexpr std::size_t TextFileBufferSize = 128;

void Assign(TextFile& file, const ByteString& name);
void Rewrite(TextFile& file);
void Write(TextFile& file, std::string_view text);
inline void Write(TextFile& file, const ByteString& text) { Write(file, text.View()); }
inline void Write(TextFile& file, const char* text) { Write(file, std::string_view(text)); }
inline void Write(TextFile& file, const std::string& text) { Write(file, std::string_view(text)); }
void Write_Line_End(TextFile& file);
void Close(TextFile& file);

// Checks on (the default): a failure ends the program.  Off: it is kept.
void Set_Io_Checks(TextFile& file, bool on);
FileResult Io_Result(const TextFile& file);

// For an ending signal's handler (async-signal-safe): removes the
// temporary file of every save in progress and puts back the old contents
// of a file being written in place, so that the program can end without
// leaving a trace of a save it did not finish.
void Undo_Saves_In_Progress() noexcept;

// The name the host file system gets for a code-page-437 file name.
std::string Host_File_Name(const ByteString& name);

// Host error number to the DOS error number the run time reports.
int Dos_Error_For(int host_errno, bool writing);
// Host error number to the fault a program names.
FileFault File_Fault_For(int host_errno, bool creating);

}  // namespace platform
