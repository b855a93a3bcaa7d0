#include "platform/front_ends/terminal/terminal_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/run_time/text_file.h"

namespace platform::terminal {

namespace {

constexpr std::size_t ModeBytes = 256;

// All the guard's state: plain data, so that handlers can use it.
struct GuardState {
    int fd = -1;
    termios saved{}, raw{};
    char enter[ModeBytes] = {}, restore[ModeBytes] = {};
    std::size_t enter_size = 0, restore_size = 0;
    int notice[2] = {-1, -1};
    volatile sig_atomic_t active = 0;
    // Given back for a stop and not taken over since: the terminal is the
    // shell's (the process runs in the background, or is about to stop).
    volatile sig_atomic_t released = 0;
    volatile sig_atomic_t awaiting_reply = 0;
    // The enter string has been written since the terminal was last given
    // back: what the restore string undoes is set.
    volatile sig_atomic_t entered = 0;
    // Inside a frame in synchronized output.
    volatile sig_atomic_t synchronized = 0;
    bool handlers_installed = false;
    // The actions the ending signals had before, given back on release;
    // a signal the process was started with ignored stays ignored.
    struct sigaction previous[NSIG] = {};
    bool handled[NSIG] = {};
    std::terminate_handler previous_terminate = nullptr;
};
GuardState guard;

// Every signal whose default action ends the process (and that can be
// caught), besides the real-time ones; SIGPIPE is ignored instead (a
// write to a terminal that has gone fails as a write).
constexpr int EndingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,   SIGBUS,  SIGFPE, SIGILL,  SIGABRT, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGPOLL,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int StoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
alignas(16) char alternate_stack[64 * 1024];

void Write_All(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= std::size_t(n);
    }
}

long long Monotonic_Ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000ll + t.tv_nsec / 1000000;
}

// Writes what the terminal takes until Until (monotonic ms), without ever
// waiting in a write: a terminal that does not read its output (a frozen
// link, a paused window) must not keep the process from ending or
// stopping.  The descriptor is the program's own open of the terminal, so
// making it non-blocking for a moment touches nobody else's.
void Write_Until(int fd, const char* bytes, std::size_t size, long long until) {
    const int flags = ::fcntl(fd, F_GETFL);
    const bool blocking = flags >= 0 && !(flags & O_NONBLOCK);
    if (blocking) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        const long long left = until - Monotonic_Ms();
        if (left <= 0) break;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, int(std::min(left, 20ll)));
    }
    if (blocking) ::fcntl(fd, F_SETFL, flags);
}

// While the terminal's answer to the probe is still to come: reads and
// drops what the terminal sends until the awaited report has ended, for at
// most ReplyWaitMs.  The report is the device attributes, CSI ? ... c from
// most terminals and CSI = ... c from CTerm, or CTerm's capabilities,
// CSI < ... c.  Run before the saved settings go back, so that the answer
// is neither echoed nor left to the shell as typed text.
void Take_Outstanding_Reply() {
    if (!guard.awaiting_reply) return;
    guard.awaiting_reply = 0;
    enum { Text, Escape, Bracket, Private } state = Text;
    long long until = Monotonic_Ms() + ReplyWaitMs;
    for (;;) {
        long long left = until - Monotonic_Ms();
        if (left <= 0) return;
        pollfd p{guard.fd, POLLIN, 0};
        int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        char bytes[256];
        ssize_t n = ::read(guard.fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
            char c = bytes[i];
            if (c == '\x1b')
                state = Escape;
            else if (state == Escape)
                state = c == '[' ? Bracket : Text;
            else if (state == Bracket)
                state = c == '?' || c == '=' || c == '<' ? Private : Text;
            else if (state == Private && c >= 0x40 && c <= 0x7E) {
                if (c == 'c') return;
                state = Text;
            }
        }
    }
}

void Write_Restore() {
    const long long until = Monotonic_Ms() + RestoreWriteMs;
    if (guard.synchronized) {
        // Cancel whatever sequence the frame was cut short in, then close.
        constexpr char close[] = "\x18\x1b[?2026l";
        Write_Until(guard.fd, close, sizeof close - 1, until);
        guard.synchronized = 0;
    }
    if (guard.entered) Write_Until(guard.fd, guard.restore, guard.restore_size, until);
    guard.entered = 0;
}

void Write_Enter() {
    Write_All(guard.fd, guard.enter, guard.enter_size);
    guard.entered = 1;
}

// The settings go back at once (TCSANOW): waiting for the output to
// drain would wait for ever on a terminal that does not read.
void Give_Back() {
    Write_Restore();
    ::tcsetattr(guard.fd, TCSANOW, &guard.saved);
}

void Take_Over() {
    ::tcsetattr(guard.fd, TCSANOW, &guard.raw);
    if (!guard.entered) Write_Enter();
}

void Notice(char what) {
    int saved_errno = errno;
    if (guard.notice[1] >= 0) {
        ssize_t ignored = ::write(guard.notice[1], &what, 1);
        (void)ignored;
    }
    errno = saved_errno;
}

void On_Ending_Signal(int signal) {
    int saved_errno = errno;
    // A save cut short leaves nothing: no temporary file, no half-written
    // file.
    Undo_Saves_In_Progress();
    Guard_Restore();
    errno = saved_errno;
    // SA_RESETHAND put the default action back: raised again, the signal
    // ends the process as it would have.
    ::raise(signal);
}

void Release() {
    if (!guard.active || guard.released) return;
    Give_Back();
    guard.released = 1;
}

