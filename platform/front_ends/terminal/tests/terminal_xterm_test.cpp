// The front end in a real xterm running a Latin-1 locale: an X server of
// its own (Xvfb), a Latin-1 locale built with localedef into a private
// folder (LOCPATH), the demo started in xterm, keys typed with xdotool, the
// window read back with xwd.  The screenshot is written beside the test as
// xterm-latin1.png for a person to look at; the test checks its rows stay
// where they belong.  Skipped where xterm, Xvfb, xdotool, xwd or the
// locale sources are missing.  Every step waits for what it needs to see
// (the window's picture, the log, the keymap, the status file), with a
// deadline only for a failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support/tmux_session.h"
#include "test_support/x_session.h"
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

// Whether Done() came true before Seconds passed, asked every 50 ms.
template <typename Condition>
bool Wait_Until(Condition done, int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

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
            std::uint32_t v = byte_order == 0
                                  ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                  : std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
            image.Set(int(x), int(y), {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
        }
    return image;
}

class InXterm : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool :
             {"which xterm", "which Xvfb", "which xdotool", "which xwd", "which xmodmap", "which localedef"})
            if (!Have(tool)) GTEST_SKIP() << "not installed: " << tool;
        if (!Have("test -f /usr/share/i18n/locales/fr_FR")) GTEST_SKIP() << "no locale sources (Debian's locales)";
        char dir[] = "/tmp/xterm-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        Run_Command("mkdir " + dir_ + "/locales && localedef -i fr_FR -f ISO-8859-1 " + dir_ +
                    "/locales/fr_FR.ISO-8859-1 2>/dev/null");
        ASSERT_TRUE(Have("test -d " + dir_ + "/locales/fr_FR.ISO-8859-1")) << "localedef made no locale";
        ASSERT_TRUE(x_server_.Start()) << "Xvfb did not start";
        display_ = x_server_.Name();
    }
    void TearDown() override {
        if (xterm_ > 0) {
            ::kill(xterm_, SIGTERM);
            ::waitpid(xterm_, nullptr, 0);
        }
        x_server_.Stop();
        if (!dir_.empty()) Run_Command("rm -rf " + dir_);
    }

    // The demo in an 80x25 xterm in the Latin-1 locale; its exit status is
    // written to a file, everything it writes is logged by xterm.
    void Start_Xterm(const std::string& program, const std::string& folder = "") {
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
            std::string run = (folder.empty() ? "" : "cd " + Shell_Quote(folder) + " && ") + Shell_Quote(program) +
                              "; echo STATUS=$? > " + dir_ + "/status";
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
    // Presses the keys Keys (xdotool key's names or keycodes) in the xterm,
    // which takes only keys of the focused window.
    void Press(const std::string& keys) {
        std::string window = X(std::string("xdotool search --name ") + Title);
        window = window.substr(0, window.find('\n'));
        X("xdotool windowfocus --sync " + window);
        X("xdotool key " + keys);
    }
    // A keycode that bears no key in the server's keymap, given Keysyms
    // (as a French keyboard's key bears e acute), once the server reports
    // it so; 0 when none is free.  The keymap then holds while keys are
    // pressed: nothing remaps a key on the fly, which a client looking up
    // a key after the change is undone would read as no key at all.
    int Map_Spare_Key(const std::string& keysyms) const {
        std::istringstream keymap(X("xmodmap -pke"));
        int spare = 0;
        for (std::string line; std::getline(keymap, line);) {
            int code = 0;
            char rest[2] = {};
            if (std::sscanf(line.c_str(), "keycode %d =%1s", &code, rest) == 1) spare = code;
        }
        if (spare == 0) return 0;
        std::string entry = "keycode " + std::to_string(spare) + " = " + keysyms;
        X("xmodmap -e " + Shell_Quote(entry));
        char shown[32];
        std::snprintf(shown, sizeof shown, "keycode %3d = ", spare);  // as xmodmap lists it
        const std::string prefix = shown + keysyms;
        bool mapped = Wait_Until([&] {
            std::istringstream now(X("xmodmap -pke"));
            for (std::string line; std::getline(now, line);)
                if (line.rfind(prefix, 0) == 0) return true;
            return false;
        });
        return mapped ? spare : 0;
    }
    std::string Log() const { return Read_File(dir_ + "/log"); }

    static constexpr const char* Title = "latin1-e2e";
    std::string dir_, display_;
    platform::window::testing::Xvfb x_server_;
    pid_t xterm_ = 0;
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
    // Until the demo's first screen is logged whole and drawn to its last
    // cell, the status bar's right end: xterm draws in the order it reads,
    // so the picture then holds the whole screen.
    bool drawn_whole = Wait_Until([&] {
        if (Log().find(" t type") == std::string::npos) return false;
        shot = Screenshot();
        if (shot.width == 0 || shot.width % 80 != 0 || shot.height % 25 != 0) return false;
        return Cyanish(shot.Pixel(shot.width - 1, shot.height - 1));
    });
    ASSERT_GT(shot.width, 0) << "no screenshot of the xterm";
    EXPECT_TRUE(drawn_whole) << "the status bar never reached the window's right end";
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

    // E acute, typed as a user would on a key that bears it: xterm sends
    // its Latin-1 byte, the demo shows the key's word.
    const int e_acute = Map_Spare_Key("eacute Eacute");
    ASSERT_NE(e_acute, 0) << "no spare keycode took e acute";
    ASSERT_EQ(Log().find("0082"), std::string::npos);
    Press(std::to_string(e_acute));
    EXPECT_TRUE(Wait_Until([&] { return Log().find("0082") != std::string::npos; })) << "e acute is 82h";
    Press("q");
    EXPECT_TRUE(Wait_Until([&] { return Read_File(dir_ + "/status").find('\n') != std::string::npos; }));
    EXPECT_EQ(Read_File(dir_ + "/status"), "STATUS=0\n");
}

