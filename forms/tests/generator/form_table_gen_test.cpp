// form_table_gen's checks: a catalogue that would put a form off the
// screen, on top of itself or out of its own fields is refused, with the
// line at fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "generator_harness.h"

namespace {

using generator_test::expectFailureAt;
using generator_test::runTool;

// A one-form catalogue: seven lines of settings, then Fields from line 8.
std::string Catalogue(const std::string& fields, const std::string& settings = "prefix 4\nsuffix \"-cod.zor\"\n") {
    return "[coder]\ndefinition CoderForm\nid Coder\nbackground CoderScreen\n" + settings + "key-hook null\n" + fields;
}

struct Case {
    const char* name;
    std::string text;
    int line;
    const char* mentions;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FormTableGenRefuses : public ::testing::TestWithParam<Case> {};

TEST_P(FormTableGenRefuses, TheFaultyLine) {
    const Case& c = GetParam();
    std::string path = ::testing::TempDir() + "/form_table_gen_" + c.name + "_" + std::to_string(getpid()) + ".forms";
    std::ofstream(path, std::ios::binary) << c.text;
    auto result = runTool({path, "@OUT", "forms/forms.h", "forms"});
    expectFailureAt(result, path + ":" + std::to_string(c.line) + ":", c.mentions);
}

const std::string Two = " 1 2 2 2 2 15 9 21 1 9 \"Handle\"\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FormTableGenRefuses,
    ::testing::Values(
        Case{"IdsOutOfOrder", Catalogue(Two + " 3 1 1 1 1 15 10 21\n"), 9, "expected 2"},
        Case{"NeighbourBeyondTheFields", Catalogue(Two + " 2 1 3 1 1 15 10 21\n"), 9, "neighbour 3"},
        Case{"BoxPastColumn80", Catalogue(" 1 1 1 1 1 70 9 11 1 9 \"Handle\"\n"), 8, "does not fit"},
        Case{"BoxOverTheLabel", Catalogue(" 1 1 1 1 1 5 9 10 1 9 \"Handle\"\n"), 8, "overlaps"},
        Case{"BoxOverABox", Catalogue(Two + " 2 1 1 1 1 30 9 5\n"), 9, "overlaps"},
        Case{"RowPast25", Catalogue(" 1 1 1 1 1 15 26 5 1 9 \"Handle\"\n"), 8, "does not fit"},
        Case{"NameTooLong", Catalogue(Two, "prefix 5\nsuffix \"-cod.zor\"\n"), 6, "8 + 3"},
        Case{"LabelOutsideCodePage437", Catalogue(" 1 1 1 1 1 15 9 5 1 9 \"Hand\xe2\x82\xac\"\n"), 8, "code page 437"},
        Case{"LabelWithoutItsPlace", Catalogue(" 1 1 1 1 1 15 9 5 \"Handle\"\n"), 8, "column, its row"},
        Case{"UnknownSetting", "[coder]\ncolour blue\n", 2, "unknown setting"},
        Case{"MissingSetting", "[coder]\ndefinition CoderForm\n 1 1 1 1 1 15 9 5 1 9 \"H\"\n", 1, "has no id"},
        Case{"FieldsLikeNoForm", Catalogue("fields like nowhere\n"), 8, "no form 'nowhere'"},
        // Input echoed in a message keeps its control bytes and broken UTF-8
        // off the terminal.
        Case{"ControlByteInANumber", Catalogue(std::string(" 1\x01") + '\0' + " 1 1 1 1 15 9 5 1 9 \"H\"\n"), 8,
             "'1\\x01\\x00' is not a number"},
        Case{"BrokenUtf8InAFormName",
             "[co\xC3"
             "der]\n",
             1, "form 'co\\xC3der' has no definition"}),
    generator_test::caseName<Case>);

}  // namespace