// SIGTSTP, and SIGTTIN / SIGTTOU for a read or a mode change tried from
// the background: the terminal goes back to the shell, then the signal
// stops the process as it would have.
void On_Stop(int signal) {
    int saved_errno = errno;
    Release();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction ours {};
    ::sigaction(signal, &dfl, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);  // stops here until continued
    ::sigaction(signal, &ours, nullptr);
    // In an orphaned process group (started as a window's own command, no
    // shell above it) the kernel discards the stop, as nobody could
    // continue the process.  Still in the foreground, it takes the
    // terminal back and goes on drawing instead of running on unseen.
    // After a real stop the continue waits, blocked in this handler, and
    // does the same once it returns.
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    if (guard.active && guard.released && !sigismember(&pending, SIGCONT) && ::tcgetpgrp(guard.fd) == ::getpgrp()) {
        Take_Over();
        guard.released = 0;
        Notice(NoticeContinued);
    }
    errno = saved_errno;
}

// Continued in the foreground (fg, or a plain SIGCONT): the terminal is
// taken over again.  Continued in the background (bg), it stays the
// shell's until a later SIGCONT finds the process in the foreground; the
// shell's fg sends one.
void On_Continue(int) {
    int saved_errno = errno;
    if (guard.active) {
        if (::tcgetpgrp(guard.fd) == ::getpgrp()) {
            Take_Over();
            guard.released = 0;
            Notice(NoticeContinued);
        } else {
            Release();
        }
    }
    errno = saved_errno;
}

void On_Resize(int) { Notice(NoticeResized); }

void At_Exit() { Guard_Restore(); }

void On_Terminate() {
    Guard_Restore();
    if (guard.previous_terminate) guard.previous_terminate();
    std::abort();
}

void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

void Copy(char* to, std::size_t& size, std::string_view from) {
    size = std::min(from.size(), ModeBytes);
    std::memcpy(to, from.data(), size);
}

}  // namespace

bool Guard_Start_Up(int fd, const termios& saved, const termios& raw, std::string_view enter,
                    std::string_view restore) {
    guard.fd = fd;
    guard.saved = saved;
    guard.raw = raw;
    Copy(guard.enter, guard.enter_size, enter);
    Copy(guard.restore, guard.restore_size, restore);
    if (guard.notice[0] < 0 && ::pipe2(guard.notice, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    guard.active = 1;
    guard.released = 0;
    guard.entered = 0;
    if (!guard.handlers_installed) {
        guard.handlers_installed = true;
        stack_t stack{};
        stack.ss_sp = alternate_stack;
        stack.ss_size = sizeof alternate_stack;
        ::sigaltstack(&stack, nullptr);
        auto ending = [](int s) {
            if (s <= 0 || s >= NSIG || ::sigaction(s, nullptr, &guard.previous[s]) != 0) return;
            if (guard.previous[s].sa_handler == SIG_IGN) return;
            guard.handled[s] = true;
            Install(s, On_Ending_Signal, SA_ONSTACK | SA_RESETHAND);
        };
        for (int s : EndingSignals) ending(s);
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ending(s);
        for (int s : StoppingSignals) Install(s, On_Stop, SA_RESTART);
        Install(SIGCONT, On_Continue, SA_RESTART);
        Install(SIGWINCH, On_Resize, SA_RESTART);
        ::signal(SIGPIPE, SIG_IGN);
        std::atexit(At_Exit);
        guard.previous_terminate = std::set_terminate(On_Terminate);
    }
    return true;
}

void Guard_Set_Modes(std::string_view enter, std::string_view restore) {
    sigset_t all, old;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    Copy(guard.enter, guard.enter_size, enter);
    Copy(guard.restore, guard.restore_size, restore);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void Guard_Enter() {
    sigset_t all, old;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old);
    // Not after a continue that has taken the terminal over already, nor
    // while it is the shell's.
    if (guard.active && !guard.released && !guard.entered) Write_Enter();
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void Guard_Restore() {
    if (!guard.active) return;
    guard.active = 0;
    if (guard.released) return;  // given back already
    Write_Restore();
    Take_Outstanding_Reply();
    // Keys typed while the program ran and not read by it are dropped with
    // the mode change, not handed to the shell as a half-typed line; the
    // change does not wait for the output to drain (see Give_Back).
    ::tcflush(guard.fd, TCIFLUSH);
    ::tcsetattr(guard.fd, TCSANOW, &guard.saved);
}

void Guard_Awaiting_Reply(bool awaiting) { guard.awaiting_reply = awaiting ? 1 : 0; }

void Guard_Synchronized(bool open) { guard.synchronized = open ? 1 : 0; }

void Guard_Release() {
    Guard_Restore();
    if (!guard.handlers_installed) return;
    guard.handlers_installed = false;
    for (int s = 1; s < NSIG; ++s)
        if (guard.handled[s]) {
            ::sigaction(s, &guard.previous[s], nullptr);
            guard.handled[s] = false;
        }
    // The program is ending: a Ctrl-C typed now that the terminal makes
    // interrupts again (a second Ctrl-C after the one that ended it) must
    // not turn its exit status into a death by SIGINT.
    struct sigaction interrupt {};
    if (::sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler == SIG_DFL) ::signal(SIGINT, SIG_IGN);
    for (int s : StoppingSignals) ::signal(s, SIG_DFL);
    ::signal(SIGCONT, SIG_DFL);
    ::signal(SIGWINCH, SIG_DFL);
    std::set_terminate(guard.previous_terminate);
}

bool Guard_Released() { return guard.released != 0; }

int Guard_Notice_Fd() { return guard.notice[0]; }

}  // namespace platform::terminal
