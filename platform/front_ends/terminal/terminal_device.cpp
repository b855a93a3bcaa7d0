/*
 * Carries bytes between the program and its terminal, which is either /dev/tty or a pair of
 * descriptors handed over for a door. One of the two opening methods runs first and fills the
 * saved settings, from which the raw mode is derived. After that the caller waits for input, reads
 * what has arrived and writes its output, and on a telnet door the framing is added and removed
 * inside the write and the read.
 */
#include "platform/front_ends/terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#ifdef __linux__
#include <linux/tiocl.h>
#endif

#include "platform/front_ends/terminal/terminal_guard.h"

namespace platform::terminal {

TerminalDevice::~TerminalDevice() {
    if (!owns_fds_) return;
    // A telnet door has one socket in both members, and the comparison keeps it from being closed
    // twice.
    if (read_fd_ >= 0 && read_fd_ != fd_) ::close(read_fd_);
    if (fd_ >= 0) ::close(fd_);
}

bool TerminalDevice::Open_Door(int read_fd, int write_fd, bool telnet, std::string& error) {
    door_ = true;
    telnet_ = telnet;
    owns_fds_ = telnet;  // the socket is the door's to close; standard I/O is not
    read_fd_ = read_fd;
    fd_ = write_fd;
    // Asking for the flags fails on a descriptor that is not open. Ownership is already recorded,
    // so after a failure here the destructor still closes a telnet socket.
    if (::fcntl(read_fd, F_GETFL) < 0 || ::fcntl(write_fd, F_GETFL) < 0) {
        error = "the door's connection is not open";
        return false;
    }
    // Settings are kept only where there is a terminal to give them back to.
    if (::isatty(read_fd_) && ::tcgetattr(read_fd_, &saved_) != 0) ::memset(&saved_, 0, sizeof saved_);
    return true;
}

bool TerminalDevice::Size_Reported() const {
    winsize ws{};
    // A door's output may be redirected while its input is still the terminal, so the input side
    // is asked where it is a tty.
    int fd = door_ && ::isatty(read_fd_) ? read_fd_ : fd_;
    return ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
}

bool TerminalDevice::Open(std::string& error) {
    // This descriptor stays blocking for writes. Reading gets a second open instead of a dup,
    // since duplicates share O_NONBLOCK and the writes would become non-blocking too.
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error = "not running in a terminal (cannot open /dev/tty: " + std::string(std::strerror(errno)) + ")";
        return false;
    }
    if (!::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) {
        // The message is made before the close, which may change errno.
        error = "the terminal cannot be used (" + std::string(std::strerror(errno)) + ")";
        ::close(fd_);
        // Back to -1, so that the destructor does not close a number that may by then belong to
        // something else.
        fd_ = -1;
        return false;
    }
    // Writes wait for the terminal; reads do not.
    read_fd_ = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (read_fd_ < 0) {
        error = "the terminal cannot be used (" + std::string(std::strerror(errno)) + ")";
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

termios TerminalDevice::Raw() const {
    termios t = saved_;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    // Without OPOST a line feed no longer brings a carriage return with it, so output must send
    // its own.
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

bool TerminalDevice::Enter_Raw() {
    termios raw = Raw();
    // A socket or pipe has no settings to change, so a door succeeds either way.
    if (door_) {
        if (::isatty(read_fd_)) ::tcsetattr(read_fd_, TCSANOW, &raw);
        return true;
    }
    return ::tcsetattr(fd_, TCSANOW, &raw) == 0;
}

TerminalSize TerminalDevice::Size() const {
    winsize ws{};
    TerminalSize size;
    // Where the device does not know, the PC's screen.
    if (door_) size.rows = 25;
    // A size of 0 by 0 counts as unknown and leaves the default: 80 by 25 for a door, 80 by 24
    // otherwise.
    if (::ioctl(door_ && ::isatty(read_fd_) ? read_fd_ : fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
    }
    return size;
}

std::optional<Modifiers> TerminalDevice::Console_Modifiers() const {
#ifdef __linux__
    // The one byte is both request and answer: the kernel reads the subcode from it and writes the
    // modifier bits over it, so 5 means shift and Ctrl.
    char state = TIOCL_GETSHIFTSTATE;
    if (::ioctl(fd_, TIOCLINUX, &state) != 0) return std::nullopt;
    // Bits by keyboard modifier: shift 0, AltGr 1, Ctrl 2, Alt 3.
    Modifiers m;
    m.shift = state & 0x01;
    m.ctrl = state & 0x04;
    m.alt = state & 0x08;
    return m;
#else
    return std::nullopt;
#endif
}

void TerminalDevice::Write(std::string_view bytes) {
    std::string framed;
    if (telnet_) {
        // The encoded string must outlive the loop, as the view then points into it. Bytes_Written
        // therefore counts framed bytes on telnet.
        framed = TelnetCodec::Encode(bytes);
        bytes = framed;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // The guard is asked again before each write, and whatever is left once the terminal is
    // released is dropped.
    while (left > 0 && !Guard_Released()) {
        ssize_t n = ::write(fd_, p, left);
        // A caller's descriptor may be non-blocking: wait up to a second for room, then go round
        // again past the guard.
        if (n < 0 && errno == EAGAIN) {
            pollfd out{fd_, POLLOUT, 0};
            ::poll(&out, 1, 1000);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal is gone; nothing more to show
        p += n;
        left -= std::size_t(n);
        bytes_written_ += std::uint64_t(n);
    }
}

std::optional<std::size_t> TerminalDevice::Read(std::uint8_t* buffer, std::size_t size) {
    if (door_) {
        // The caller's descriptors are not made non-blocking (that would
        // change them for the board too): a read only follows a poll.
        pollfd in{read_fd_, POLLIN, 0};
        int ready = ::poll(&in, 1, 0);
        if (ready < 0 && errno == EINTR) return 0;
        if (ready == 0) return 0;
        ssize_t n;
        do n = ::read(read_fd_, buffer, size);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        if (n <= 0) return std::nullopt;  // hung up, or the connection lost
        if (!telnet_) return std::size_t(n);
        std::vector<std::uint8_t> data;
        // Input made up of telnet commands alone can decode to no data, which returns 0, nothing
        // waiting, and not the empty result that means hung up.
        telnet_codec_.Decode(std::span<const std::uint8_t>(buffer, std::size_t(n)), data);
        std::copy(data.begin(), data.end(), buffer);
        return data.size();
    }
    for (;;) {
        ssize_t n = ::read(read_fd_, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        if (n <= 0) return std::nullopt;
        return std::size_t(n);
    }
}

TerminalDevice::Ready TerminalDevice::Wait(int notice_fd, std::int64_t timeout_us) {
    pollfd fds[2] = {{read_fd_, POLLIN, 0}, {notice_fd, POLLIN, 0}};
    timespec timeout{};
    if (timeout_us >= 0) {
        // 1,500,000 us becomes 1 s and 500,000,000 ns.
        timeout.tv_sec = time_t(timeout_us / 1000000);
        timeout.tv_nsec = long(timeout_us % 1000000) * 1000;
    }
    Ready ready;
    int n = ::ppoll(fds, notice_fd >= 0 ? 2 : 1, timeout_us >= 0 ? &timeout : nullptr, nullptr);
    // A timeout and a signal look the same to the caller: neither flag is set.
    if (n <= 0) return ready;
    // A hang-up or error counts as input, so that the caller goes on to Read and learns there that
    // the terminal is gone.
    ready.input = fds[0].revents & (POLLIN | POLLHUP | POLLERR);
    ready.notice = notice_fd >= 0 && (fds[1].revents & POLLIN);
    return ready;
}

}  // namespace platform::terminal
