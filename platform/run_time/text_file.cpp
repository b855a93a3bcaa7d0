#include "platform/run_time/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/pc/text_codec.h"
#include "platform/run_time/door.h"
#include "platform/run_time/program.h"
#include "platform/run_time/run_time_error.h"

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

// The most links followed from one name, as the kernel allows.
constexpr int MaxLinksFollowed = 40;

// The saves in progress, as plain data an ending signal's handler can
// undo: a temporary file to remove, or a file being written in place with
// the old contents to put back.
enum SaveKind : int { FreeSlot = 0, TemporaryFile = 1, InPlace = 2 };
struct SaveSlot {
    volatile sig_atomic_t kind = FreeSlot;
    char temporary[PATH_MAX] = {};
    int fd = -1;
    const char* backup = nullptr;
    std::size_t backup_size = 0;
    off_t old_size = 0;
};
SaveSlot saves[4];

// Puts the old contents back over what a write in place has changed: the
// bytes it overwrote, and the old length.  Async-signal-safe.
bool Restore_Old_Contents(const SaveSlot& slot) {
    std::size_t done = 0;
    while (done < slot.backup_size) {
        ssize_t n = ::pwrite(slot.fd, slot.backup + done, slot.backup_size - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return ::ftruncate(slot.fd, slot.old_size) == 0;
}

int Take_Slot() {
    for (int i = 0; i < int(std::size(saves)); ++i)
        if (saves[i].kind == FreeSlot) return i;
    return -1;
}

void Publish(SaveSlot& slot, SaveKind kind) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.kind = kind;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void Free_Slot(int& index) {
    if (index < 0) return;
    saves[index].kind = FreeSlot;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    index = -1;
}

// With every signal held back, so that no temporary file is made without
// an entry to remove it by.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Whether a link may be followed: in a sticky, world-writable folder only
// when the link is the user's or the folder owner's (another user may
// plant links there).
bool Link_May_Be_Followed(const std::string& link, const struct stat& link_info) {
    struct stat folder {};
    if (::stat(Folder_Of(link).c_str(), &folder) != 0) return true;
    const mode_t shared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & shared) != shared) return true;
    return link_info.st_uid == ::geteuid() || link_info.st_uid == folder.st_uid;
}
}  // namespace

void Undo_Saves_In_Progress() noexcept {
    int saved_errno = errno;
    for (SaveSlot& slot : saves) {
        if (slot.kind == TemporaryFile) ::unlink(slot.temporary);
        if (slot.kind == InPlace) Restore_Old_Contents(slot);
        slot.kind = FreeSlot;
    }
    errno = saved_errno;
}

int Dos_Error_For(int host_errno, bool writing) {
    switch (host_errno) {
        case ENOENT:
            return writing ? 101 : 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
            return 5;
        case EBADF:
            return 6;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 101;
        default:
            return writing ? 29 : 5;
    }
}

FileFault File_Fault_For(int host_errno, bool creating) {
    switch (host_errno) {
        case EACCES:
        case EPERM:
            return creating ? FileFault::FolderReadOnly : FileFault::FileReadOnly;
        case EROFS:
            return FileFault::DiskReadOnly;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileFault::DiskFull;
        case ENOENT:
        case ENOTDIR:
            return FileFault::NoFolder;
        case ELOOP:
            return FileFault::LinkLoop;
        case ENAMETOOLONG:
            return FileFault::NameTooLong;
        case EMFILE:
        case ENFILE:
            return FileFault::TooManyFiles;
        case EISDIR:
            return FileFault::IsAFolder;
        default:
            return FileFault::DiskError;
    }
}

TextFile::~TextFile() { Abandon(); }

