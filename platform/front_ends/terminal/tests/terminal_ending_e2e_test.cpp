// The front end in a real terminal (tmux) when the program ends, in every
// way it can, and when job control stops it, sends it to the background
// and brings it back: the terminal's modes given back, the prompt where the
// cursor stood, the screen repainted on return.
#include "platform/front_ends/terminal/tests/terminal_e2e.h"

namespace platform::terminal {
namespace {

using testing::Eventually;
using testing::Program;
using testing::Run_Command;
using testing::TerminalEndToEnd;
using testing::TmuxSession;

TEST_F(TerminalEndToEnd, EveryWayOfEndingRestoresTheTerminal) {
    struct Case {
        const char* keys;
        int status;
        const char* shown;  // left on the screen
    } cases[] = {
        {"q", 0, "Bye."},
        {"e", 10, "1265"},
        {"r", 101, "Runtime error 101 at 0001:0B61."},
        {"C-c", 255, "Keys:"},
        {"k", 128 + SIGSEGV, "Keys:"},
    };
    for (const Case& c : cases) {
        TmuxSession tmux;
        Start(tmux);
        tmux.Send_Keys(c.keys);
        ASSERT_TRUE(tmux.Wait_For_End()) << c.keys << "\n" << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), c.status) << c.keys;
        EXPECT_NE(tmux.Screen().find(c.shown), std::string::npos) << c.keys << "\n" << tmux.Screen();
        Expect_Modes_Restored(tmux);
    }
}

TEST_F(TerminalEndToEnd, ThePromptContinuesWhereTheCursorStands) {
    TmuxSession tmux;
    Start(tmux);
    tmux.Send_Keys("q");
    ASSERT_TRUE(tmux.Wait_For_End());
    auto rows = tmux.Rows();
    // The demo wrote "Bye." on row 23 and a line end: the shell's output
    // follows on the next line (the screen scrolls as it goes on) and the
    // demo's screen stays above it.
    std::size_t bye = 0;
    while (bye < rows.size() && rows[bye].rfind("Bye.", 0) != 0) ++bye;
    ASSERT_LT(bye + 1, rows.size()) << tmux.Screen();
    EXPECT_EQ(rows[bye + 1].substr(0, 8), "STATUS=0");
    EXPECT_GE(bye, 21u);
    EXPECT_EQ(rows[bye - 21].substr(0, 7), "Glyphs:") << "the screen above stays where it was";
}

// Every signal whose default action ends the process: those a user sends,
// the timers' (timeout -s ALRM, ulimit -t), the traps and the real-time
// ones.
TEST_F(TerminalEndToEnd, SignalsRestoreTheTerminal) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
                       SIGPROF, SIGSYS, SIGTRAP, SIGPOLL, SIGPWR, SIGRTMIN + 3, SIGRTMAX}) {
        SCOPED_TRACE(signal);
        TmuxSession tmux;
        Start(tmux);
        ASSERT_EQ(::kill(tmux.Pid(), signal), 0);
        ASSERT_TRUE(tmux.Wait_For_End()) << signal << "\n" << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), 128 + signal);
        Expect_Modes_Restored(tmux);
    }
}

// Process Pid is stopped (state T) now.
bool Is_Stopped(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t end = line.rfind(')');
    return end != std::string::npos && line.compare(end + 1, 3, " T ") == 0;
}

// Process Pid is stopped, before the wait's deadline.
bool Wait_Until_Stopped(int pid) {
    return Eventually([&] { return Is_Stopped(pid); });
}

// Stopped in a shell with job control, the program gives the terminal back
// before it stops; brought back with fg, it takes it over and repaints a
// screen cleared meanwhile, without waiting for a key.
TEST_F(TerminalEndToEnd, SuspendRestoresAndResumeRepaints) {
    TmuxSession tmux;
    Start_From_The_Shell(tmux);
    if (HasFatalFailure()) return;
    int pid = tmux.Pid();
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(tmux.Wait_For("Stopped")) << tmux.Screen();
    EXPECT_TRUE(Wait_Until_Stopped(pid));
    EXPECT_EQ(tmux.Display("#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_button_flag}#{mouse_standard_flag}"), "0000")
        << "modes given back while stopped";
    EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1") << "cursor shown while stopped";
    // While stopped, the pane is reset: screen cleared, modes off.
    tmux.Tmux("send-keys -R -t main");
    Eventually([&] { return tmux.Screen().find("Terminal demo") == std::string::npos; });
    ASSERT_EQ(tmux.Screen().find("Terminal demo"), std::string::npos);
    tmux.Type_Line("fg");
    EXPECT_TRUE(tmux.Wait_For("Terminal demo")) << "the screen painted again\n" << tmux.Screen();
    Eventually([&] { return tmux.Display("#{mouse_any_flag}") == "1"; });
    EXPECT_EQ(tmux.Display("#{mouse_any_flag}"), "1") << "modes taken over again";
    Expect_Raw_Then_Ended_From_The_Shell(tmux);
}

