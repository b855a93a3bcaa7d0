// Figures of the window front end under Xvfb (prints them; not a test):
// start to the first picture, CPU while apply waits at its main menu
// (nothing blinking) and in a form (the cursor blinking), the same for the
// demo, with the wakeups of its threads, peak memory, and the speaker's
// openings (it rests in a silence; a beep after one opens it again).  Run
// from a Release build: window_bench [idle seconds]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "test_support/x_session.h"

namespace {

using namespace platform::window::testing;

// User and system CPU seconds of process Pid so far.
double Cpu_Seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14 || i == 15) ticks += std::stod(f);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::string Status_Line(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return line;
    return key + " ?";
}

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Seconds from T until the window shows something other than black.
double Until_Picture(Program& p, const std::string& window, const fs::path& dir, Clock::time_point t) {
    for (int i = 0; i < 500; ++i) {
        if (std::optional<Shot> shot = Take_Shot(p, window, dir / "probe.xwd")) {
            for (std::uint32_t v : shot->pixels)
                if (v != 0) return Since(t);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// What the window wrote at its end (WINDOW_BENCH_FIGURES), then forgotten.
std::string Read_Figures(const fs::path& dir) {
    std::ifstream in(dir / "figures.txt");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(dir / "figures.txt");
    return all.empty() ? "no figures\n" : all;
}

// Times the threads of process Pid living now were woken (switched to
// after a wait), all together, and how many threads they are.
std::pair<long, int> Wakeups(pid_t pid) {
    long wakeups = 0;
    int threads = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) wakeups += std::stol(line.substr(24));
        ++threads;
    }
    return {wakeups, threads};
}

void Idle_Cpu(Program& p, const char* what, int seconds) {
    const double before = Cpu_Seconds(p.Pid());
    const long wakeups_before = Wakeups(p.Pid()).first;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = Cpu_Seconds(p.Pid()) - before;
    const auto [wakeups, threads] = Wakeups(p.Pid());
    std::printf("  CPU while waiting %d s, %s: %.3f CPU-s, %ld wakeups, %d thread%s at its end\n", seconds, what, cpu,
                wakeups - wakeups_before, threads, threads == 1 ? "" : "s");
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (!Have("Xvfb") || !Have("xdotool") || !Have("xwd")) {
        std::fprintf(stderr, "window_bench: needs Xvfb, xdotool and xwd\n");
        return 1;
    }
    Xvfb x;
    if (!x.Start()) {
        std::fprintf(stderr, "window_bench: Xvfb did not start\n");
        return 1;
    }
    char dir_template[] = "/tmp/window_bench_XXXXXX";
    const fs::path dir = mkdtemp(dir_template);
    setenv("WINDOW_BENCH_FIGURES", (dir / "figures.txt").c_str(), 1);

    for (const bool square : {false, true}) {
        const auto t0 = Clock::now();
        Program apply(x.Name(), APPLY_VGA_PATH,
                      square ? std::vector<std::string>{"--square-pixels"} : std::vector<std::string>{}, dir);
        const std::string window = apply.Window();
        std::printf("apply-vga (%s)\n  start to the window: %.0f ms\n", square ? "--square-pixels" : "4:3",
                    Since(t0) * 1000);
        std::printf("  start to the first picture: %.0f ms\n", Until_Picture(apply, window, dir, t0) * 1000);
        // The intro lasts 1.5 s; the menu is up well before 3 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000) - (Clock::now() - t0));
        std::printf("  at the main menu after %.2f s, %.3f CPU-s so far\n", Since(t0), Cpu_Seconds(apply.Pid()));
        Idle_Cpu(apply, "the main menu, nothing blinking", seconds);
        apply.Keys("key Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        Idle_Cpu(apply, "the coder form, the cursor blinking", seconds);
        std::printf("  %s\n", Status_Line(apply.Pid(), "VmHWM").c_str());
        // A key the form refuses beeps, after the long silence above.
        apply.Keys("key F3");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        apply.Keys("key Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double before_fades = Cpu_Seconds(apply.Pid());
        const auto fades_start = Clock::now();
        apply.Keys("key alt+x");
        apply.Wait_For_Title("ended", 20);
        std::printf("  Alt-X to the credits (the closing fades): %.2f s, %.3f CPU-s\n", Since(fades_start),
                    Cpu_Seconds(apply.Pid()) - before_fades);
        apply.Keys("key space");
        apply.Wait_Exit(10);
        // The front end's own count: the fades follow Alt-X, the last key.
        std::istringstream figures(Read_Figures(dir));
        std::string whole, fades, speaker;
        std::getline(figures, whole);
        std::getline(figures, fades);
        std::getline(figures, speaker);
        std::printf("  the closing fades: %s\n  the whole run: %s\n  %s\n", fades.c_str(), whole.c_str(),
                    speaker.c_str());
    }
    {
        const auto t0 = Clock::now();
        Program demo(x.Name(), WINDOW_DEMO_PATH, {}, dir);
        const std::string window = demo.Window();
        std::printf("window_demo (4:3)\n  start to the first picture: %.0f ms\n",
                    Until_Picture(demo, window, dir, t0) * 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Idle_Cpu(demo, "a key read, the cursor blinking in a field", seconds);
        demo.Keys("key h");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Idle_Cpu(demo, "a key read, no cursor, nothing blinking (as at a menu)", seconds);
        std::printf("  %s\n", Status_Line(demo.Pid(), "VmHWM").c_str());
        demo.Keys("key Escape");
        demo.Wait_For_Title("ended", 10);
        demo.Keys("key space");
        demo.Wait_Exit(10);
    }
    {
        Program demo(x.Name(), WINDOW_DEMO_PATH, {"--square-pixels"}, dir);
        demo.Window();
        std::printf("window_demo (--square-pixels)\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Idle_Cpu(demo, "a key read, the cursor blinking in a field", seconds);
        demo.Keys("key Escape");
        demo.Wait_For_Title("ended", 10);
        demo.Keys("key space");
        demo.Wait_Exit(10);
    }
    fs::remove_all(dir);
    return 0;
}
