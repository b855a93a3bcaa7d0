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
std::optional<TerminfoEntry> No_Terminfo(const std::string&) { return std::nullopt; }

TerminfoLookup Entry(int colours, bool bce = true) {
    return [=](const std::string&) -> std::optional<TerminfoEntry> { return TerminfoEntry{colours, bce}; };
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
    EXPECT_EQ(Detect_Profile(Env({{"TERM", "xterm-256color"}}), error, Entry(16))->colours, ColourMode::Ansi16);
    EXPECT_EQ(Detect_Profile(Env({{"TERM", "vt100"}}), error, Entry(2))->colours, ColourMode::Monochrome);
}

// An entry with no colours (vt100, vt220) is a terminal of text alone, as
// with NO_COLOR, whatever COLORTERM says; it is sent none of the modes
// beyond a VT100's and asked for no mouse reports.
TEST(TerminalProfile, AnEntryWithoutColoursIsTextAloneWithNoExtendedModes) {
    struct Case {
        std::map<std::string, std::string> vars;
        TerminfoLookup entry_of;
        ColourMode colours;
        bool extended_modes, mouse;
    } cases[] = {
        {{{"TERM", "vt100"}}, Entry(0, false), ColourMode::Monochrome, false, false},
        {{{"TERM", "vt220"}, {"COLORTERM", "truecolor"}}, Entry(0, false), ColourMode::Monochrome, false, false},
        {{{"TERM", "vt100"}}, No_Terminfo, ColourMode::Ansi16, true, true},  // no entry: the name alone
        {{{"TERM", "xterm-256color"}}, Entry(256), ColourMode::Palette256, true, true},
        {{{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}}, Entry(256), ColourMode::Monochrome, true, true},
    };
    for (const Case& c : cases) {
        std::string error;
        auto profile = Detect_Profile(Env(c.vars), error, c.entry_of);
        ASSERT_TRUE(profile) << error;
        EXPECT_EQ(profile->colours, c.colours) << c.vars.at("TERM");
        EXPECT_EQ(profile->extended_modes, c.extended_modes) << c.vars.at("TERM");
        EXPECT_EQ(profile->mouse, c.mouse) << c.vars.at("TERM");
    }
}

TEST(TerminalProfile, BackgroundColourEraseFromTheEntryOrElseTheName) {
    std::string error;
    EXPECT_TRUE(Detect_Profile(Env({{"TERM", "xterm"}}), error, Entry(8, true))->background_colour_erase);
    EXPECT_FALSE(Detect_Profile(Env({{"TERM", "xterm"}}), error, Entry(8, false))->background_colour_erase);
    EXPECT_FALSE(Detect_Profile(Env({{"TERM", "screen"}}), error, No_Terminfo)->background_colour_erase);
    EXPECT_TRUE(Detect_Profile(Env({{"TERM", "xterm"}}), error, No_Terminfo)->background_colour_erase);
}

// GNU screen holds a lone Esc back while mouse reports are on.
TEST(TerminalProfile, InsideGnuScreenNoMouseReportsAreAskedFor) {
    std::string error;
    EXPECT_FALSE(Detect_Profile(Env({{"TERM", "screen"}, {"STY", "123.pts-0.host"}}), error, Entry(8, false))->mouse);
    EXPECT_TRUE(Detect_Profile(Env({{"TERM", "screen"}, {"STY", ""}}), error, Entry(8, false))->mouse);
    EXPECT_TRUE(Detect_Profile(Env({{"TERM", "screen"}}), error, Entry(8, false))->mouse);
}

TEST(TerminalProfile, TerminfoEntriesAreReadWhereInstalled) {
    // The host's own entries (Debian's ncurses-base has these).
    auto xterm = Terminfo_Entry("xterm-256color");
    ASSERT_TRUE(xterm);
    EXPECT_EQ(xterm->colours, 256);
    EXPECT_TRUE(xterm->background_colour_erase);
    auto vt100 = Terminfo_Entry("vt100");
    ASSERT_TRUE(vt100);
    EXPECT_EQ(vt100->colours, 0);  // no colours at all
    auto screen = Terminfo_Entry("screen");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->colours, 8);
    EXPECT_FALSE(screen->background_colour_erase);
    EXPECT_EQ(Terminfo_Entry("no-such-terminal-type"), std::nullopt);
}

}  // namespace
}  // namespace platform::terminal
