// The terminal guard on a pseudo-terminal: what it gives back when the
// program ends.
#include "platform/front_ends/terminal/terminal_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace platform::terminal {
namespace {

bool Input_Waiting(int fd, int timeout_ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
}

// Keys typed while the program runs belong to it: whatever it has not read
// when it ends is dropped with the mode change, never left in the queue for
// the shell to read as a half-typed command line.
TEST(TerminalGuard, TheEndDropsInputTheProgramDidNotRead)
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios saved{};
    ASSERT_EQ(::tcgetattr(slave, &saved), 0);
    termios raw = saved;
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);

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
TEST(TerminalGuard, SynchronizedOutputIsClosedOnlyWhileAFrameIsOpen)
{
    for (bool mid_frame : {true, false}) {
        SCOPED_TRACE(mid_frame ? "mid-frame" : "between frames");
        int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        termios saved{};
        ASSERT_EQ(::tcgetattr(slave, &saved), 0);
        termios raw = saved;
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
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

}  // namespace
}  // namespace platform::terminal
