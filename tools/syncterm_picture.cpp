// A picture of apply as SyncTERM shows it to a door's caller: apply run as
// a door on a telnet socket (a socketpair), its caller the model of
// SyncTERM the door's tests use, which answers apply's questions, takes
// the font apply sends (DCS CTerm:Font) and the palette (OSC 4).  Once the
// coder form shows the typed handle in the loaded font, the model's
// screen is drawn: 80x25 cells 8 dots wide, as SyncTERM draws them, each
// in the font in use and the palette entries as apply set them.
//
//   syncterm_picture <apply> <out.png>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "test_support/cp437_screen_model.h"
#include "tools/picture/draw.h"
#include "tools/picture/image.h"

namespace {

namespace fs = std::filesystem;
using platform::terminal::testing::Cp437ScreenModel;
// The child moves its end of the socket pair to this descriptor and DOOR32.SYS names the same
// number, so the two must stay in step.
constexpr int SocketFd = 7;

// In a telnet stream 0xFF begins a command, so a data byte of that value is sent twice: the bytes
// 41 FF become 41 FF FF.
std::string Telnet_Encode(const std::string& data) {
    std::string out;
    for (char c : data) {
        out += c;
        if (static_cast<unsigned char>(c) == 0xFF) out += c;
    }
    return out;
}

// Owns the child process and one end of the socket pair. The constructor reports no failure:
// without a socket fd_ stays -1, and Wait_For then returns false unless its condition already
// holds.
class Caller {
public:
    Caller(const fs::path& folder, const char* program) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
        // The unnamed stream is destroyed at the end of this statement, so the file is complete
        // before the child starts. Its second line is the socket's descriptor.
        std::ofstream(folder / "DOOR32.SYS") << "2\r\n"
                                             << SocketFd << "\r\n115200\r\nPicture Board\r\n1\r\n"
                                             << "Ada Caller\r\nAda\r\n20\r\n60\r\n1\r\n1\r\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(120);
            ::dup2(pair[1], SocketFd);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            // Also closes the child's copy of the parent's end; while that stayed open, the
            // program would see no end of file when the parent hangs up.
            for (int fd = 3; fd < 64; ++fd)
                if (fd != SocketFd) ::close(fd);
            ::unsetenv("TERM");
            ::execl(program, program, "DOOR32.SYS", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pair[1]);
        // With the parent's copy of the other end closed, a read returns 0 once the child has
        // gone, and Wait_For can stop before its deadline.
        fd_ = pair[0];
    }
    ~Caller() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    const Cp437ScreenModel& Screen() const { return model_; }
    void Send(const std::string& data) {
        std::string bytes = Telnet_Encode(data);
        if (fd_ >= 0 && ::write(fd_, bytes.data(), bytes.size()) < 0) Hang_Up();
    }
    // Reads and answers until Done, or fails after Seconds.
    bool Wait_For(const std::function<bool()>& done, int seconds = 30) {
        // The condition is tested before each read, so a state already reached returns at once.
        // poll waits at most 50 ms, which lets the deadline be noticed on a silent connection too.
        // The model's answers go back within the loop because the program may wait for them before
        // it draws more.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (fd_ < 0 || std::chrono::steady_clock::now() > until) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[8192];
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                Hang_Up();
                return false;
            }
            model_.Apply(Telnet_Decode(std::string(buffer, std::size_t(n))));
            std::string answers = model_.Take_Answers();
            if (!answers.empty()) Send(answers);
        }
        return true;
    }
    bool Wait_For_Text(const std::string& text) {
        return Wait_For([&] { return model_.Text().find(text) != std::string::npos; });
    }

private:
    void Hang_Up() {
        ::close(fd_);
        fd_ = -1;
    }
    // iac_ is a member because the two bytes of a pair can arrive in separate reads. FF FF yields
    // one FF; any other byte after FF is dropped along with it.
    std::string Telnet_Decode(const std::string& data) {
        std::string out;
        for (char c : data) {
            bool iac = static_cast<unsigned char>(c) == 0xFF;
            if (iac_) {
                iac_ = false;
                if (iac) out += c;
            } else if (iac) {
                iac_ = true;
            } else {
                out += c;
            }
        }
        return out;
    }
    int fd_ = -1;
    pid_t pid_ = -1;
    bool iac_ = false;
    Cp437ScreenModel model_;
};

