/*
 * Reads the process's arguments, turns them into window options, opens the window and runs the
 * program's main function in it. Options are parsed before a window exists, so a bad one ends the
 * process with status 2, while a window that cannot open gives 1. The failing step fills an error
 * string and its caller prints it to stderr.
 */
#include "platform/front_ends/window/window_entry.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/front_ends/program_entry.h"
#include "platform/run_time/program.h"

namespace platform::window {

std::optional<WindowOptions> Parse_Window_Options(const std::vector<std::string>& args, std::string& error) {
    WindowOptions options;
    for (const std::string& a : args) {
        if (a == "--square-pixels") {
            options.square_pixels = true;
        } else if (a == "--full-screen") {
            options.full_screen = true;
        } else {
            error = "unknown option " + a + " (the window takes --square-pixels and --full-screen)";
            return std::nullopt;
        }
    }
    return options;
}

int Run_In_Window(const std::function<void()>& main, const WindowOptions& options, const std::string& title,
                  const MachineConfig& config) {
    WindowFrontEnd front_end(options);
    std::string error;
    if (!front_end.Open(title, error)) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return 1;
    }
    ProgramResult result = Run_Program(front_end, config, main);
    front_end.Close();
    // A negative status becomes 1; zero and positive ones pass through unchanged.
    return result.exit_status < 0 ? 1 : result.exit_status;
}

}  // namespace platform::window

namespace platform {

namespace {

// The process's arguments after its name, from the kernel's copy, so that
// the programs' own main() stays as it is for every front end.
std::vector<std::string> Command_Line_Arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : all) {
        // Every argument ends in a zero byte, so "apply-vga\0--full-screen\0" gives two strings.
        // An empty argument is kept, and the parser then refuses it.
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Drops the program's name; the list is empty if the file could not be read, and the defaults
    // then apply.
    if (!args.empty()) args.erase(args.begin());
    return args;
}

}  // namespace

// The programs built for the window link this entry instead of the
// terminal's.
int Program_Entry(const std::function<void()>& main, const MachineConfig& config) {
    std::string error;
    std::optional<window::WindowOptions> options = window::Parse_Window_Options(Command_Line_Arguments(), error);
    if (!options) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return 2;
    }
    std::string title = program_invocation_short_name;
    // "apply-vga" is titled "apply"; error messages keep the full name.
    if (title.ends_with("-vga")) title.resize(title.size() - 4);
    return window::Run_In_Window(main, *options, title, config);
}

}  // namespace platform
