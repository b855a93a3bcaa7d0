// Figures of the terminal front end, measured in tmux at 80x25 with
// truecolor, each printed beside its target: bytes written per typed
// character, CPU used while the program waits for a key, bytes written
// while nothing changes, the two fades' time and bytes, bytes per move to
// the next field against the two field repaints, the time from a key to
// the first byte of the reply, start to the first line, peak resident
// memory.  Runs the front end's demo (or the program given as the first
// argument, which must behave like it), then apply: start to the intro's
// first line, the intro's steps, CPU and bytes while its main menu waits,
// bytes per character typed and per Tab in its coder form, its exit
// sequence's two fades, its peak resident memory.
//
//   terminal_bench [program] [idle-seconds] [apply]
//   terminal_bench --max-rss FILE PROGRAM   (runs PROGRAM, then writes its
//                                            peak resident KB to FILE)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/front_ends/demo/demo_fields.h"
#include "test_support/tmux_session.h"

using platform::terminal::testing::TmuxSession;
namespace testing = platform::terminal::testing;

namespace {

// Every tmux server the bench starts is stopped again, however it ends:
// each session's destructor runs on a fault (an exception) and on Ctrl-C
// or a kill, which ends the bench's next pause as a fault.
volatile std::sig_atomic_t stop_signal = 0;

template <class Duration>
void Pause(Duration d) {
    auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
        if (stop_signal) throw std::runtime_error("stopped by signal " + std::to_string(stop_signal));
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
    }
}

// The CPU a process has used so far; 0 once it is gone (its stat empty).
double Cpu_Seconds(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 > stat.size()) return 0;
    std::istringstream in(stat.substr(name_end + 2));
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
        Pause(std::chrono::milliseconds(quiet_ms));
        std::size_t now = tmux.Output_Bytes();
        if (now == last) return now;
        last = now;
    }
    return last;
}

void Figure(const char* name, double value, const char* unit, const char* target) {
    std::printf("%-44s %10.3f %-6s (target: %s)\n", name, value, unit, target);
}

long long Realtime_Ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000ll + t.tv_nsec;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The colours of the standard palette, as the renderer sends them.
constexpr const char* StandardColours[16] = {
    "0;0;0",    "0;0;170",   "0;170;0",   "0;170;170",  "170;0;0",   "170;0;170",  "170;85;0",   "170;170;170",
    "85;85;85", "85;85;255", "85;255;85", "85;255;255", "255;85;85", "255;85;255", "255;255;85", "255;255;255"};

// What a move to the next field needs at the least: each of the two fields
// repainted whole in its new colours, that is a cursor position, one pen
// with both colours in truecolor and the field's 30 characters.  Nothing
// else is counted (not the cursor's move into the new field, not the
// synchronized-output brackets).
std::size_t Field_Repaints_Bytes() {
    std::size_t bytes = 0;
    for (int i = 0; i < 2; ++i) {
        const testing::DemoField& f = testing::DemoFields[i];
        std::uint8_t a = i == 0 ? testing::DemoFieldNormal : testing::DemoFieldHighlight;
        std::string repaint = "\x1b[" + std::to_string(f.y) + ";" + std::to_string(f.x) + "H" + "\x1b[38;2;" +
                              StandardColours[a & 0x0F] + ";48;2;" + StandardColours[(a >> 4) & 0x07] + "m" +
                              std::string(testing::DemoFieldWidth, 'x');
        bytes += repaint.size();
    }
    return bytes;
}