// SyncTERM's own palette, where apply has set no entry: the PC's sixteen
// colours in ANSI order.
platform::Rgb Entry(const Cp437ScreenModel& screen, int index) {
    static constexpr platform::Rgb Own[16] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                                              {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                                              {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                                              {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};
    const std::string& set = screen.Palette()[std::size_t(index)];
    unsigned r = 0, g = 0, b = 0;
    // %2x takes at most two digits, so each part fits a byte: "rgb:ff/80/00" gives 255, 128, 0.
    // Text that does not yield all three parts selects the built-in colour.
    if (std::sscanf(set.c_str(), "rgb:%2x/%2x/%2x", &r, &g, &b) == 3)
        return {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
    return Own[index];
}

// Needs a font of 16 bytes a character under the number in use: at() throws if there is none, and
// main waits for 4096 bytes (256 * 16) before calling.
picture::Image Draw(const Cp437ScreenModel& screen) {
    constexpr int Width = 8, Height = 16;
    picture::Image image(Cp437ScreenModel::Columns * Width, Cp437ScreenModel::Rows * Height);
    const std::vector<std::uint8_t>& font = screen.Fonts().at(screen.Font_In_Use());
    for (int y = 0; y < Cp437ScreenModel::Rows; ++y)
        for (int x = 0; x < Cp437ScreenModel::Columns; ++x) {
            const Cp437ScreenModel::Cell& cell = screen.At(x, y);
            platform::Rgb fg = Entry(screen, cell.fg), bg = Entry(screen, cell.bg);
            for (int r = 0; r < Height; ++r) {
                // Code 65, row 2 is byte 65 * 16 + 2 = 1042. Bit 7 is the leftmost dot, hence the
                // mask 0x80 shifted right by the column.
                std::uint8_t bits = font[std::size_t(cell.code) * Height + std::size_t(r)];
                for (int c = 0; c < Width; ++c) image.Set(x * Width + c, y * Height + r, bits & (0x80 >> c) ? fg : bg);
            }
        }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: syncterm_picture <apply> <out.png>\n");
        return 2;
    }
    fs::path folder = fs::temp_directory_path() / ("syncterm-picture-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int status = 1;
    {
        // Made absolute because the child changes its directory before it runs the program.
        const std::string program = fs::absolute(argv[1]).string();
        Caller caller(folder, program.c_str());
        const std::string handle = "The Dark Lord";
        auto fail = [&](const char* what) {
            std::fprintf(stderr, "syncterm_picture: %s; the screen:\n%s", what, caller.Screen().Text().c_str());
        };
        if (!caller.Wait_For_Text("Slap Enter Over Your Choice")) {
            fail("no menu");
        } else {
            caller.Send("C");
            if (!caller.Wait_For_Text("[ESC] QUiT TO MAiN")) {
                fail("no coder form");
            } else {
                caller.Send(handle + "\tSyncTERM Callers\t");
                const Cp437ScreenModel& s = caller.Screen();
                // The text can show before the font has arrived, so the wait also asks for a font
                // other than 0, loaded and complete at 4096 bytes, as Draw reads it without
                // checking its size.
                if (!caller.Wait_For([&] {
                        return s.Text().find("SyncTERM Callers") != std::string::npos && s.Font_In_Use() != 0 &&
                               s.Fonts().count(s.Font_In_Use()) == 1 && s.Fonts().at(s.Font_In_Use()).size() == 4096;
                    })) {
                    fail("no answers in the loaded font");
                } else {
                    std::string error;
                    if (picture::Write_Png(Draw(s), argv[2], error))
                        status = 0;
                    else
                        std::fprintf(stderr, "syncterm_picture: %s\n", error.c_str());
                }
            }
        }
    }
    // Runs after the block above has destroyed the Caller, which kills the child and waits for it,
    // so the child no longer works in this folder.
    fs::remove_all(folder);
    return status;
}
