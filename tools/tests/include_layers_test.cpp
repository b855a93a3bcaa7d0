// The include lines of every source file against the tree's layers: an
// include may point down, never up.
//
//   platform/pc         the virtual PC                 includes only itself
//   platform/run_time   the DOS-style run time         pc
//   platform/front_ends the hosts of the machine       pc, run_time
//   the programs' services, each on those below it:
//     screen, vga       run_time, pc
//     fields, menu      screen
//     forms             fields, screen
//     shell             forms, fields, menu, screen, vga
//     history           vga
//   test_support        the tests' shared harnesses    pc, run_time, front_ends,
//                                                      tools/picture
//   tools, bench        host tools and benchmarks: anything
//
// Front ends and programs stand side by side above the run time and do not
// include each other, with three kinds of files let through: a program's
// entry (main.cpp) and its end-to-end tests (*_e2e_test.cpp), which run it
// on a front end, include the front ends; a program's build-time generator
// (*_gen.cpp and the form-table reader) includes the generators' support in
// tools/.  Tests and fuzz targets (files in a tests/ or fuzz/ folder)
// include what their folder may, the headless front end, the shared
// harnesses (test_support/) and the picture library (tools/picture/, for
// reading screenshots); no folder's tests include another folder's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::set<std::string>>& Allowed() {
    static const std::map<std::string, std::set<std::string>> allowed = {
        {"platform/pc", {}},
        {"platform/run_time", {"platform/pc"}},
        {"platform/front_ends", {"platform/pc", "platform/run_time"}},
        {"screen", {"platform/pc", "platform/run_time"}},
        {"vga", {"platform/pc", "platform/run_time"}},
        {"fields", {"platform/pc", "platform/run_time", "screen"}},
        {"menu", {"platform/pc", "platform/run_time", "screen"}},
        {"forms", {"platform/pc", "platform/run_time", "screen", "fields"}},
        {"shell", {"platform/pc", "platform/run_time", "screen", "vga", "fields", "menu", "forms"}},
        {"history", {"platform/pc", "platform/run_time", "vga"}},
        {"test_support", {"platform/pc", "platform/run_time", "platform/front_ends"}},
        {"tools",
         {"platform/pc", "platform/run_time", "platform/front_ends", "screen", "vga", "fields", "menu", "forms",
          "shell", "history", "test_support"}},
        {"bench",
         {"platform/pc", "platform/run_time", "platform/front_ends", "screen", "vga", "fields", "menu", "forms",
          "shell", "history", "test_support"}},
    };
    return allowed;
}

// The layer of a path: its first folder, or the first two under platform/.
std::string Layer_Of(const std::string& path) {
    const auto slash = path.find('/');
    if (slash == std::string::npos) return "";
    const std::string first = path.substr(0, slash);
    if (first != "platform") return first;
    const auto second = path.find('/', slash + 1);
    return second == std::string::npos ? "" : path.substr(0, second);
}

bool In_Folder(const std::string& path, const std::string& folder) {
    return path.find("/" + folder + "/") != std::string::npos || path.rfind(folder + "/", 0) == 0;
}

bool Is_Test(const std::string& path) { return In_Folder(path, "tests") || In_Folder(path, "fuzz"); }

// A program's entry, or its end-to-end test: the program on a front end.
bool Is_Program_Entry(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    return name == "main.cpp" || (Is_Test(path) && std::regex_search(name, std::regex("_e2e_test\\.cpp$")));
}

bool Is_Generator(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    return std::regex_search(name, std::regex("(_gen\\.cpp|^form_table_file\\.(h|cpp))$"));
}

// Why File may not include Included; empty when it may.
std::string Violation(const std::string& file, const std::string& included) {
    const std::string from = Layer_Of(file);
    const std::string to = Layer_Of(included);
    if (Is_Test(included) && from != to)
        return file + " includes " + included + ": the tests of " + to +
               " are their own; shared harnesses are in test_support/";
    if (!Allowed().count(from) || !Allowed().count(to) || from == to) return "";
    if (Allowed().at(from).count(to)) return "";
    const bool program = from != "platform/pc" && from != "platform/run_time" && from != "platform/front_ends";
    if (to == "platform/front_ends" && program && Is_Program_Entry(file)) return "";
    if (to == "tools" && Is_Generator(file) && included.rfind("tools/generator_support.h", 0) == 0) return "";
    if (from == "test_support" && included.rfind("tools/picture/", 0) == 0) return "";  // reading screenshots
    if (Is_Test(file)) {
        if (to == "test_support") return "";
        if (included.rfind("platform/front_ends/headless/", 0) == 0) return "";
        if (included.rfind("tools/picture/", 0) == 0) return "";  // reading screenshots
    }
    return file + " includes " + included + ": " + from + " may not include " + to;
}

