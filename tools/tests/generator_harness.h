// Running a build-time generator from a test: the tool named by GENERATOR
// (its path, set by the build) with fixtures from FIXTURE_DIR, and what it
// wrote back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace generator_test {

struct RunResult {
    int exitCode = -1;
    std::string errors;  // what the tool wrote to stderr
    bool outputWritten = false;
    std::string output;  // the output file, if written
};

// Text as one shell word.
inline std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the tool; "@OUT" in Args stands for a fresh output path, in a folder
// of the current test's own (and this process's, so that two test runs at
// once, from two build trees, never share it).
inline RunResult runTool(const std::vector<std::string>& args) {
    namespace fs = std::filesystem;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(testing::TempDir()) /
                   (fs::path(GENERATOR).filename().string() + "_" + info->test_suite_name() + "_" +
                    std::to_string(std::hash<std::string>{}(info->name())) + "_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path output = dir / "out.cpp";
    fs::path errors = dir / "errors.txt";
    fs::remove(output);

    std::string command = quoted(GENERATOR);
    for (const std::string& arg : args) {
        command += ' ';
        command += quoted(arg == "@OUT" ? output.string() : arg);
    }
    command += " 2>";
    command += quoted(errors.string());

    RunResult result;
    int status = std::system(command.c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = readFile(errors);
    result.outputWritten = fs::exists(output);
    if (result.outputWritten) {
        result.output = readFile(output);
    }
    fs::remove_all(dir);
    return result;
}

// The path of a fixture file.
inline std::string fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

// The run failed (exit code 1) with "<where> error: " (Where is "file:line:")
// and Mentions in its report, and wrote no output.
inline void expectFailureAt(const RunResult& result, const std::string& where, const std::string& mentions) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find(where + " error: "), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(mentions), std::string::npos) << result.errors;
    EXPECT_FALSE(result.outputWritten);
}

// Names the instances of a parameterised test after the Name of each case.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

}  // namespace generator_test
