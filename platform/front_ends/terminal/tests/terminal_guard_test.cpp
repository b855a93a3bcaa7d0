// The terminal guard on a pseudo-terminal: what it gives back when the
// program ends.
#include "platform/front_ends/terminal/terminal_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace platform::terminal {
namespace {

// A pseudo-terminal pair, its program's side put in raw mode: the
// settings it had (saved) and has (raw).
struct RawPty {
    int master = -1, slave = -1;
    termios saved{}, raw{};
    void Open() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        ASSERT_EQ(::tcgetattr(slave, &saved), 0);
        raw = saved;
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    }
};

bool Input_Waiting(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
}

// Keys typed while the program runs belong to it: whatever it has not read
// when it ends is dropped with the mode change, never left in the queue for
// the shell to read as a half-typed command line.
TEST(TerminalGuard, TheEndDropsInputTheProgramDidNotRead) {
    RawPty pty;
    ASSERT_NO_FATAL_FAILURE(pty.Open());
    const int master = pty.master, slave = pty.slave;
    const termios saved = pty.saved, raw = pty.raw;

    ASSERT_TRUE(Guard_Start_Up(slave, saved, raw, "", ""));
    ASSERT_EQ(::write(master, "z", 1), 1);
    ASSERT_TRUE(Input_Waiting(slave, 2000)) << "the key reached the terminal";
    Guard_Release();

    EXPECT_FALSE(Input_Waiting(slave, 0)) << "the key was left for the shell";
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), saved.c_lflag & (ICANON | ECHO | ISIG)) << "settings given back";
    // Nothing was echoed to the screen side either.
    EXPECT_FALSE(Input_Waiting(master, 0));
    ::close(slave);
    ::close(master);
}

// A terminal that does not read what it is sent (a frozen link, a paused
// window), its buffer full: giving the terminal back still returns at
// once, the restore bytes it does not take given up on.  Run in a child
// process, so that a restore that waits for ever fails the test instead
// of hanging it.
TEST(TerminalGuard, GivingBackATerminalThatDoesNotReadReturns) {
    RawPty pty;
    ASSERT_NO_FATAL_FAILURE(pty.Open());
    const int master = pty.master, slave = pty.slave;
    const termios saved = pty.saved, raw = pty.raw;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!Guard_Start_Up(slave, saved, raw, "\x1b[?1049h", std::string(200, 'r'))) ::_exit(2);
        Guard_Enter();
        // Then the terminal stops reading: its buffer fills until a write
        // waits (cut short by a timer).
        struct sigaction wake {};
        wake.sa_handler = [](int) {};
        ::sigaction(SIGALRM, &wake, nullptr);
        const std::string block(256, 'x');
        for (;;) {
            itimerval soon{{0, 0}, {0, 200000}};
            ::setitimer(ITIMER_REAL, &soon, nullptr);
            if (::write(slave, block.data(), block.size()) < ssize_t(block.size())) break;
        }
        itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        Guard_Release();
        ::_exit(0);
    }
    int status = 0;
    pid_t ended = 0;
    const auto start = std::chrono::steady_clock::now();
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_EQ(ended, child) << "the restore waited for a terminal that does not read";
    EXPECT_LT(ms.count(), 2000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), saved.c_lflag & (ICANON | ECHO | ISIG)) << "settings given back";
    ::close(slave);
    ::close(master);
}

std::string Read_All(int fd) {
    std::string out;
    char buffer[256];
    while (Input_Waiting(fd, 100)) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, std::size_t(n));
    }
    return out;
}

// A program ended in the middle of a synchronized frame closes it before
// the modes go back; one ended between frames sends no close, which a
// terminal might report as a close without an open.
TEST(TerminalGuard, SynchronizedOutputIsClosedOnlyWhileAFrameIsOpen) {
    for (bool mid_frame : {true, false}) {
        SCOPED_TRACE(mid_frame ? "mid-frame" : "between frames");
        RawPty pty;
        ASSERT_NO_FATAL_FAILURE(pty.Open());
        const int master = pty.master, slave = pty.slave;
        const termios saved = pty.saved, raw = pty.raw;
        ASSERT_TRUE(Guard_Start_Up(slave, saved, raw, "<enter>", "<restore>"));
        Guard_Enter();
        EXPECT_EQ(Read_All(master), "<enter>");
        if (mid_frame) Guard_Synchronized(true);
        Guard_Release();
        EXPECT_EQ(Read_All(master), mid_frame ? "\x18\x1b[?2026l<restore>" : "<restore>");
        ::close(slave);
        ::close(master);
    }
}

// An answer still awaited at the end is taken up to its end and no
// further: every terminal's kind of it (the device attributes of most,
// CTerm's own and CTerm's capabilities).  A door's socket delivers one
// packet a read here, so a byte sent after the answer shows whether the
// guard stopped at the answer or read on (and waited its full time).
TEST(TerminalGuard, TheWaitForAnOutstandingAnswerEndsWithTheAnswer) {
    for (const std::string answer : {"\x1b[?62;22c", "\x1b[=67;84;101;114;109;1;332c", "\x1b[<0;1;2;3c"}) {
        SCOPED_TRACE(answer.substr(1));
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
        ASSERT_TRUE(Guard_Start_Up(pair[0], termios{}, termios{}, "", ""));
        Guard_Awaiting_Reply(true);
        ASSERT_EQ(::write(pair[1], answer.data(), answer.size()), ssize_t(answer.size()));
        ASSERT_EQ(::write(pair[1], "z", 1), 1);
        Guard_Release();
        char after[8] = {};
        ASSERT_TRUE(Input_Waiting(pair[0], 0)) << "read past the answer";
        EXPECT_EQ(::read(pair[0], after, sizeof after), 1);
        EXPECT_EQ(after[0], 'z');
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

}  // namespace
}  // namespace platform::terminal