// Runs Program as a child and writes its peak resident memory (KB, from
// the kernel's account of the child) to File; ends as the child did.
int Run_For_Max_Rss(const char* file, char** program) {
    pid_t child = ::fork();
    if (child == 0) {
        ::execv(program[0], program);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    std::ofstream(file) << usage.ru_maxrss << "\n";
    if (WIFSIGNALED(status)) ::raise(WTERMSIG(status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::string Self_Path() {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

// Starts Program in Tmux only once the session is fully set up and its
// output is logged: a script waits for a go file, notes the time and execs
// the program (same pid).  Returns CLOCK_REALTIME ns of the note, just
// before the exec.
long long Start_When_Ready(TmuxSession& tmux, const std::string& program) {
    std::string base = "/tmp/bench-go-" + std::to_string(::getpid());
    std::string go = base + ".go", t0 = base + ".t0", script = base + ".sh";
    std::remove(go.c_str());
    std::remove(t0.c_str());
    std::ofstream(script) << "#!/bin/sh\nwhile [ ! -e " << go << " ]; do sleep 0.001; done\ndate +%s%N > " << t0
                          << "\nexec " << testing::Shell_Quote(program) << "\n";
    ::chmod(script.c_str(), 0755);
    tmux.Start(script, "COLORTERM=truecolor", true);
    std::ofstream{go};
    long long ns = 0;
    for (int i = 0; i < 5000 && !ns; ++i) {
        std::ifstream f(t0);
        if (!(f >> ns)) Pause(std::chrono::microseconds(200));
    }
    std::remove(go.c_str());
    std::remove(t0.c_str());
    std::remove(script.c_str());
    return ns;
}

// The first time Text shows in the pane's output log (CLOCK_REALTIME ns),
// the log polled every 100 us; 0 after 10 s.
long long Seen_In_Log(const TmuxSession& tmux, const std::string& text) {
    auto begun = std::chrono::steady_clock::now();
    while (Seconds_Since(begun) < 10) {
        std::ifstream f(tmux.Output_Log(), std::ios::binary);
        std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (log.find(text) != std::string::npos) return Realtime_Ns();
        Pause(std::chrono::microseconds(100));
    }
    return 0;
}

// The first ten fields of apply's coder form, in their order: two columns
// of five, 21 characters wide (forms/form_catalogue.forms).
struct CoderField {
    int x, y;
};
constexpr CoderField CoderFields[10] = {{15, 9}, {15, 10}, {15, 11}, {15, 12}, {15, 13},
                                        {58, 9}, {58, 10}, {58, 11}, {58, 12}, {58, 13}};
constexpr int CoderFieldWidth = 21;

// What a Tab from empty field From to empty field From + 1 needs at the
// least: each field repainted whole in its new colours (the one left light
// cyan on black, the one entered white on blue), that is a cursor position,
// one pen with both colours in truecolor and its 21 dots (U+00B7, two bytes
// each in UTF-8).
std::size_t Coder_Tab_Repaints_Bytes(int from) {
    std::size_t bytes = 0;
    for (int i = 0; i < 2; ++i) {
        const CoderField& f = CoderFields[from + i];
        std::string repaint = "\x1b[" + std::to_string(f.y) + ";" + std::to_string(f.x) + "H" + "\x1b[38;2;" +
                              (i == 0 ? StandardColours[11] : StandardColours[15]) + ";48;2;" +
                              (i == 0 ? StandardColours[0] : StandardColours[1]) + "m";
        bytes += repaint.size() + 2 * CoderFieldWidth;
    }
    return bytes;
}

// apply itself: start to the intro's first line, the intro's steps, the
// main menu waiting, typing and Tab in the coder form, the exit sequence's
// two fades, peak memory.
void Apply_Figures(const std::string& apply, int idle_seconds) {
    const std::string first_line = "iNiTiALiZiNG...", second_line = "EGA/VGA System Detected..";
    const std::string menu_prompt = "Slap Enter Over Your Choice", form_status = "[ESC] QUiT TO MAiN";
    std::printf("\napply, tmux 80x25, truecolor, program %s\n", apply.c_str());
    std::vector<double> starts, shown, steps, menus;
    for (int run = 0; run < 7; ++run) {
        TmuxSession tmux;
        long long started = Start_When_Ready(tmux, apply);
        // The first line's bytes as tmux passes them on, then the first
        // capture that shows it (an upper bound by up to one capture).
        long long in_log = Seen_In_Log(tmux, first_line.substr(0, 10));
        long long seen_first = 0;
        while (!seen_first && double(Realtime_Ns() - started) < 10e9)
            if (tmux.Screen().find(first_line) != std::string::npos) seen_first = Realtime_Ns();
        long long seen_second = Seen_In_Log(tmux, "etected..");
        long long seen_menu = Seen_In_Log(tmux, menu_prompt);
        starts.push_back(double(in_log - started) / 1e6);
        shown.push_back(double(seen_first - started) / 1e6);
        steps.push_back(double(seen_second - in_log) / 1e6);
        menus.push_back(double(seen_menu - started) / 1e6);
        tmux.Send_Keys("M-x");
        tmux.Wait_For_End(10000);
    }
    // One capture's own time, for reading the figures above.
    TmuxSession idle;
    idle.Start("/bin/true");
    std::vector<double> captures;
    for (int i = 0; i < 20; ++i) {
        auto t = std::chrono::steady_clock::now();
        idle.Screen();
        captures.push_back(Seconds_Since(t) * 1000);
    }
    Figure("start to the intro's first line (median of 7)", Median(starts), "ms", "under 20 ms");
    Figure("  the same, worst of 7", *std::max_element(starts.begin(), starts.end()), "ms", "under 20 ms");
    Figure("  start to a capture showing it (median)", Median(shown), "ms", "under 20 ms (upper bound)");
    Figure("  one capture-pane's own time (median)", Median(captures), "ms", "included in the line above");
    Figure("intro: first line to second (median)", Median(steps), "ms", "750 ms");
    Figure("intro: start to the main menu (median)", Median(menus), "ms", "1500 ms, then the glyph load");

    // One whole run, logged, under a wrapper that notes apply's peak
    // resident memory: the menu waits, the coder form takes Tabs and typing,
    // Esc goes back to the menu and Alt-X ends the program.
    TmuxSession tmux;
    std::string wrapper = "/tmp/apply-bench-" + std::to_string(::getpid()) + ".sh";
    std::string rss_file = wrapper + ".rss";
    std::ofstream(wrapper) << "#!/bin/sh\nexec " << testing::Shell_Quote(Self_Path()) << " --max-rss "
                           << testing::Shell_Quote(rss_file) << " " << testing::Shell_Quote(apply) << "\n";
    ::chmod(wrapper.c_str(), 0755);
    Start_When_Ready(tmux, wrapper);
    tmux.Wait_For(menu_prompt, 10000);
    Settled_Bytes(tmux);
    // The wrapper waits for apply, its only child.
    int pid = 0;
    for (int i = 0; i < 100 && !pid; ++i) {
        std::ifstream children("/proc/" + std::to_string(tmux.Pid()) + "/task/" + std::to_string(tmux.Pid()) +
                               "/children");
        if (!(children >> pid)) Pause(std::chrono::milliseconds(10));
    }

    double cpu_before = Cpu_Seconds(pid);
    std::size_t bytes_before = tmux.Output_Bytes();
    Pause(std::chrono::seconds(idle_seconds));
    char label[64];
    std::snprintf(label, sizeof label, "main menu: CPU seconds while waiting %d s", idle_seconds);
    Figure(label, Cpu_Seconds(pid) - cpu_before, "s", "under 0.05");
    Figure("main menu: bytes written while waiting", double(tmux.Output_Bytes() - bytes_before), "bytes", "0");

    tmux.Send_Keys("Enter");
    tmux.Wait_For(form_status, 5000);
    Settled_Bytes(tmux);
    // Tab from field 1 to field 10, every field empty.
    double tab_bytes = 0, tab_baseline = 0, worst_ratio = 0;
    for (int from = 0; from < 9; ++from) {
        std::size_t before = Settled_Bytes(tmux, 50);
        tmux.Send_Keys("Tab");
        const CoderField& to = CoderFields[from + 1];
        for (int t = 0; t < 200 && (tmux.Display("#{cursor_y}") != std::to_string(to.y - 1) ||
                                    tmux.Display("#{cursor_x}") != std::to_string(to.x - 1));
             ++t)
            Pause(std::chrono::milliseconds(2));
        double bytes = double(Settled_Bytes(tmux, 50) - before);
        double baseline = double(Coder_Tab_Repaints_Bytes(from));
        tab_bytes += bytes;
        tab_baseline += baseline;
        worst_ratio = std::max(worst_ratio, bytes / baseline);
    }
    Figure("coder form: bytes per Tab to the next field", tab_bytes / 9, "bytes", "at most 1.2 x the two repaints");
    Figure("  the two field repaints (baseline, mean)", tab_baseline / 9, "bytes", "CUP + pen + 21 dots, each field");
    Figure("  ratio (mean)", tab_bytes / tab_baseline, "x", "at most 1.2");
    Figure("  ratio (worst Tab)", worst_ratio, "x", "at most 1.2");

    // Typing into field 10, one character at a time.
    std::size_t before_typing = Settled_Bytes(tmux);
    const std::string text = "TheDarkLordOfCoders";
    std::string typed;
    for (char c : text) {
        tmux.Send_Keys(testing::Shell_Quote(std::string(1, c)));
        typed += c;
        tmux.Wait_For(typed, 2000);
    }
    std::size_t typing = Settled_Bytes(tmux) - before_typing;
    Figure("coder form: bytes per typed character", double(typing) / double(text.size()), "bytes", "at most 10");

    // Back to the menu, then Alt-X: two fades of 63 steps of 5 ms, the
    // credits drawn between them, and the program's end.
    tmux.Send_Keys("Escape");
    tmux.Wait_For(menu_prompt, 5000);
    std::size_t before_fade = Settled_Bytes(tmux);
    // From just before send-keys (so the tmux client's start counts) to
    // the shell's line after the program in the pane's output log.
    long long fade_start = Realtime_Ns();
    tmux.Send_Keys("M-x");
    long long ended = Seen_In_Log(tmux, "STATUS=");
    std::size_t fade_bytes = Settled_Bytes(tmux) - before_fade;
    Figure("exit sequence: Alt-X to the end (two fades)", double(ended - fade_start) / 1e6, "ms", "630 ms within 10%");
    Figure("exit sequence: bytes written", double(fade_bytes) / 1024.0, "KB", "under 100 KB");

    tmux.Wait_For_End(10000);
    long rss_kb = -1;
    std::ifstream(rss_file) >> rss_kb;
    Figure("apply: peak resident memory (whole run)", double(rss_kb) / 1024.0, "MB", "under 8 MB");
    std::printf("apply ended with %d (0 expected)\n", tmux.Exit_Status());
    std::remove(wrapper.c_str());
    std::remove(rss_file.c_str());
}

int Bench(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--max-rss") return Run_For_Max_Rss(argv[2], argv + 3);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, [](int s) { stop_signal = s; });
    try {
        return Bench(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "terminal_bench: %s\n", e.what());
        return stop_signal ? 128 + stop_signal : 1;
    }
}

namespace {

// An empty argument is the default, as one not given.
const char* Argument(int argc, char** argv, int i) { return i < argc && argv[i][0] != '\0' ? argv[i] : nullptr; }

int Bench(int argc, char** argv) {
    const char* given = Argument(argc, argv, 1);
    std::string program = given ? given : TERMINAL_DEMO_PATH;
    int idle_seconds = Argument(argc, argv, 2) ? std::max(std::atoi(argv[2]), 1) : 3;
    const char* given_apply = Argument(argc, argv, 3);
    std::string apply = given_apply ? given_apply : APPLY_PATH;
    if (!TmuxSession::Available()) {
        std::fprintf(stderr, "terminal_bench: tmux is not installed\n");
        return 1;
    }
    TmuxSession tmux;
    long long started_ns = Start_When_Ready(tmux, program);
    auto started = std::chrono::steady_clock::now();
    long long seen_ns = 0;
    while (Seconds_Since(started) < 10) {
        if (tmux.Screen().find("Terminal demo") != std::string::npos) {
            seen_ns = Realtime_Ns();
            break;
        }
    }
    // From just before the program's exec to the capture that first showed
    // its first line (the capture's own time included).
    double first_line = double(seen_ns - started_ns) / 1e9;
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
    Pause(std::chrono::seconds(idle_seconds));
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

    // Moves between two fields: the first 'g' draws them; then each move
    // repaints both and puts the cursor into the field entered.
    tmux.Send_Keys("g");
    Settled_Bytes(tmux);
    const int moves = 20;
    std::size_t before_moves = tmux.Output_Bytes(), largest = 0;
    for (int i = 1; i <= moves; ++i) {
        std::size_t before = tmux.Output_Bytes();
        tmux.Send_Keys("g");
        std::string row = std::to_string(testing::DemoFields[i % 2].y - 1);
        for (int t = 0; t < 200 && tmux.Display("#{cursor_y}") != row; ++t) Pause(std::chrono::milliseconds(2));
        largest = std::max(largest, Settled_Bytes(tmux, 50) - before);
    }
    double per_move = double(tmux.Output_Bytes() - before_moves) / moves;
    double baseline = double(Field_Repaints_Bytes());
    Figure("bytes per move to the next field (mean)", per_move, "bytes", "at most 1.2 x the two repaints");
    Figure("  largest move", double(largest), "bytes", "at most 1.2 x the two repaints");
    Figure("  the two field repaints (baseline)", baseline, "bytes", "CUP + pen + 30 chars, each field");
    Figure("  ratio (mean)", per_move / baseline, "x", "at most 1.2");
    Figure("  ratio (largest move)", double(largest) / baseline, "x", "at most 1.2");

    // A key to the first byte of the reply: the key goes in with send-keys,
    // the reply is seen in the pane's output log.  The time from just
    // before send-keys is an upper bound (it includes starting the tmux
    // client); the time from its return a lower one (the key has reached
    // the pane by then, the reply may have too).
    std::vector<double> upper, lower;
    for (int i = 0; i < 20; ++i) {
        std::size_t before = Settled_Bytes(tmux, 50);
        auto sent = std::chrono::steady_clock::now();
        tmux.Send_Keys("x");
        auto returned = std::chrono::steady_clock::now();
        while (tmux.Output_Bytes() == before && Seconds_Since(sent) < 2) Pause(std::chrono::microseconds(100));
        auto replied = std::chrono::steady_clock::now();
        upper.push_back(std::chrono::duration<double, std::milli>(replied - sent).count());
        lower.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(replied - returned).count()));
    }
    Figure("key to the first byte of the reply (upper)", Median(upper), "ms", "median of 20; incl. tmux client");
    Figure("  from send-keys' return (lower)", Median(lower), "ms", "median of 20");

    Figure("peak resident memory", double(Peak_Resident_Kb(pid)) / 1024.0, "MB", "under 8 MB");
    tmux.Send_Keys("q");
    tmux.Wait_For_End();

    if (!apply.empty()) Apply_Figures(apply, idle_seconds);
    return 0;
}

}  // namespace
