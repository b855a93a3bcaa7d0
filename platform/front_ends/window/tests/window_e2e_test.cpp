// End-to-end: apply-vga and the window demo in a real X window (Xvfb),
// keys typed with xdotool through the X server, pictures taken with xwd.
// Skipped when Xvfb, xdotool or xwd is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/picture/font.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output_Of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// A private X server for the tests of one fixture.
class Xvfb {
public:
    bool Start() {
        for (int display = 90 + getpid() % 100; display < 400; display += 7) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(display) + "-lock")) continue;
            pid_ = fork();
            if (pid_ == 0) {
                int null = open("/dev/null", O_RDWR);
                dup2(null, 1);
                dup2(null, 2);
                const std::string name = ":" + std::to_string(display);
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100; ++i) {
                if (fs::exists(socket)) {
                    name_ = ":" + std::to_string(display);
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            Stop();
        }
        return false;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    ~Xvfb() { Stop(); }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A program started in the window, its output kept in a file.
class Program {
public:
    Program(const std::string& display, const std::string& path, const std::vector<std::string>& args,
            const fs::path& cwd, const std::string& audio_file = "")
        : display_(display), out_(cwd / "stdout.txt") {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(126);
            int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            setenv("DISPLAY", display.c_str(), 1);
            // The X libraries SDL loads keep a few small blocks to the end
            // and are unloaded before the leak check can name them; the
            // front end's own memory is checked by its tests in-process.
            const char* asan = getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
            if (audio_file.empty()) {
                setenv("SDL_AUDIODRIVER", "dummy", 1);
            } else {
                setenv("SDL_AUDIODRIVER", "disk", 1);
                setenv("SDL_DISKAUDIOFILE", audio_file.c_str(), 1);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(path.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    std::string X(const std::string& command) const {
        return Output_Of("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
    }

    // The program's window, once it is mapped.
    std::string Window(double seconds = 20) {
        const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (Clock::now() < until) {
            std::istringstream ids(X("xdotool search --onlyvisible --pid " + std::to_string(pid_)));
            std::string id, last;
            while (ids >> id) last = id;
            if (!last.empty()) {
                window_ = last;
                return last;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }
    std::string Title() const { return X("xdotool getwindowname " + window_); }
    bool Wait_For_Title(const std::string& part, double seconds) const {
        const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (Clock::now() < until) {
            if (Title().find(part) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void Keys(const std::string& xdotool_arguments) const {
        X("xdotool windowfocus --sync " + window_);
        X("xdotool " + xdotool_arguments);
    }
    std::optional<int> Wait_Exit(double seconds) {
        const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (Clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    std::string Output() const {
        std::ifstream in(out_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string display_;
    fs::path out_;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string window_;
};

// A picture of a window from xwd (32 bits a pixel, TrueColor).
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

std::optional<Shot> Take_Shot(const Program& program, const std::string& window, const fs::path& file) {
    program.X("xwd -silent -id " + window + " -out '" + file.string() + "'");
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 100) return std::nullopt;
    auto card = [&](std::size_t i) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + i * 4;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    };
    const std::uint32_t header = card(0), width = card(4), height = card(5), byte_order = card(7);
    const std::uint32_t bits = card(11), line = card(12), red = card(14), colours = card(19);
    if (bits != 32 || red != 0xFF0000) return std::nullopt;
    const std::size_t start = header + colours * 12;
    if (data.size() < start + std::size_t(line) * height) return std::nullopt;
    Shot shot;
    shot.width = int(width);
    shot.height = int(height);
    shot.pixels.resize(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + start + y * line + x * 4;
            std::uint32_t v = byte_order == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24)
                                              : (std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
            shot.pixels[std::size_t(y) * width + x] = v & 0xFFFFFF;
        }
    }
    return shot;
}

// The 8x16 dots of text cell (Column, Row) (0-based) in a picture with
// square pixels at Scale: true where the dot is not the background.
std::array<std::uint8_t, 16> Cell_Rows(const Shot& shot, int column, int row, int scale, std::uint32_t background) {
    std::array<std::uint8_t, 16> rows{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            if (shot.At((column * 9 + x) * scale, (row * 16 + y) * scale) != background)
                rows[std::size_t(y)] |= std::uint8_t(0x80 >> x);
    return rows;
}

class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("Xvfb") || !Have("xdotool") || !Have("xwd")) GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
        if (!x_.Start()) GTEST_SKIP() << "Xvfb did not start";
        char dir[] = "/tmp/window_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    Xvfb x_;
    fs::path dir_;
};

TEST_F(WindowEndToEnd, ApplyVgaEndsItsIntroWithTheCustomGlyphsOnScreen) {
    Program apply(x_.Name(), APPLY_VGA_PATH, {"--square-pixels"}, dir_);
    const std::string window = apply.Window();
    ASSERT_FALSE(window.empty()) << "no window";
    EXPECT_EQ(apply.Title(), "apply\n");
#ifndef APPLY_HAS_FORMS
    // The program as it is now ends after the intro; the window keeps the
    // last picture until a key.
    ASSERT_TRUE(apply.Wait_For_Title("ended", 20)) << apply.Title();
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
#endif
    const std::optional<Shot> shot = Take_Shot(apply, window, dir_ / "intro.xwd");
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, 1440);  // two whole steps on a 1600x1000 screen
    ASSERT_EQ(shot->height, 800);

    picture::Font standard = picture::Standard_Font(), custom;
    std::string error;
    ASSERT_TRUE(picture::Load_Glyph_Art(CUSTOM_GLYPHS_PATH, standard, custom, error)) << error;
    // Row 7 reads "iNiTiALiZiNG..." and row 9 "EGA/VGA System Detected..",
    // drawn in the program's glyphs.
    const struct {
        int row;
        std::string text;
    } lines[] = {{6, "iNiTiALiZiNG..."}, {8, "EGA/VGA System Detected.."}};
    int differing = 0;
    for (const auto& line : lines) {
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            const std::uint8_t code = std::uint8_t(line.text[i]);
            if (code == ' ') continue;
            const std::array<std::uint8_t, 16> seen = Cell_Rows(*shot, int(i), line.row, 2, 0x000000);
            const std::uint8_t* want = custom.Glyph(code);
            for (int r = 0; r < 16; ++r)
                EXPECT_EQ(seen[std::size_t(r)], want[r]) << "'" << char(code) << "' row " << r << " of line " << line.row;
            if (!custom.Same_Glyph(standard, code)) ++differing;
        }
    }
    EXPECT_GT(differing, 10) << "the custom glyphs should differ from the standard ones";
#ifndef APPLY_HAS_FORMS
    apply.Keys("key space");
    EXPECT_EQ(apply.Wait_Exit(10), std::optional<int>(0));
#endif
}

TEST_F(WindowEndToEnd, KeysTypedInTheWindowReachTheProgramAsBiosWords) {
    Program demo(x_.Name(), WINDOW_DEMO_PATH, {"--square-pixels"}, dir_);
    ASSERT_FALSE(demo.Window().empty()) << "no window";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    demo.Keys("key --delay 30 a shift+a shift+Tab ctrl+Left ctrl+Right alt+x F10 shift+F1 ctrl+F2 alt+F12 Home");
    demo.Keys("keydown Alt_L key --delay 30 KP_End KP_Prior KP_Right keyup Alt_L");
    demo.Keys("key --delay 30 ctrl+End Escape");
    ASSERT_TRUE(demo.Wait_For_Title("ended", 10)) << demo.Output();
    EXPECT_EQ(demo.Output(),
              "1E61\n1E41\n0F00\n7300\n7400\n2D00\n4400\n5400\n5F00\n8C00\n4700\n00C4\n7500\n011B\n");
    demo.Keys("key space");
    EXPECT_EQ(demo.Wait_Exit(10), std::optional<int>(0));
}

TEST_F(WindowEndToEnd, TheDemoShowsAGlyphLoadedIntoPlaneTwoAtOnce) {
    Program demo(x_.Name(), WINDOW_DEMO_PATH, {"--square-pixels"}, dir_);
    const std::string window = demo.Window();
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    demo.Keys("key g");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::optional<Shot> shot = Take_Shot(demo, window, dir_ / "glyph.xwd");
    ASSERT_TRUE(shot.has_value());
    // Code 41h sits at column 8 + (65 % 32) * 2 - 1 = 9, row 3 + 2 - 1 = 4 (0-based).
    const std::array<std::uint8_t, 16> box = {0x00, 0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                                              0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF, 0x00};
    EXPECT_EQ(Cell_Rows(*shot, 9, 4, 2, 0x000000), box);
    demo.Keys("key Escape");
    ASSERT_TRUE(demo.Wait_For_Title("ended", 10));
    demo.Keys("key space");
    EXPECT_EQ(demo.Wait_Exit(10), std::optional<int>(0));
}

#ifdef APPLY_HAS_FORMS
TEST_F(WindowEndToEnd, KeysReachAFormAndF10WritesTheFileThenAltXEndsWithZero) {
    Program apply(x_.Name(), APPLY_VGA_PATH, {"--square-pixels"}, dir_);
    ASSERT_FALSE(apply.Window().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // the intro
    apply.Keys("key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    apply.Keys("type --delay 30 'The Dark Lord'");
    apply.Keys("key F10");
    const fs::path saved = dir_ / "TheD-cod.zor";
    for (int i = 0; i < 100 && !fs::exists(saved); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(saved));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    apply.Keys("key alt+x");
    ASSERT_TRUE(apply.Wait_For_Title("ended", 20));
    apply.Keys("key space");
    EXPECT_EQ(apply.Wait_Exit(10), std::optional<int>(0));
}
#endif

}  // namespace
