/*
 * Reads a DOOR32.SYS drop file, watches the time limit of a door session and puts finished files
 * in place while keeping older ones under numbered names. Read_Drop_File loads a bounded amount of
 * text and passes it to Parse_Drop_File, which gives a complete DropFile or an error text. The
 * session is one shared record; Door_Begin clears it, so the time-up procedure has to be set
 * afterwards. The limit takes effect only inside Check_Door_Time, which must be called again and
 * again with the clock the deadline was measured on.
 */
#include "platform/run_time/door.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

namespace platform {

namespace {

// The views point into Text, which must outlive them. A final line break adds no empty line, and
// splitting stops at 32 lines.
std::vector<std::string_view> Lines_Of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() < 32) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool Number(std::string_view line, long low, long high, long& value) {
    line = Trimmed(line);
    if (line.empty()) return false;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    // The whole trimmed line must be the number, so "12x" and "+5" both fail. Value may already be
    // overwritten when the range check fails.
    return ec == std::errc() && end == line.data() + line.size() && value >= low && value <= high;
}

std::string Text(std::string_view line) {
    std::string out;
    for (char c : Trimmed(line)) {
        // A control character ends the text. The cast keeps bytes from 80 hex up, which would be
        // negative in a signed char and be taken for controls.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) break;
        if (out.size() >= 80) break;
        out += c;
    }
    // What was cut short ends in no blank either.
    return std::string(Trimmed(out));
}

struct Session {
    bool active = false;
    std::optional<std::uint64_t> time_up_at_us;
    // Stays set until the next Door_Begin or Door_End, so the procedure runs at most once a
    // session.
    bool time_up = false;
    TimeUpProcedure procedure = nullptr;
};
Session session;
std::vector<std::string> arguments;

}  // namespace

void Set_Arguments(int argc, char** argv) { arguments.assign(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 1)); }

const std::vector<std::string>& Arguments() { return arguments; }

std::optional<DropFile> Parse_Drop_File(std::string_view text, std::string& error) {
    std::vector<std::string_view> lines = Lines_Of(text);
    // Lines after the eleventh are ignored.
    if (lines.size() < 11) {
        error = "the drop file has " + std::to_string(lines.size()) + " lines, not the 11 of DOOR32.SYS";
        return std::nullopt;
    }
    DropFile d;
    long n = 0;
    auto number = [&](int line, long low, long high, long& value) {
        if (Number(lines[std::size_t(line - 1)], low, high, value)) return true;
        error = "line " + std::to_string(line) + " of the drop file is not a number from " + std::to_string(low) +
                " to " + std::to_string(high);
        return false;
    };
    if (!number(1, 0, 2, n)) return std::nullopt;
    d.connection = DropFile::Connection(n);
    // A handle of -1 passes here because only a telnet connection needs one; that is checked once
    // all fields are read.
    if (!number(2, -1, 65535, n)) return std::nullopt;
    d.handle = int(n);
    if (!number(3, 0, 1000000000, d.speed)) return std::nullopt;
    d.board = Text(lines[3]);
    if (!number(5, 0, 1000000000, d.user_number)) return std::nullopt;
    d.real_name = Text(lines[5]);
    d.alias = Text(lines[6]);
    if (!number(8, 0, 1000000000, d.security_level)) return std::nullopt;
    if (!number(9, -1000000, 1000000, d.minutes_left)) return std::nullopt;
    if (!number(10, 0, 99, n)) return std::nullopt;
    d.ansi = n >= 1;
    if (!number(11, 0, 1000000, d.node)) return std::nullopt;
    if (d.connection == DropFile::Connection::Telnet && d.handle < 0) {
        error = "the drop file names a telnet connection without its socket";
        return std::nullopt;
    }
    return d;
}

std::optional<DropFile> Read_Drop_File(const std::string& path, std::string& error) {
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer, and O_NOCTTY keeps
    // a terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot read the drop file " + path;
        return std::nullopt;
    }
    struct stat info {};
    // Asked of the open descriptor rather than the path, so the file checked is the file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + " is not a drop file";
        return std::nullopt;
    }
    // At most 4096 bytes are read; the rest of a longer file is left out.
    std::string text(4096, '\0');
    std::size_t size = 0;
    for (;;) {
        ssize_t n = ::read(fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += std::size_t(n);
        if (size == text.size()) break;
    }
    ::close(fd);
    text.resize(size);
    return Parse_Drop_File(text, error);
}

void Door_Begin(std::optional<std::uint64_t> time_up_at_us) {
    session = Session{};
    session.active = true;
    session.time_up_at_us = time_up_at_us;
}

void Door_End() { session = Session{}; }

bool In_Door() { return session.active; }

void Set_Time_Up_Procedure(TimeUpProcedure procedure) { session.procedure = procedure; }

bool Door_Time_Is_Up() { return session.time_up; }

void Check_Door_Time(std::uint64_t now_us) {
    // The deadline itself already counts as up; without a deadline nothing ever happens here.
    if (!session.active || session.time_up || !session.time_up_at_us || now_us < *session.time_up_at_us) return;
    // Set before the call, because a procedure that reads a key comes back here and would
    // otherwise start itself again.
    session.time_up = true;
    if (session.procedure) session.procedure();
}

std::string Numbered_Name(const std::string& target, int n) {
    std::size_t slash = target.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = target.rfind('.');
    std::string number = "." + std::to_string(n);
    // "a/save.dat" with 2 becomes "a/save.2.dat". A dot in the folder part or at the start of the
    // name begins no extension, so "x.d/.rc" becomes "x.d/.rc.2".
    if (dot == std::string::npos || dot <= base) return target + number;
    return target.substr(0, dot) + number + target.substr(dot);
}

// Gives 0 on success and otherwise an errno value, in which case the temporary file is not moved.
int Door_Replace(const std::string& temporary, const std::string& target) {
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    // Locking the folder makes processes that use this function take turns, so none replaces the
    // target between another's link and rename.
    while (::flock(dir, LOCK_EX) != 0 && errno == EINTR) {}
    int result = 0;
    struct stat info {};
    // Looks at the name itself without following it, so a symbolic link is replaced without a
    // numbered copy.
    if (::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        result = EEXIST;
        // A hard link fails with EEXIST on a taken name, so no older copy is overwritten: with .1
        // and .2 present the third try succeeds. Other errors end the search, and so does running
        // out of numbers after 9999.
        for (int n = 1; n < 10000 && result == EEXIST; ++n)
            result = ::link(target.c_str(), Numbered_Name(target, n).c_str()) == 0 ? 0 : errno;
    }
    // Rename swaps the new file in as one step, so the target name is never missing. Both paths
    // must be on the same file system.
    if (result == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) result = errno;
    ::flock(dir, LOCK_UN);
    ::close(dir);
    return result;
}

}  // namespace platform
