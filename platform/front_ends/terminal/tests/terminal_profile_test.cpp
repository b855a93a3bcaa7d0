#include "platform/front_ends/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <map>

namespace platform::terminal {
namespace {

Environment Env(std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// No terminfo entries: only the names decide.
std::optional<int> No_Terminfo(const std::string&) { return std::nullopt; }

TEST(TerminalProfile, ColourDepthFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> vars;
        ColourMode expected;
    } cases[] = {
        {{{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, ColourMode::TrueColour},
        {{{"TERM", "xterm"}, {"COLORTERM", "24bit"}}, ColourMode::TrueColour},
        {{{"TERM", "tmux-256color"}}, ColourMode::Palette256},
        {{{"TERM", "linux"}}, ColourMode::Ansi16},
        {{{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"NO_COLOR", "1"}}, ColourMode::Monochrome},
        {{{"TERM", "xterm-256color"}, {"NO_COLOR", ""}}, ColourMode::Palette256},  // empty NO_COLOR is unset
    };
    for (const Case& c : cases) {
        std::string error;
        auto profile = Detect_Profile(Env(c.vars), error, No_Terminfo);
        ASSERT_TRUE(profile) << error;
        EXPECT_EQ(profile->colours, c.expected) << c.vars.at("TERM");
    }
}

TEST(TerminalProfile, LinuxConsoleHasItsOwnCursorSequence) {
    std::string error;
    EXPECT_EQ(Detect_Profile(Env({{"TERM", "linux"}}), error)->cursor, CursorDialect::LinuxConsole);
    EXPECT_EQ(Detect_Profile(Env({{"TERM", "xterm"}}), error)->cursor, CursorDialect::Decscusr);
}

TEST(TerminalProfile, DumbOrMissingTerminalIsRefusedWithOneLine) {
    for (auto vars : {std::map<std::string, std::string>{{"TERM", "dumb"}}, std::map<std::string, std::string>{}}) {
        std::string error;
        EXPECT_FALSE(Detect_Profile(Env(vars), error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(TerminalProfile, TerminfoColourCountDecidesWhenColortermIsSilent) {
    std::string error;
    auto sixteen = [](const std::string&) -> std::optional<int> { return 16; };
    EXPECT_EQ(Detect_Profile(Env({{"TERM", "xterm-256color"}}), error, sixteen)->colours, ColourMode::Ansi16);
    auto two = [](const std::string&) -> std::optional<int> { return 2; };
    EXPECT_EQ(Detect_Profile(Env({{"TERM", "vt100"}}), error, two)->colours, ColourMode::Monochrome);
}

TEST(TerminalProfile, TerminfoColourCountIsReadWhereInstalled) {
    // The host's own entries (Debian's ncurses-base has these two).
    EXPECT_EQ(Terminfo_Colours("xterm-256color"), 256);
    EXPECT_EQ(Terminfo_Colours("vt100"), std::nullopt);  // no colours at all
    EXPECT_EQ(Terminfo_Colours("no-such-terminal-type"), std::nullopt);
}

}  // namespace
}  // namespace platform::terminal