TEST(IncludeLayers, RulesCatchIncludesThatPointUp) {
    struct Case {
        const char* file;
        const char* included;
        bool allowed;
    };
    const Case cases[] = {
        {"platform/pc/machine.h", "platform/front_ends/front_end.h", false},
        {"platform/pc/machine.h", "platform/pc/host.h", true},
        {"platform/pc/vga.cpp", "platform/run_time/console.h", false},
        {"platform/run_time/console.cpp", "platform/pc/machine.h", true},
        {"platform/run_time/program.cpp", "platform/front_ends/headless/headless_front_end.h", false},
        {"platform/front_ends/terminal/terminal_entry.cpp", "platform/run_time/program.h", true},
        {"platform/front_ends/window/window_entry.cpp", "shell/apply.h", false},
        {"platform/front_ends/terminal/tests/terminal_e2e_test.cpp", "shell/apply.h", false},
        {"platform/front_ends/demo/terminal_demo.cpp", "shell/apply.h", false},
        {"bench/terminal_bench.cpp", "shell/apply.h", true},
        {"bench/terminal_bench.cpp", "test_support/tmux_session.h", true},
        {"screen/video.cpp", "fields/fields.h", false},
        {"screen/video.cpp", "platform/front_ends/headless/headless_front_end.h", false},
        {"fields/fields.cpp", "screen/video.h", true},
        {"forms/form_runner.cpp", "shell/apply.h", false},
        {"forms/form_runner.cpp", "tools/generator_support.h", false},
        {"forms/form_table_gen.cpp", "tools/generator_support.h", true},
        {"history/history.cpp", "shell/apply.h", false},
        {"history/history.cpp", "vga/palette.h", true},
        {"history/main.cpp", "platform/front_ends/program_entry.h", true},
        {"shell/apply_picture.cpp", "platform/front_ends/headless/headless_front_end.h", false},
        {"shell/tests/window_close_e2e_test.cpp", "platform/front_ends/window/window_front_end.h", true},
        {"shell/tests/main_menu_test.cpp", "platform/front_ends/window/window_front_end.h", false},
        {"shell/tests/apply_window_e2e_test.cpp", "test_support/x_session.h", true},
        {"history/tests/history_window_e2e_test.cpp", "shell/apply.h", false},
        {"shell/apply.cpp", "platform/front_ends/program_entry.h", false},
        {"screen/tests/video_test.cpp", "platform/front_ends/headless/headless_front_end.h", true},
        {"screen/tests/video_test.cpp", "platform/front_ends/terminal/terminal_front_end.h", false},
        {"shell/tests/apply_e2e_test.cpp", "test_support/tmux_session.h", true},
        {"platform/pc/tests/vga_test.cpp", "test_support/headless_helpers.h", true},
        {"test_support/headless_helpers.h", "platform/front_ends/headless/headless_front_end.h", true},
        {"test_support/headless_helpers.h", "shell/apply.h", false},
        {"test_support/terminal_keys.h", "platform/front_ends/terminal/key_decoder.h", true},
        {"test_support/window_session.h", "tools/picture/font.h", true},
        {"test_support/x_session.h", "tools/generator_support.h", false},
        {"platform/pc/machine.h", "test_support/scratch_folder.h", false},
        {"shell/tests/apply_e2e_test.cpp", "platform/front_ends/terminal/tests/terminal_model.h", false},
        {"shell/tests/apply_e2e_test.cpp", "menu/tests/menu_test_support.h", false},
        {"tools/headless_pictures.cpp", "shell/apply.h", true},
        {"tools/headless_pictures.cpp", "history/history.h", true},
        {"forms/fuzz/form_table_file_fuzz.cpp", "test_support/reader_checks.h", true},
        {"forms/form_table_file.cpp", "test_support/reader_checks.h", false},
        {"platform/front_ends/window/tests/window_e2e_test.cpp", "tools/picture/font.h", true},
        {"platform/front_ends/window/tests/window_e2e_test.cpp", "shell/apply.h", false},
        {"platform/front_ends/window/window_front_end.cpp", "tools/picture/font.h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Violation(c.file, c.included).empty(), c.allowed) << c.file << " -> " << c.included;
}

TEST(IncludeLayers, NoSourceFileIncludesALayerAboveItsOwn) {
    const fs::path root = SOURCE_ROOT;
    std::vector<std::string> files;
    for (const std::string folder :
         {"platform", "screen", "vga", "fields", "menu", "forms", "shell", "history", "tools", "test_support", "bench"})
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    ASSERT_NE(std::find(files.begin(), files.end(), "platform/pc/machine.h"), files.end())
        << "the tree's sources were not found under " << root;

    const std::regex include_line("^\\s*#\\s*include\\s*\"([^\"]+)\"");
    std::string violations;
    for (const std::string& file : files) {
        std::ifstream in(root / file);
        std::string line;
        std::smatch match;
        while (std::getline(in, line))
            if (std::regex_search(line, match, include_line)) {
                const std::string why = Violation(file, match[1]);
                if (!why.empty()) violations += "\n  " + why;
            }
    }
    EXPECT_TRUE(violations.empty()) << "includes that point up:" << violations;
}

}  // namespace
