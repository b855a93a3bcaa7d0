// pty_relay: runs a program on a terminal of its own and relays between it
// and the terminal the relay runs in, byte for byte, so that tests can make
// that terminal misbehave:
//   SIGUSR1  stop reading the program's output (a terminal that has stopped
//            reading: once the kernel's buffer is full, the program's
//            writes wait)
//   SIGUSR2  read it again
// Keys typed go on to the program meanwhile (queued while it does not read
// them), and size changes are passed on. The relay ends with the program,
// with its exit status (128 + the signal for a program killed by one).
//
//   pty_relay <child-pid-file> <program> [arguments...]
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int g_signal_pipe[2] = {-1, -1};

void On_Signal(int signal) {
    const char note = char(signal);
    [[maybe_unused]] ssize_t n = ::write(g_signal_pipe[1], &note, 1);
}

void Write_All(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= std::size_t(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pty_relay <child-pid-file> <program> [arguments...]\n");
        return 2;
    }
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("pty_relay: posix_openpt");
        return 2;
    }
    const std::string slave_name = ::ptsname(master);
    winsize size{};
    const bool sized = ::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0;
    termios outer{};
    const bool outer_terminal = ::tcgetattr(STDIN_FILENO, &outer) == 0;

    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        int slave = ::open(slave_name.c_str(), O_RDWR);
        if (slave < 0) _exit(127);
        ::ioctl(slave, TIOCSCTTY, 0);
        if (sized) ::ioctl(slave, TIOCSWINSZ, &size);
        if (outer_terminal) ::tcsetattr(slave, TCSANOW, &outer);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        if (slave > 2) ::close(slave);
        ::execvp(argv[2], argv + 2);
        _exit(127);
    }
    if (FILE* f = std::fopen(argv[1], "w")) {
        std::fprintf(f, "%d\n", int(child));
        std::fclose(f);
    }

    if (outer_terminal) {
        termios raw = outer;
        ::cfmakeraw(&raw);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 2;
    struct sigaction action {};
    action.sa_handler = On_Signal;
    ::sigemptyset(&action.sa_mask);
    for (int signal : {SIGUSR1, SIGUSR2, SIGWINCH, SIGCHLD}) ::sigaction(signal, &action, nullptr);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    bool paused = false, child_done = false;
    int status = 0;
    std::string to_program;
    char buffer[4096];
    for (;;) {
        pollfd fds[3] = {{g_signal_pipe[0], POLLIN, 0},
                         {STDIN_FILENO, short(to_program.size() < 65536 ? POLLIN : 0), 0},
                         {master, short((paused ? 0 : POLLIN) | (to_program.empty() ? 0 : POLLOUT)), 0}};
        if (::poll(fds, 3, child_done ? 0 : -1) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char notes[16];
            ssize_t n = ::read(g_signal_pipe[0], notes, sizeof notes);
            for (ssize_t i = 0; i < n; ++i) {
                if (notes[i] == SIGUSR1) paused = true;
                if (notes[i] == SIGUSR2) paused = false;
                if (notes[i] == SIGWINCH && ::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) {
                    ::ioctl(master, TIOCSWINSZ, &size);
                }
            }
            if (!child_done && ::waitpid(child, &status, WNOHANG) == child) child_done = true;
        }
        if (fds[1].revents & POLLIN) {
            ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) to_program.append(buffer, std::size_t(n));
        }
        if (fds[2].revents & POLLOUT && !to_program.empty()) {
            ssize_t n = ::write(master, to_program.data(), to_program.size());
            if (n > 0) to_program.erase(0, std::size_t(n));
        }
        if (!paused && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                Write_All(STDOUT_FILENO, buffer, std::size_t(n));
                continue;
            }
            if (n < 0 && errno == EAGAIN) {
                if (child_done) break;  // all it wrote is shown
                continue;
            }
            // EIO: every holder of the program's terminal has closed it.
            if (!child_done) ::waitpid(child, &status, 0);
            break;
        }
        if (child_done && !(fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (paused) {
                paused = false;  // what it wrote is shown before the relay ends
                continue;
            }
            break;
        }
    }
    if (outer_terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &outer);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