// As a window's own command (xterm -e, a tmux pane's command) the program
// leads an orphaned process group: no shell could continue it, so the
// kernel discards a stop.  The program gives the terminal back as for any
// stop, then, not stopped, takes it over again: it repaints, and keys
// reach it as before.
TEST_F(TerminalEndToEnd, AStopThatCannotStopKeepsTheTerminal) {
    for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(signal);
        TmuxSession tmux;
        tmux.Start(Program(), "COLORTERM=truecolor", true);
        ASSERT_TRUE(tmux.Wait_For("Keys:")) << tmux.Screen();
        int pid = tmux.Pid();
        ASSERT_EQ(::kill(pid, signal), 0);
        // In what the pane was sent: the mouse given back, then taken over
        // again and the screen painted anew.
        const std::string off = "\x1b[?1000l", on = "\x1b[?1000h";
        const bool repainted = Eventually([&] {
            std::ifstream log(tmux.Output_Log(), std::ios::binary);
            std::string out((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            const std::size_t given = out.find(off);
            const std::size_t taken = given == std::string::npos ? given : out.find(on, given);
            return taken != std::string::npos && out.find("Terminal demo", taken) != std::string::npos;
        });
        ASSERT_TRUE(repainted) << "given back and taken over again\n" << tmux.Screen();
        EXPECT_FALSE(Is_Stopped(pid));
        EXPECT_EQ(tmux.Display("#{mouse_any_flag}"), "1") << "modes taken over again";
        // F2's bytes reach the program at once: the terminal is raw again.
        tmux.Send_Keys("F2");
        EXPECT_TRUE(tmux.Wait_For("3C00")) << tmux.Screen();
        tmux.Send_Keys("q");
        ASSERT_TRUE(tmux.Wait_For_End()) << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), 0);
        Expect_Modes_Restored(tmux);
    }
}

// A shell with job control: stopped (Ctrl-Z, or a read or a mode change
// tried from the background), then continued in the background (bg), the
// program leaves the terminal to the shell; brought back (fg), it takes
// the terminal over and repaints without waiting for a key.
TEST_F(TerminalEndToEnd, InTheBackgroundTheTerminalStaysTheShells) {
    for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(signal);
        TmuxSession tmux;
        Start_From_The_Shell(tmux);
        if (HasFatalFailure()) return;
        int pid = tmux.Pid();
        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_TRUE(tmux.Wait_For("Stopped")) << tmux.Screen();
        EXPECT_EQ(tmux.Display("#{mouse_any_flag}"), "0") << "given back before it stopped";
        // One line, read by the shell while the program is stopped: the
        // program then runs in the background with no input waiting, a
        // second long (its blinking text due to change), until the modes
        // line.
        tmux.Type_Line("bg; clear; sleep 1; " + TmuxSession::Modes_Command());
        ASSERT_TRUE(tmux.Wait_For("MODES")) << tmux.Screen();
        EXPECT_EQ(tmux.Modes().rfind("isig icanon echo MODES", 0), 0u) << tmux.Screen();
        EXPECT_EQ(tmux.Display("#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_button_flag}#{mouse_standard_flag}"), "0000");
        EXPECT_EQ(tmux.Screen().find("Blinking"), std::string::npos) << "drawn from the background\n" << tmux.Screen();
        // Typed input would stop it now (a read from the background);
        // stopped for sure before fg continues it.
        ASSERT_EQ(::kill(pid, SIGTSTP), 0);
        EXPECT_TRUE(Wait_Until_Stopped(pid));
        tmux.Type_Line("fg");
        EXPECT_TRUE(tmux.Wait_For("Terminal demo")) << "repainted with no key typed\n" << tmux.Screen();
        EXPECT_EQ(tmux.Display("#{mouse_any_flag}"), "1") << "modes taken over again";
        Expect_Raw_Then_Ended_From_The_Shell(tmux);
    }
}

// Started in the background (apply &) it stops at its first change of the
// terminal's settings; brought forward (fg) it takes the terminal once: each
// mode is set once and undone once, in that order.
TEST_F(TerminalEndToEnd, StartedInTheBackgroundAndBroughtForwardTheModesAreSetOnce) {
    TmuxSession tmux;
    tmux.Start_Shell();
    ASSERT_TRUE(tmux.Wait_For("shell$")) << tmux.Screen();
    tmux.Tmux("pipe-pane -o -t main " + testing::Shell_Quote("cat >> " + tmux.Output_Log()));
    tmux.Type_Line(tmux.Program_Command(Program()) + " &");
    ASSERT_TRUE(Wait_Until_Stopped(tmux.Pid())) << tmux.Screen();
    tmux.Type_Line("fg");
    ASSERT_TRUE(tmux.Wait_For("Terminal demo")) << tmux.Screen();
    Expect_Raw_Then_Ended_From_The_Shell(tmux);
    std::ifstream log(tmux.Output_Log(), std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    struct Mode {
        const char* set;
        const char* undo;
    } modes[] = {{"\x1b[?1000h", "\x1b[?1000l"}, {"\x1b[?1003h", "\x1b[?1003l"}};
    for (const Mode& m : modes) {
        std::string order;
        for (std::size_t at = 0; (at = out.find("\x1b[?10", at)) != std::string::npos; ++at) {
            if (out.compare(at, std::strlen(m.set), m.set) == 0) order += 's';
            if (out.compare(at, std::strlen(m.undo), m.undo) == 0) order += 'u';
        }
        EXPECT_EQ(order, "su") << m.set + 1;
    }
    EXPECT_EQ(out.find("\x1b[?1036"), std::string::npos) << "metaSendsEscape is xterm's, not tmux's";
}

}  // namespace
}  // namespace platform::terminal
