#pragma once
// Running forms on the headless front end in tests, in a folder of their
// own that is the current directory while a test runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fields/fields.h"
#include "forms/forms.h"
#include "platform/front_ends/headless/headless_front_end.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace forms::testing {

namespace fs = std::filesystem;

// Runs Body on a fresh machine after the start-up of the services the
// forms stand on, in the order the program starts them.
inline platform::ProgramResult Run_With_Services(platform::HeadlessFrontEnd& fe, const std::function<void()>& body) {
    return fe.Run([&] {
        screen::Video_Start_Up();
        screen::Keyboard_Start_Up();
        screen::Windows_Start_Up();
        fields::Fields_Start_Up();
        body();
    });
}

// A test whose current directory is a fresh empty folder.
class InFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/forms-test-XXXXXX";
        folder_ = mkdtemp(pattern);
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
    }
    // The names in the folder, sorted: what a save leaves behind.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Contents(const std::string& name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    fs::path folder_;
    fs::path previous_;
};

// Lines each ended by CR LF, as an application file holds them.
inline std::string Crlf_Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace forms::testing
