#pragma once
// A private X server (Xvfb) and programs run in it, driven with xdotool and
// pictured with xwd: what the end-to-end tests in a window or an xterm
// and the window's benchmark share.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace platform::window::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Output_Of(const std::string& command) {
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
    // Xvfb picks a free display itself and tells its number on a pipe, so
    // servers started by tests running side by side never meet.  It writes
    // the number and its newline apart and dies of a broken pipe when the
    // newline finds the pipe closed: the whole line is read.  The server
    // never resets when its last client leaves, so a keymap set up for a
    // test stays in place.
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1600x1000x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string line;
        char c = 0;
        while (pid_ > 0 && line.size() < 16) {
            ssize_t n = read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            line += c;
        }
        close(fds[0]);
        if (line.empty() || c != '\n') {
            Stop();
            return false;
        }
        name_ = ":" + line;
        return true;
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
    pid_t Pid() const { return pid_; }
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

inline std::optional<Shot> Take_Shot(const Program& program, const std::string& window, const fs::path& file) {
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
inline std::array<std::uint8_t, 16> Cell_Rows(const Shot& shot, int column, int row, int scale,
                                              std::uint32_t background) {
    std::array<std::uint8_t, 16> rows{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            if (shot.At((column * 9 + x) * scale, (row * 16 + y) * scale) != background)
                rows[std::size_t(y)] |= std::uint8_t(0x80 >> x);
    return rows;
}

}  // namespace platform::window::testing