void TextFile::Abandon() {
    // Nothing of a file written in place has reached it before close, and
    // close puts back what it changed before it gives up.
    Free_Slot(slot_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    buffer_.clear();
    backup_.clear();
    in_place_ = false;
}

void TextFile::Fail(int dos_error, FileFault fault, int location) {
    Abandon();
    if (checks_) Run_Time_Error(dos_error, static_cast<CodeLocation>(location));
    if (result_.Ok()) result_ = FileResult{dos_error, fault};
}

std::string Host_File_Name(const ByteString& name) {
    // Names are code page 437, as a PC keeps them; the host sees them in
    // UTF-8, so that a handle with an umlaut gives a file it can show.  The
    // codes below 20h and 7Fh are the PC's pictures (7Fh the house a typed
    // Ctrl-Backspace shows), never control characters in a host name.
    // Where the host's names are in another codeset (a Latin-1 locale, say)
    // the host spells each character in that codeset, and leaves out what
    // it cannot hold.
    const Bus* bus = Machine_Running() ? &The_Bus() : nullptr;
    std::string host;
    for (std::size_t i = 1; i <= name.Length(); ++i) {
        std::uint8_t c = name.At(i);
        if (c >= 0x20 && c < 0x7F) {
            host.push_back(char(c));
            continue;
        }
        if (bus)
            if (auto spelling = bus->File_Name_Spelling(c)) {
                host.append(*spelling);
                continue;
            }
        text::Append_Utf8(host, text::Cp437_To_Unicode(c));
    }
    return host;
}

void Assign(TextFile& file, const ByteString& name) {
    file.Abandon();
    file.name_ = Host_File_Name(name);
}

void Set_Io_Checks(TextFile& file, bool on) { file.checks_ = on; }

FileResult Io_Result(const TextFile& file) { return file.result_; }

namespace {
// A temporary file beside Target, with an entry among the saves in
// progress; given Group, the file gets that group or is not made.  The
// descriptor, or -1 with errno set.
int Make_Temporary(const std::string& target, std::string& temporary, int& slot, gid_t group, bool keep_group) {
    std::string pattern = Folder_Of(target) + "/." + Base_Of(target) + ".XXXXXX";
    SignalsHeld held;
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat made {};
    if (keep_group && (::fstat(fd, &made) != 0 || (made.st_gid != group && ::fchown(fd, uid_t(-1), group) != 0))) {
        int error = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        errno = error;
        return -1;
    }
    slot = pattern.size() < PATH_MAX ? Take_Slot() : -1;
    if (slot >= 0) {
        std::memcpy(saves[slot].temporary, pattern.c_str(), pattern.size() + 1);
        Publish(saves[slot], TemporaryFile);
    }
    temporary = pattern;
    return fd;
}
}  // namespace

void Rewrite(TextFile& file) {
    file.Abandon();
    file.result_ = {};
    // A file that grows past the process's size limit (ulimit -f) must fail
    // its write as a full disk does (error 101, the earlier file kept), not
    // end the program by a signal.
    ::signal(SIGXFSZ, SIG_IGN);
    const int where = int(CodeLocation::FileCreate);
    auto fail_with = [&](int error, bool creating) {
        file.Fail(error == ENOENT && creating ? 3 : Dos_Error_For(error, false), File_Fault_For(error, creating),
                  where);
    };
    if (file.name_.empty()) return file.Fail(2, FileFault::NoFolder, where);

    // Where the name leads, one link at a time.
    std::string path = file.name_;
    struct stat info {};
    bool exists = false;
    for (int links = 0;; ++links) {
        if (::lstat(path.c_str(), &info) != 0) {
            // Not there: a new file, or a folder missing, which creating
            // it tells.
            if (errno == ENOENT) break;
            return fail_with(errno, false);
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            break;
        }
        if (links == MaxLinksFollowed) return fail_with(ELOOP, false);
        if (!Link_May_Be_Followed(path, info)) return file.Fail(5, FileFault::ForeignLink, where);
        char leads_to[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), leads_to, sizeof leads_to);
        if (n < 0) return fail_with(errno, false);
        if (n == 0 || std::size_t(n) == sizeof leads_to) return fail_with(n == 0 ? ENOENT : ENAMETOOLONG, false);
        std::string next(leads_to, std::size_t(n));
        path = next[0] == '/' ? next : Folder_Of(path) + "/" + next;
    }
    file.target_ = path;

    if (!exists) {
        int fd = Make_Temporary(path, file.temporary_, file.slot_, 0, false);
        if (fd < 0) return fail_with(errno, true);
        file.fd_ = fd;
        file.mode_ = Default_File_Mode();
        return;
    }
    // Nothing but a regular file is opened: a FIFO would wait for a reader,
    // a device would be written to.
    if (S_ISDIR(info.st_mode)) return file.Fail(5, FileFault::IsAFolder, where);
    if (!S_ISREG(info.st_mode)) return file.Fail(5, FileFault::NotAFile, where);
    // Read-only is the mode's write bits, for root as for anyone.
    if ((info.st_mode & 0222) == 0) return file.Fail(5, FileFault::FileReadOnly, where);
    file.mode_ = info.st_mode & 07777;

    // Putting a new file in its place keeps the file what it is only when
    // it is the user's own with no other name, in a folder the user may
    // write in; the new file gets its group and mode.
    bool replaceable = info.st_nlink == 1 && info.st_uid == ::geteuid() &&
                       ::faccessat(AT_FDCWD, Folder_Of(path).c_str(), W_OK, AT_EACCESS) == 0;
    if (replaceable) {
        int fd = Make_Temporary(path, file.temporary_, file.slot_, info.st_gid, true);
        if (fd >= 0) {
            file.fd_ = fd;
            return;
        }
    }
    // Otherwise the file itself is written, at close.  O_NOFOLLOW and the
    // identity check: the name must still be the file looked at above.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail_with(errno, false);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != info.st_dev ||
        opened.st_ino != info.st_ino) {
        ::close(fd);
        return file.Fail(5, FileFault::NotAFile, where);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd_ = fd;
    file.in_place_ = true;
}

