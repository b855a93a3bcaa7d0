// The front end in a real xterm running a Latin-1 locale: an X server of
// its own (Xvfb), a Latin-1 locale built with localedef into a private
// folder (LOCPATH), the demo started in xterm, keys typed with xdotool, the
// window read back with xwd.  The screenshot is written beside the test as
// xterm-latin1.png for a person to look at; the test checks its rows stay
// where they belong.  Skipped where xterm, Xvfb, xdotool, xwd or the
// locale sources are missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/front_ends/terminal/tests/tmux_session.h"
#include "tools/picture/image.h"

namespace platform::terminal {
namespace {

using testing::Run_Command;
using testing::Shell_Quote;

bool Have(const std::string& command) {
    int status = 0;
    Run_Command(command + " >/dev/null 2>&1", &status);
    return status == 0;
}

std::string Read_File(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void Sleep_Ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// An X window dump (XWD, as xwd writes it) of a 24- or 32-bit TrueColor
// visual, as an RGB picture; empty when the file is not one.
picture::Image Read_Xwd(const std::string& bytes) {
    auto word = [&](std::size_t i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    };
    if (bytes.size() < 100) return {};
    std::uint32_t header_size = word(0), width = word(4), height = word(5), byte_order = word(7),
                  bits_per_pixel = word(11), bytes_per_line = word(12), red_mask = word(14), colours = word(19);
    if (bits_per_pixel != 32 || red_mask != 0xFF0000 || width > 10000 || height > 10000) return {};
    std::size_t pixels = std::size_t(header_size) + std::size_t(colours) * 12;
    if (bytes.size() < pixels + std::size_t(bytes_per_line) * height) return {};
    picture::Image image{int(width), int(height)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pixels + y * bytes_per_line + 4 * x;
            std::uint32_t v = byte_order == 0 ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                              : std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
            image.Set(int(x), int(y), {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
        }
    return image;
}

class InXterm : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"which xterm", "which Xvfb", "which xdotool", "which xwd", "which localedef"})
            if (!Have(tool)) GTEST_SKIP() << "not installed: " << tool;
        if (!Have("test -f /usr/share/i18n/locales/fr_FR")) GTEST_SKIP() << "no locale sources (Debian's locales)";
        char dir[] = "/tmp/xterm-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        Run_Command("mkdir " + dir_ + "/locales && localedef -i fr_FR -f ISO-8859-1 " + dir_ +
                    "/locales/fr_FR.ISO-8859-1 2>/dev/null");
        ASSERT_TRUE(Have("test -d " + dir_ + "/locales/fr_FR.ISO-8859-1")) << "localedef made no locale";
        Start_X_Server();
    }
    void TearDown() override {
        for (pid_t pid : {xterm_, x_server_})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        if (!dir_.empty()) Run_Command("rm -rf " + dir_);
    }

