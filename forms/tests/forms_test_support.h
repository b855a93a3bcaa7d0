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
#include "test_support/scratch_folder.h"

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

// The five forms, each with its name for the tests' messages.
struct Named {
    const char* name;
    const FormDefinition* form;
};
inline const Named AllForms[] = {{"coder", &CoderForm},
                                 {"courier", &CourierForm},
                                 {"member", &MemberForm},
                                 {"distro", &DistroForm},
                                 {"hq", &HqForm}};

// A test whose current directory is a fresh empty folder.
class InFolder : public ::testing::Test {
protected:
    void SetUp() override { scratch_.Enter(); }
    std::vector<std::string> Entries() const { return scratch_.Entries(); }
    std::string Contents(const std::string& name) const { return scratch_.Contents(name); }
    void Put(const std::string& name, const std::string& text) const { scratch_.Put(name, text); }

    platform::testing::ScratchFolder scratch_{"forms-test"};
    const fs::path folder_ = scratch_.Path();
};

// Lines each ended by CR LF, as an application file holds them.
inline std::string Crlf_Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace forms::testing
