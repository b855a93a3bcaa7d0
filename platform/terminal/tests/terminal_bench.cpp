// Figures of the terminal front end, measured in tmux at 80x25 with
// truecolor, each printed beside its target: bytes written per typed
// character, CPU used while the program waits for a key, bytes written
// while nothing changes, the two fades' time and bytes, start to the first
// line, peak resident memory.  Runs the front end's demo (or the program
// given as the first argument, which must behave like it).
//
//   terminal_bench [program] [idle-seconds]
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/terminal/tests/tmux_session.h"

using platform::terminal::testing::TmuxSession;

namespace {

double Cpu_Seconds(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream in(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long Peak_Resident_Kb(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

double Seconds_Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Waits until the log stops growing for Quiet_Ms.
std::size_t Settled_Bytes(const TmuxSession& tmux, int quiet_ms = 150) {
    std::size_t last = tmux.Output_Bytes();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms));
        std::size_t now = tmux.Output_Bytes();
        if (now == last) return now;
        last = now;
    }
    return last;
}

void Figure(const char* name, double value, const char* unit, const char* target) {
    std::printf("%-44s %10.3f %-6s (target: %s)\n", name, value, unit, target);
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : TERMINAL_DEMO_PATH;
    int idle_seconds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (!TmuxSession::Available()) {
        std::fprintf(stderr, "terminal_bench: tmux is not installed\n");
        return 1;
    }
    TmuxSession tmux;
    auto started = std::chrono::steady_clock::now();
    tmux.Start(program, "COLORTERM=truecolor", true);
    long long seen_ns = 0;
    while (Seconds_Since(started) < 10) {
        if (tmux.Screen().find("Terminal demo") != std::string::npos) {
            timespec t{};
            clock_gettime(CLOCK_REALTIME, &t);
            seen_ns = t.tv_sec * 1000000000ll + t.tv_nsec;
            break;
        }
    }
    // From the moment the script started the program to the capture that
    // first showed its first line (the capture's own time included).
    double first_line = double(seen_ns - tmux.Started_Ns()) / 1e9;
    int pid = tmux.Pid();
    tmux.Wait_For("Keys:");
    Settled_Bytes(tmux);

    std::printf("terminal front end, tmux %dx%d, truecolor, program %s\n", 80, 25, program.c_str());
    Figure("start to the first line (upper bound)", first_line * 1000, "ms", "under 20 ms");

    // Waiting at a key read: CPU and bytes over the idle time, with the
    // demo's blinking line steady (blinking repaints twice a phase).
    tmux.Send_Keys("n");
    tmux.Wait_For("316E");
    Settled_Bytes(tmux);
    double cpu_before = Cpu_Seconds(pid);
    std::size_t bytes_before = tmux.Output_Bytes();
    std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
    double cpu_idle = Cpu_Seconds(pid) - cpu_before;
    char label[64];
    std::snprintf(label, sizeof label, "CPU seconds while waiting %d s for a key", idle_seconds);
    Figure(label, cpu_idle, "s", "under 0.05");
    Figure("bytes written while nothing changes", double(tmux.Output_Bytes() - bytes_before), "bytes", "0");

    // Typing into a field, one character at a time.
    tmux.Send_Keys("t");
    std::size_t before_typing = Settled_Bytes(tmux);
    const std::string text = "TheDarkLordOfCoders";
    std::string typed;
    for (char c : text) {
        tmux.Send_Keys(std::string(1, c));
        typed += c;
        tmux.Wait_For(typed, 2000);
    }
    std::size_t typing = Settled_Bytes(tmux) - before_typing;
    Figure("bytes written per typed character", double(typing) / double(text.size()), "bytes", "at most 10");
    tmux.Send_Keys("Enter");
    Settled_Bytes(tmux);

    // Two fades of 63 steps of 5 ms; a key typed meanwhile shows when they end.
    std::size_t before_fade = tmux.Output_Bytes();
    auto fade_start = std::chrono::steady_clock::now();
    tmux.Send_Keys("f");
    tmux.Send_Keys("z");
    tmux.Wait_For("2C7A", 10000);
    double fade = Seconds_Since(fade_start);
    std::size_t fade_bytes = Settled_Bytes(tmux) - before_fade;
    Figure("two fades: time (incl. key echo)", fade * 1000, "ms", "630 ms within 10%");
    Figure("two fades: bytes written", double(fade_bytes) / 1024.0, "KB", "under 100 KB");

    Figure("peak resident memory", double(Peak_Resident_Kb(pid)) / 1024.0, "MB", "under 8 MB");
    tmux.Send_Keys("q");
    tmux.Wait_For_End();
    return 0;
}