    // Xvfb on a display it picks itself and tells on a pipe.
    void Start_X_Server() {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        x_server_ = ::fork();
        if (x_server_ == 0) {
            ::close(fds[0]);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char number[16] = {};
        ssize_t n = ::read(fds[0], number, sizeof number - 1);
        ::close(fds[0]);
        ASSERT_GT(n, 0) << "Xvfb did not start";
        display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }

    // The demo in an 80x25 xterm in the Latin-1 locale; its exit status is
    // written to a file, everything it writes is logged by xterm.
    void Start_Xterm(const std::string& program) {
        xterm_ = ::fork();
        if (xterm_ == 0) {
            ::setenv("DISPLAY", display_.c_str(), 1);
            ::setenv("LOCPATH", (dir_ + "/locales").c_str(), 1);
            ::setenv("LANG", "fr_FR.ISO-8859-1", 1);
            ::unsetenv("LC_ALL");
            ::unsetenv("LC_CTYPE");
            ::unsetenv("COLORTERM");
            ::unsetenv("TMUX");
            ::unsetenv("STY");
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::string run = Shell_Quote(program) + "; echo STATUS=$? > " + dir_ + "/status";
            std::string log = dir_ + "/log";
            ::execlp("xterm", "xterm", "-T", Title, "-geometry", "80x25+0+0", "-fa", "DejaVu Sans Mono", "-fs", "11",
                     "-b", "0", "-bw", "0", "+sb", "-l", "-lf", log.c_str(), "-e", "sh", "-c", run.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    std::string X(const std::string& command) const {
        return Run_Command("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
    }
    picture::Image Screenshot() const {
        std::string path = dir_ + "/shot.xwd";
        X("xwd -silent -name " + std::string(Title) + " > " + path);
        return Read_Xwd(Read_File(path));
    }
    // Types Text into the xterm, which takes only keys of the focused window.
    void Type(const std::string& text) {
        std::string window = X(std::string("xdotool search --name ") + Title);
        window = window.substr(0, window.find('\n'));
        X("xdotool windowfocus --sync " + window);
        X("xdotool type " + Shell_Quote(text));
    }
    std::string Log() const { return Read_File(dir_ + "/log"); }

    static constexpr const char* Title = "latin1-e2e";
    std::string dir_, display_;
    pid_t x_server_ = 0, xterm_ = 0;
};

bool Bluish(platform::Rgb c) { return c.b > 120 && c.r < 80 && c.g < 80; }
bool Cyanish(platform::Rgb c) { return c.g > 120 && c.b > 120 && c.r < 80; }
bool Dark(platform::Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; }

// A Latin-1 xterm shows the demo's screen with every row in place: the
// title bar and the status bar each one row across the window, the glyph
// row ending where its glyphs end; typed e acute arrives as 82h.
TEST_F(InXterm, ALatin1XtermKeepsTheLayoutAndTypedEAcuteIs82h) {
    Start_Xterm(TERMINAL_DEMO_PATH);
    picture::Image shot;
    // Until the status bar is drawn.
    for (int i = 0; i < 100; ++i) {
        shot = Screenshot();
        if (shot.width > 0 && Cyanish(shot.Pixel(2, shot.height - 2)) && Log().find("Keys:") != std::string::npos) break;
        Sleep_Ms(100);
    }
    ASSERT_GT(shot.width, 0) << "no screenshot of the xterm";
    Sleep_Ms(300);
    shot = Screenshot();
    std::string error;
    EXPECT_TRUE(picture::Write_Png(shot, "xterm-latin1.png", error)) << error;
    std::printf("screenshot: xterm-latin1.png (%dx%d)\n", shot.width, shot.height);

    ASSERT_EQ(shot.width % 80, 0) << shot.width;
    ASSERT_EQ(shot.height % 25, 0) << shot.height;
    const int cw = shot.width / 80, ch = shot.height / 25;
    // The cell's background: the colour of most of its pixels; whether
    // anything is drawn on it.
    auto background = [&](int column, int row) { return shot.Pixel(column * cw, row * ch + ch - 1); };
    auto drawn = [&](int column, int row) {
        platform::Rgb bg = background(column, row);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                if (!(shot.Pixel(column * cw + x, row * ch + y) == bg)) return true;
        return false;
    };
    for (int x = 0; x < 80; ++x) {
        EXPECT_TRUE(Bluish(background(x, 0))) << "title bar, column " << x;
        EXPECT_TRUE(Cyanish(background(x, 24))) << "status bar, column " << x;
        EXPECT_FALSE(Cyanish(background(x, 23)) || Bluish(background(x, 1))) << "no bar spills, column " << x;
    }
    // The glyph row: codes 01h..1Fh at columns 9..39, 7Fh at 41, nine
    // glyphs at 43..51, then nothing to the row's end.
    for (int x = 9; x < 52; ++x) {
        if (x == 40 || x == 42) continue;
        EXPECT_TRUE(drawn(x, 1)) << "glyph row, column " << x;
    }
    for (int x = 52; x < 80; ++x) {
        EXPECT_FALSE(drawn(x, 1)) << "glyph row runs on at column " << x;
        EXPECT_TRUE(Dark(background(x, 1)));
    }
    EXPECT_TRUE(drawn(0, 4) && drawn(4, 4) && !drawn(5, 4)) << "Keys: on row 5";

    std::string log = Log();
    EXPECT_NE(log.find("\x1b(0"), std::string::npos) << "lines through the line-drawing set";
    EXPECT_NE(log.find("\xdf"), std::string::npos) << "sharp s as its Latin-1 byte";
    EXPECT_EQ(log.find("\xe2"), std::string::npos) << "no UTF-8 lead byte of a line glyph";
    EXPECT_EQ(log.find("\xc3"), std::string::npos) << "no UTF-8 lead byte of a letter";

    Type("\xc3\xa9");  // e acute, typed as a user would: xterm sends its Latin-1 byte
    for (int i = 0; i < 50 && Log().find("0082") == std::string::npos; ++i) Sleep_Ms(100);
    EXPECT_NE(Log().find("0082"), std::string::npos) << "e acute is 82h";
    Type("q");
    for (int i = 0; i < 50 && Read_File(dir_ + "/status").empty(); ++i) Sleep_Ms(100);
    EXPECT_EQ(Read_File(dir_ + "/status"), "STATUS=0\n");
}

}  // namespace
}  // namespace platform::terminal
