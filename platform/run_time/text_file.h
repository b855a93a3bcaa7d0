#pragma once
// Text files as the programs write them: create or replace a file by name,
// write text and CR LF line ends through a small buffer, close.  Every
// operation is checked: a failure ends the program with the run time's
// error report and the DOS error number as exit status.
//
// A file is written under a temporary name in the same folder and put in
// place of the target only when close has written everything, so that a
// failed save never destroys a file that was there before.  A name that
// leads to a device (a link to /dev/full, say) is written directly.
#include <string>

#include "platform/run_time/byte_string.h"

namespace platform {

class TextFile {
public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();  // an unclosed file leaves no trace: its temporary is removed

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
    void Flush(int error_location);

    std::string name_;
    std::string target_;     // where the file ends up
    std::string temporary_;  // empty when writing directly
    int fd_ = -1;
    unsigned mode_ = 0;
    std::string buffer_;
};

// The size of a file's output buffer: text reaches the disk in pieces of
// this size and at close.
constexpr std::size_t TextFileBufferSize = 128;

void Assign(TextFile& file, const ByteString& name);
void Rewrite(TextFile& file);
void Write(TextFile& file, std::string_view text);
inline void Write(TextFile& file, const ByteString& text) { Write(file, text.View()); }
inline void Write(TextFile& file, const char* text) { Write(file, std::string_view(text)); }
inline void Write(TextFile& file, const std::string& text) { Write(file, std::string_view(text)); }
void Write_Line_End(TextFile& file);
void Close(TextFile& file);

// The name the host file system gets for a code-page-437 file name.
std::string Host_File_Name(const ByteString& name);

// Host error number to the DOS error number the run time reports.
int Dos_Error_For(int host_errno, bool writing);

}  // namespace platform
