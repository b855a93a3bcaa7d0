#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/front_ends/program_entry.h"
#include "platform/front_ends/terminal/terminal_front_end.h"
#include "platform/run_time/door.h"
#include "platform/run_time/program.h"

namespace platform {

namespace {

// The descriptor a drop file names for the telnet connection: a stream
// socket of this process, or nothing.
bool Is_Stream_Socket(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    int type = 0;
    socklen_t size = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

// Started with the path of a DOOR32.SYS drop file: a door on the caller's
// connection, its time limited to the caller's minutes left.
int Door_Entry(const std::string& path, const std::function<void()>& main, const MachineConfig& config) {
    std::string error;
    std::optional<DropFile> drop = Read_Drop_File(path, error);
    if (!drop) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return 1;
    }
    bool telnet = drop->connection == DropFile::Connection::Telnet;
    if (telnet && !Is_Stream_Socket(drop->handle)) {
        std::fprintf(stderr, "%s: the drop file's telnet handle %d is not a connected socket\n",
                     program_invocation_short_name, drop->handle);
        return 1;
    }
    if (telnet) ::fcntl(drop->handle, F_SETFD, FD_CLOEXEC);
    terminal::TerminalFrontEnd front_end;
    int in = telnet ? drop->handle : 0, out = telnet ? drop->handle : 1;
    if (!front_end.Open_Door(in, out, telnet, drop->ansi, error)) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return 1;
    }
    std::uint64_t minutes = std::uint64_t(std::max(drop->minutes_left, 0L));
    Door_Begin(front_end.Now_Us() + minutes * 60'000'000ull);
    ProgramResult result = Run_Program(front_end, config, main);
    front_end.Close();
    Door_End();
    return result.exit_status < 0 ? 1 : result.exit_status;
}

}  // namespace

// A program runs on the user's terminal, or as a door on a caller's
// connection; without a terminal it says so in one line and ends with exit
// status 1, having drawn nothing.
int Program_Entry(const std::function<void()>& main, const MachineConfig& config) {
    const std::vector<std::string>& arguments = Arguments();
    if (arguments.size() == 1) return Door_Entry(arguments[0], main, config);
    if (!arguments.empty()) {
        std::fprintf(stderr, "usage: %s [PATH/DOOR32.SYS]\n", program_invocation_short_name);
        return 1;
    }
    terminal::TerminalFrontEnd front_end;
    std::string error;
    if (!front_end.Open(error)) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return 1;
    }
    ProgramResult result = Run_Program(front_end, config, main);
    front_end.Close();
    return result.exit_status < 0 ? 1 : result.exit_status;
}

}  // namespace platform