void TextFile::Flush(int location) {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : ENOSPC;
            return Fail(Dos_Error_For(error, true), File_Fault_For(error, false), location);
        }
        done += std::size_t(n);
    }
    buffer_.clear();
}

void TextFile::Append(std::string_view text, int location) {
    if (!Is_Open()) {
        // After a failure with the checks off, nothing more happens.
        if (result_.Ok()) Fail(105, FileFault::DiskError, location);
        return;
    }
    buffer_.append(text);
    if (!in_place_ && buffer_.size() >= TextFileBufferSize) Flush(location);
}

void Write(TextFile& file, std::string_view text) { file.Append(text, int(CodeLocation::FileWrite)); }

void Write_Line_End(TextFile& file) { file.Append("\r\n", int(CodeLocation::FileLineEnd)); }

bool TextFile::Write_In_Place(int location) {
    auto fail = [&](int error) {
        Fail(Dos_Error_For(error, true), File_Fault_For(error, false), location);
        return false;
    };
    struct stat now {};
    if (::fstat(fd_, &now) != 0) return fail(errno);
    // The part of the old contents the new ones overwrite; what lies past
    // them stays until the end, when the file is cut to the new length.
    std::size_t keep = std::min<std::size_t>(std::size_t(now.st_size), buffer_.size());
    backup_.assign(keep, '\0');
    std::size_t got = 0;
    while (got < keep) {
        ssize_t n = ::pread(fd_, backup_.data() + got, keep - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) break;
        got += std::size_t(n);
    }
    backup_.resize(got);
    SaveSlot undo;
    undo.fd = fd_;
    undo.backup = backup_.data();
    undo.backup_size = backup_.size();
    undo.old_size = now.st_size;
    slot_ = Take_Slot();
    if (slot_ >= 0) {
        saves[slot_].fd = undo.fd;
        saves[slot_].backup = undo.backup;
        saves[slot_].backup_size = undo.backup_size;
        saves[slot_].old_size = undo.old_size;
        Publish(saves[slot_], InPlace);
    }
    auto undo_and_fail = [&](int error) {
        Free_Slot(slot_);
        Restore_Old_Contents(undo);
        return fail(error);
    };
    std::size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return undo_and_fail(n < 0 ? errno : ENOSPC);
        done += std::size_t(n);
    }
    if (::fsync(fd_) != 0) return undo_and_fail(errno);
    if (off_t(buffer_.size()) < now.st_size && ::ftruncate(fd_, off_t(buffer_.size())) != 0)
        return undo_and_fail(errno);
    Free_Slot(slot_);
    int fd = fd_;
    fd_ = -1;
    buffer_.clear();
    backup_.clear();
    in_place_ = false;
    if (::close(fd) != 0) return fail(errno);
    return true;
}

void Close(TextFile& file) {
    const int where = int(CodeLocation::FileClose);
    if (!file.Is_Open()) {
        if (file.result_.Ok()) file.Fail(103, FileFault::DiskError, where);
        return;
    }
    if (file.in_place_) {
        file.Write_In_Place(where);
        return;
    }
    file.Flush(where);
    if (!file.Is_Open()) return;
    auto fail = [&](int error, bool creating) {
        file.Fail(Dos_Error_For(error, !creating), File_Fault_For(error, creating), where);
    };
    if (::fchmod(file.fd_, file.mode_) != 0) return fail(errno, false);
    if (::fsync(file.fd_) != 0) return fail(errno, false);
    int fd = file.fd_;
    file.fd_ = -1;
    if (::close(fd) != 0) return fail(errno, false);
    // In a door the file it replaces is kept under a numbered name.
    if (In_Door()) {
        if (int error = Door_Replace(file.temporary_, file.target_)) return fail(error, true);
    } else if (::rename(file.temporary_.c_str(), file.target_.c_str()) != 0) {
        return fail(errno, true);
    }
    Free_Slot(file.slot_);
    file.temporary_.clear();
}

}  // namespace platform