#ifdef APPLY_PATH
// apply in the Latin-1 xterm: a form saved for the handle J, e acute,
// pound, n tilde (typed on keys that bear them) is named in Latin-1, as
// ls there shows it, not in UTF-8.
TEST_F(InXterm, ApplyNamesTheSavedFileInTheLocalesCodeset) {
    const int e_acute = Map_Spare_Key("eacute"), pound = Map_Spare_Key("sterling"), n_tilde = Map_Spare_Key("ntilde");
    ASSERT_TRUE(e_acute && pound && n_tilde) << "no spare keycodes";
    const std::string folder = dir_ + "/saved";
    Run_Command("mkdir " + folder);
    Start_Xterm(APPLY_PATH, folder);
    ASSERT_TRUE(Wait_Until([&] { return Log().find("Fill Out An App") != std::string::npos; })) << "no menu";
    Press("Return");
    ASSERT_TRUE(Wait_Until([&] { return Log().find("QUiT TO MAiN") != std::string::npos; })) << "no form";
    Press("J " + std::to_string(e_acute) + " " + std::to_string(pound) + " " + std::to_string(n_tilde));
    ASSERT_TRUE(Wait_Until([&] { return Log().find("J\xe9\xa3\xf1") != std::string::npos; })) << "the handle shown";
    Press("F10");
    std::string listed;
    EXPECT_TRUE(Wait_Until([&] { return !(listed = Run_Command("ls " + Shell_Quote(folder))).empty(); }));
    EXPECT_EQ(listed, "J\xe9\xa3\xf1-cod.zor\n");
    Press("alt+x");
    EXPECT_TRUE(Wait_Until([&] { return Read_File(dir_ + "/status").find('\n') != std::string::npos; }));
    EXPECT_EQ(Read_File(dir_ + "/status"), "STATUS=0\n");
}
#endif

}  // namespace
}  // namespace platform::terminal
