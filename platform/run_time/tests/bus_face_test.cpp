// The programs and the run time reach the virtual PC through its bus
// (The_Bus(), platform/pc/bus.h) only: the machine's host face (keys, the
// mouse, the display) is the front ends' and the tests'.  Read from the
// sources: no program or run-time file outside tests names the machine,
// but for the run time's own program start, which makes one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(BusFace, ProgramsAndTheRunTimeSeeOnlyTheBus) {
    const fs::path root = APPLY_SOURCE_DIR;
    const std::regex machine(R"(\bThe_Machine\s*\(|\bMachine\s*[&*]|platform::Machine\b)");
    std::vector<std::string> offenders;
    int files = 0;
    for (const char* folder : {"shell", "forms", "fields", "menu", "screen", "vga", "history", "platform/run_time"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
            const std::string relative = fs::relative(path, root).generic_string();
            if (relative.find("/tests/") != std::string::npos || relative.find("/fuzz/") != std::string::npos) continue;
            if (relative == "platform/run_time/program.h" || relative == "platform/run_time/program.cpp") continue;
            ++files;
            std::ifstream in(path);
            std::ostringstream text;
            text << in.rdbuf();
            if (std::regex_search(text.str(), machine)) offenders.push_back(relative);
        }
    }
    EXPECT_GT(files, 20);  // the folders were found
    EXPECT_EQ(offenders, std::vector<std::string>{});
}

}  // namespace
