/*
 * Checks how Detect_Profile turns environment variables into a colour mode and a cursor dialect,
 * and how it refuses a terminal. Env wraps a map as the lookup function, so these cases run
 * without changing the process environment. The last test alone looks up the real environment, and
 * is skipped when no colour count can be read.
 */
#include "platform/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <map>

namespace platform::terminal {
namespace {

// The map is copied into the lambda, so the lookup outlives the caller's map. A TERMINFO the
// caller gave is kept, since emplace does not replace an existing key.
Environment Env(std::map<std::string, std::string> vars) {
    // No terminfo directories of the host: only the names decide.
    vars.emplace("TERMINFO", "/nonexistent");
    return [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) {
            if (std::string(name) == "HOME" || std::string(name) == "TERMINFO_DIRS") return std::nullopt;
            return std::nullopt;
        }
        return it->second;
    };
}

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
        auto profile = Detect_Profile(Env(c.vars), error);
        // Ends the test on a refusal, as the next line dereferences the profile.
        ASSERT_TRUE(profile) << error;
        EXPECT_EQ(profile->colours, c.expected) << c.vars.at("TERM");
    }
}

// The dialect follows from TERM alone, whatever the colour count.
TEST(TerminalProfile, LinuxConsoleHasItsOwnCursorSequence) {
    std::string error;
    EXPECT_EQ(Detect_Profile(Env({{"TERM", "linux"}}), error)->cursor, CursorDialect::LinuxConsole);
    EXPECT_EQ(Detect_Profile(Env({{"TERM", "xterm"}}), error)->cursor, CursorDialect::Decscusr);
}

TEST(TerminalProfile, DumbOrMissingTerminalIsRefusedWithOneLine) {
    // The empty map stands for an unset TERM.
    for (auto vars : {std::map<std::string, std::string>{{"TERM", "dumb"}}, std::map<std::string, std::string>{}}) {
        std::string error;
        EXPECT_FALSE(Detect_Profile(Env(vars), error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(TerminalProfile, TerminfoColourCountIsReadWhereInstalled) {
    // The host's own entries, when the package is there.
    auto colours = Terminfo_Colours("xterm-256color", Process_Environment());
    if (!colours) GTEST_SKIP() << "no terminfo entry for xterm-256color here";
    EXPECT_EQ(*colours, 256);
}

}  // namespace
}  // namespace platform::terminal
