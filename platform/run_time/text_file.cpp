#include "platform/run_time/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>

#include "platform/run_time/door.h"
#include "platform/run_time/program.h"
#include "platform/run_time/run_time_error.h"
#include "platform/pc/cp437.h"

namespace platform {

namespace {
std::string Folder_Of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Base_Of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned Default_File_Mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
}  // namespace

int Dos_Error_For(int host_errno, bool writing) {
    switch (host_errno) {
        case ENOENT: return writing ? 101 : 2;
        case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
        case EMFILE: case ENFILE: return 4;
        case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: case EEXIST: return 5;
        case EBADF: return 6;
        case ENOSPC: case EDQUOT: case EFBIG: return 101;
        default: return writing ? 29 : 5;
    }
}

TextFile::~TextFile() { Abandon(); }

void TextFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    buffer_.clear();
}

namespace {
[[noreturn]] void Fail_With(TextFile& file, int dos_error, CodeLocation where) {
    file.Abandon();
    Run_Time_Error(dos_error, where);
}
}  // namespace

std::string Host_File_Name(const ByteString& name) {
    // Names are code page 437, as a PC keeps them; the host sees them in
    // UTF-8, so that a handle with an umlaut gives a file it can show.  The
    // codes below 20h and 7Fh are the PC's pictures (7Fh the house a typed
    // Ctrl-Backspace shows), never control characters in a host name.
    // Where the host's names are in another codeset (a Latin-1 locale, say)
    // the host spells each character in that codeset, and leaves out what
    // it cannot hold.
    const Host* front_end = Machine_Running() ? &The_Machine().Front_End() : nullptr;
    std::string host;
    for (std::size_t i = 1; i <= name.Length(); ++i) {
        std::uint8_t c = name.At(i);
        if (c >= 0x20 && c < 0x7F) {
            host.push_back(char(c));
            continue;
        }
        if (front_end)
            if (auto spelling = front_end->File_Name_Spelling(c)) {
                host.append(*spelling);
                continue;
            }
        char32_t u = terminal::Cp437_To_Unicode(c);
        if (u < 0x800) {
            host.push_back(char(0xC0 | (u >> 6)));
        } else {
            host.push_back(char(0xE0 | (u >> 12)));
            host.push_back(char(0x80 | ((u >> 6) & 0x3F)));
        }
        host.push_back(char(0x80 | (u & 0x3F)));
    }
    return host;
}

void Assign(TextFile& file, const ByteString& name) {
    file.Abandon();
    file.name_ = Host_File_Name(name);
}

void Rewrite(TextFile& file) {
    file.Abandon();
    // A file that grows past the process's size limit (ulimit -f) must fail
    // its write as a full disk does (error 101, the temporary file removed),
    // not end the program by a signal with the temporary file left behind.
    ::signal(SIGXFSZ, SIG_IGN);
    const std::string& name = file.name_;
    if (name.empty()) Run_Time_Error(2, CodeLocation::FileCreate);
    std::string target = name;
    struct stat link_info {};
    bool exists = ::lstat(name.c_str(), &link_info) == 0;
    if (exists && S_ISLNK(link_info.st_mode)) {
        // Keep the link: write where it leads, also when that file does not
        // exist yet.
        char resolved[PATH_MAX];
        if (::realpath(name.c_str(), resolved)) {
            target = resolved;
        } else {
            ssize_t n = ::readlink(name.c_str(), resolved, sizeof resolved - 1);
            if (n > 0) {
                std::string leads_to(resolved, std::size_t(n));
                target = leads_to[0] == '/' ? leads_to : Folder_Of(name) + "/" + leads_to;
            }
        }
    }
    struct stat info {};
    exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) Run_Time_Error(5, CodeLocation::FileCreate);
    // A read-only file is not replaced, as DOS refuses to create over one.
    if (exists && S_ISREG(info.st_mode) && ::access(target.c_str(), W_OK) != 0)
        Run_Time_Error(Dos_Error_For(errno, false), CodeLocation::FileCreate);
    if (exists && !S_ISREG(info.st_mode)) {
        int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) Run_Time_Error(Dos_Error_For(errno, false), CodeLocation::FileCreate);
        file.fd_ = fd;
        file.target_ = target;
        return;
    }
    std::string pattern = Folder_Of(target) + "/." + Base_Of(target) + ".XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // Creating in a folder that does not exist: path not found.
    if (fd < 0) Run_Time_Error(errno == ENOENT ? 3 : Dos_Error_For(errno, false), CodeLocation::FileCreate);
    file.fd_ = fd;
    file.temporary_ = pattern;
    file.target_ = target;
    file.mode_ = exists ? (info.st_mode & 07777) : Default_File_Mode();
}

void TextFile::Flush(int location) {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? Dos_Error_For(errno, true) : 101;
            Fail_With(*this, error, static_cast<CodeLocation>(location));
        }
        done += std::size_t(n);
    }
    buffer_.clear();
}

void Write(TextFile& file, std::string_view text) {
    if (!file.Is_Open()) Run_Time_Error(105, CodeLocation::FileWrite);
    for (char c : text) {
        file.buffer_.push_back(c);
        if (file.buffer_.size() >= TextFileBufferSize) file.Flush(int(CodeLocation::FileWrite));
    }
}

void Write_Line_End(TextFile& file) {
    if (!file.Is_Open()) Run_Time_Error(105, CodeLocation::FileLineEnd);
    for (char c : std::string_view("\r\n")) {
        file.buffer_.push_back(c);
        if (file.buffer_.size() >= TextFileBufferSize) file.Flush(int(CodeLocation::FileLineEnd));
    }
}

void Close(TextFile& file) {
    if (!file.Is_Open()) Run_Time_Error(103, CodeLocation::FileClose);
    file.Flush(int(CodeLocation::FileClose));
    auto fail = [&](int error) { Fail_With(file, error, CodeLocation::FileClose); };
    if (!file.temporary_.empty()) {
        if (::fchmod(file.fd_, file.mode_) != 0) fail(Dos_Error_For(errno, true));
        if (::fsync(file.fd_) != 0) fail(Dos_Error_For(errno, true));
    }
    int fd = file.fd_;
    file.fd_ = -1;
    if (::close(fd) != 0) fail(Dos_Error_For(errno, true));
    if (!file.temporary_.empty()) {
        // In a door the file it replaces is kept under a numbered name.
        if (In_Door()) {
            if (int error = Door_Replace(file.temporary_, file.target_)) fail(Dos_Error_For(error, false));
        } else if (::rename(file.temporary_.c_str(), file.target_.c_str()) != 0) {
            fail(Dos_Error_For(errno, false));
        }
        file.temporary_.clear();
    }
}

}  // namespace platform
