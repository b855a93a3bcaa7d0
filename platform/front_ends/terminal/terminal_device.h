// The user's terminal as a device: /dev/tty (so that standard input and
// output may be redirected), its settings, raw mode, its size, and waiting
// for its input together with the notice pipe.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/front_ends/terminal/key_decoder.h"
#include "platform/front_ends/terminal/telnet_codec.h"

namespace platform::terminal {

struct TerminalSize {
    int columns = 80, rows = 24;
};

class TerminalDevice {
public:
    TerminalDevice() = default;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;
    ~TerminalDevice();

    // Opens the controlling terminal and reads its settings; false with a
    // one-line reason when there is none.
    bool Open(std::string& error);
    // A door's connection instead: Read_Fd and Write_Fd (a telnet socket
    // both, with telnet framing; or standard input and output).  No tty is
    // required; where Read_Fd is one, it is put in raw mode as well.
    bool Open_Door(int read_fd, int write_fd, bool telnet, std::string& error);
    // The device said how big it is (a pty behind a socket may say 0x0).
    bool Size_Reported() const;
    int Fd() const { return fd_; }
    const termios& Saved() const { return saved_; }
    // The settings the program runs in: no echo, no line editing, no
    // signals from keys (Ctrl-C is Ctrl-Break, Ctrl-Z a key), 8-bit input
    // byte by byte, output untranslated.
    termios Raw() const;
    bool Enter_Raw();

    TerminalSize Size() const;
    // The Linux console's modifier state (TIOCLINUX), when it gives one.
    std::optional<Modifiers> Console_Modifiers() const;

    // Nothing is written while the terminal is given back for a stop.
    void Write(std::string_view bytes);
    std::uint64_t Bytes_Written() const { return bytes_written_; }
    // The bytes waiting now, 0 when there are none: a read never waits, so
    // that a notice cannot be kept waiting behind it (a read cut short by
    // a stop starts again once continued).  Nothing once the terminal is
    // gone.
    std::optional<std::size_t> Read(std::uint8_t* buffer, std::size_t size);

    struct Ready {
        bool input = false, notice = false;
    };
    // Waits up to Timeout_Us (forever when negative) for input or a notice.
    Ready Wait(int notice_fd, std::int64_t timeout_us);

private:
    int fd_ = -1;
    int read_fd_ = -1;  // the terminal again, opened non-blocking
    termios saved_{};
    std::uint64_t bytes_written_ = 0;
    // A door's connection: the descriptors are the caller's, not opened here.
    bool door_ = false, telnet_ = false, owns_fds_ = true;
    TelnetCodec telnet_codec_;
};

}  // namespace platform::terminal
