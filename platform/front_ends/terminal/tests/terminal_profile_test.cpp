#include "platform/front_ends/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/front_ends/terminal/frame_renderer.h"
#include "platform/front_ends/terminal/terminal_bbs.h"
#include "platform/front_ends/terminal/terminal_front_end.h"
#include "test_support/terminal_model.h"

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
    return [=](const std::string&) -> std::optional<TerminfoEntry> { return TerminfoEntry{colours, bce, {}}; };
}

// xterm's entry as Debian has it: 256 colours, its line drawing.
std::optional<TerminfoEntry> Xterm_Entry(const std::string&) {
    return TerminfoEntry{256, true, {"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""}};
}

std::optional<std::string> Codesets(const std::string& name) {
    if (name == "fr_FR.ISO-8859-1" || name == "fr_FR") return "ISO-8859-1";
    if (name == "en_US.UTF-8" || name == "C.UTF-8") return "UTF-8";
    if (name == "en_US.IBM437") return "IBM437";
    return std::nullopt;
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
    // Inside tmux the erase keeps its colour though tmux's entries say no.
    EXPECT_TRUE(
        Detect_Profile(Env({{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}), error, Entry(256, false))
            ->background_colour_erase);
    EXPECT_TRUE(Detect_Profile(Env({{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}), error, No_Terminfo)
                    ->background_colour_erase);
    // screen inside tmux: both variables set, screen's erase assumed.
    EXPECT_FALSE(Detect_Profile(Env({{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}, {"STY", "1.pts-0.h"}}),
                                error, Entry(8, false))
                     ->background_colour_erase);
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

// The character set from the locale the environment names, LC_ALL first;
// the C/POSIX locale asks the terminal and falls back on ASCII.
TEST(TerminalProfile, TheCharacterSetFollowsTheLocale) {
    struct Case {
        std::map<std::string, std::string> vars;
        bool ask;
        CharsetKind kind;
        const char* codeset;
    } cases[] = {
        {{{"LANG", "en_US.UTF-8"}}, false, CharsetKind::Utf8, "UTF-8"},
        {{{"LANG", "fr_FR.ISO-8859-1"}}, false, CharsetKind::Other, "ISO-8859-1"},
        {{{"LANG", "fr_FR"}}, false, CharsetKind::Other, "ISO-8859-1"},
        {{{"LC_ALL", "en_US.IBM437"}, {"LANG", "en_US.UTF-8"}}, false, CharsetKind::Cp437, "IBM437"},
        {{{"LC_CTYPE", "fr_FR"}, {"LANG", "en_US.UTF-8"}}, false, CharsetKind::Other, "ISO-8859-1"},
        {{{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, false, CharsetKind::Utf8, "UTF-8"},  // empty is unset
        {{{"LANG", "C"}}, true, CharsetKind::Utf8, "UTF-8"},
        {{{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, true, CharsetKind::Utf8, "UTF-8"},
        {{}, true, CharsetKind::Utf8, "UTF-8"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> vars = c.vars;
        vars["TERM"] = "xterm-256color";
        std::string error;
        auto profile = Detect_Profile(Env(vars), error, Xterm_Entry, Codesets);
        ASSERT_TRUE(profile) << error;
        std::string label = vars.count("LANG") ? vars["LANG"] : "no LANG";
        EXPECT_EQ(profile->ask_charset, c.ask) << label;
        EXPECT_EQ(profile->charset.Kind(), c.kind) << label;
        EXPECT_EQ(profile->charset.Codeset(), c.codeset) << label;
        if (c.ask) {
            EXPECT_EQ(profile->charset_if_not_utf8.Kind(), CharsetKind::Other);
            EXPECT_TRUE(profile->charset_if_not_utf8.Uses_Alternate()) << "lines through xterm's line drawing";
        }
    }
}

// metaSendsEscape only where xterm itself runs the program, whatever TERM
// says: not kitty, not VTE, not tmux or GNU screen inside an xterm, whose
// users are told about the Alt keys instead.
TEST(TerminalProfile, MetaSendsEscapeOnlyForXtermItself) {
    struct Case {
        std::map<std::string, std::string> vars;
        bool meta, vte, alt_note;
    } cases[] = {
        {{{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}}, true, false, false},
        {{{"TERM", "xterm-mono"}, {"XTERM_VERSION", "XTerm(379)"}}, true, false, false},
        {{{"TERM", "vt100"}, {"XTERM_VERSION", "XTerm(379)"}}, true, false, false},
        {{{"TERM", "linux"}, {"XTERM_VERSION", "XTerm(379)"}}, true, false, false},
        {{{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}}, false, false, false},
        {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7003"}}, false, true, false},
        {{{"TERM", "xterm-256color"}}, false, false, false},
        {{{"TERM", "tmux-256color"}, {"XTERM_VERSION", "XTerm(379)"}, {"TMUX", "/tmp/t,1,0"}}, false, false, true},
        {{{"TERM", "screen"}, {"XTERM_VERSION", "XTerm(379)"}, {"STY", "1.pts"}}, false, false, true},
        {{{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}, {"TMUX", "/tmp/t,1,0"}}, false, false, true},
        {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/t,1,0"}}, false, false, false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto profile = Detect_Profile(Env(c.vars), error, Xterm_Entry, Codesets);
        ASSERT_TRUE(profile) << error;
        EXPECT_EQ(profile->meta_sends_escape, c.meta) << c.vars.at("TERM");
        EXPECT_EQ(profile->vte, c.vte) << c.vars.at("TERM");
        EXPECT_EQ(profile->alt_keys_note, c.alt_note) << c.vars.at("TERM");
    }
}

// The terminal's type is asked wherever nothing told xterm yet, whatever
// TERM says; never of the Linux console itself (which some kernels answer
// as the primary attributes), SyncTERM or a door's caller.
TEST(TerminalProfile, TheTerminalsTypeIsAskedWhereXtermIsNotKnownYet) {
    struct Case {
        std::map<std::string, std::string> vars;
        bool on_console, asked;
    } cases[] = {
        {{{"TERM", "xterm-256color"}}, false, true},
        {{{"TERM", "vt100"}}, false, true},
        {{{"TERM", "xterm-mono"}}, false, true},
        {{{"TERM", "linux"}}, false, true},
        {{{"TERM", "linux"}}, true, false},
        {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/t,1,0"}}, false, true},
        {{{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}}, false, false},
        {{{"TERM", "syncterm"}}, false, false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto profile = Detect_Profile(Env(c.vars), error, No_Terminfo, Codesets);
        ASSERT_TRUE(profile) << error;
        EXPECT_EQ(Asks_Terminal_Type(*profile, c.on_console), c.asked) << c.vars.at("TERM") << " " << c.on_console;
    }
    EXPECT_FALSE(Asks_Terminal_Type(Door_Profile(true), false)) << "a door";
}

// The modes set and undone, replayed on a model of a terminal that does
// not know metaSendsEscape (as kitty) and complains of a close of
// synchronized output never opened: nothing for it to complain of.
TEST(TerminalModes, KittyIsSentOnlyModesItKnows) {
    std::string error;
    auto kitty = Detect_Profile(Env({{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}, {"LANG", "en_US.UTF-8"}}),
                                error, Xterm_Entry, Codesets);
    ASSERT_TRUE(kitty) << error;
    TerminalModes modes = Modes_For(*kitty, true, std::nullopt);
    EXPECT_EQ(modes.enter.find("1036"), std::string::npos);
    EXPECT_EQ(modes.restore.find("1036"), std::string::npos);
    EXPECT_EQ(modes.restore.find("2026"), std::string::npos) << "closed by the guard only while open";
    testing::TerminalModel model(ColourMode::TrueColour);
    model.Apply(modes.enter);
    EXPECT_TRUE(model.Mouse_Reports());
    EXPECT_EQ(model.Keyboard_Pushes(), 1);
    // A frame small enough to go unsynchronized, then the restore.
    TextFrame f;
    f.cursor = {true, 0, 0, 14, 15};
    FrameRenderer renderer(*kitty);
    std::string frame = renderer.Render(f, {});
    TextFrame g = f;
    g.At(3, 3).character = 'x';
    std::string small = renderer.Render(g, {});
    EXPECT_EQ(small.find("2026"), std::string::npos) << small;
    model.Apply(frame);
    model.Apply(small);
    model.Apply(modes.restore);
    EXPECT_TRUE(model.Faults().empty()) << model.Faults().front();
    EXPECT_FALSE(model.Mouse_Reports());
    EXPECT_EQ(model.Keyboard_Pushes(), 0);
    EXPECT_TRUE(model.Cursor_Visible());

    // xterm itself gets metaSendsEscape saved, set and restored.
    auto xterm = Detect_Profile(Env({{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}}), error, Xterm_Entry,
                                Codesets);
    TerminalModes xterm_modes = Modes_For(*xterm, false, std::nullopt);
    EXPECT_NE(xterm_modes.enter.find("\x1b[?1036s\x1b[?1036h"), std::string::npos);
    EXPECT_NE(xterm_modes.restore.find("\x1b[?1036r"), std::string::npos);
    testing::TerminalModel xterm_model(ColourMode::TrueColour);
    xterm_model.Set_Knows_Meta_Sends_Escape(true);
    xterm_model.Apply(xterm_modes.enter + xterm_modes.restore);
    EXPECT_TRUE(xterm_model.Faults().empty()) << xterm_model.Faults().front();
}

// A terminal using line drawing for the screen gets its own set back.
TEST(TerminalModes, TheRestoreEndsTheLineDrawingSet) {
    std::string error;
    auto ascii = Detect_Profile(Env({{"TERM", "xterm-256color"}, {"LANG", "fr_FR"}}), error, Xterm_Entry, Codesets);
    ASSERT_TRUE(ascii) << error;
    TerminalModes modes = Modes_For(*ascii, false, std::nullopt);
    EXPECT_EQ(modes.restore.rfind("\x18\x1b(B", 0), 0u) << "a cancel, then ASCII back";
}

}  // namespace
}  // namespace platform::terminal
