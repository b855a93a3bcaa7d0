// The front end in a real terminal: a program binary run in tmux at 80x25,
// keys typed with send-keys, the screen and its colours read back with
// capture-pane, the exit status and the terminal's modes after each way of
// ending.  The program is the front end's demo unless TERMINAL_E2E_PROGRAM
// names another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/front_ends/terminal/tests/tmux_session.h"

namespace platform::terminal {
namespace {

using testing::Run_Command;
using testing::TmuxSession;

std::string Program() {
    const char* other = std::getenv("TERMINAL_E2E_PROGRAM");
    return other ? other : TERMINAL_DEMO_PATH;
}

class TerminalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    }
    // Starts the demo and waits for its screen.
    void Start(TmuxSession& tmux, const std::string& env = "COLORTERM=truecolor") {
        tmux.Start(Program(), env);
        ASSERT_TRUE(tmux.Wait_For("Keys:")) << tmux.Screen();
    }
    // The demo's key log: the words on rows 6 and after.
    static std::string Key_Log(const TmuxSession& tmux) {
        std::string log;
        auto rows = tmux.Rows();
        for (std::size_t i = 5; i < rows.size() && i < 20; ++i) {
            std::string row = rows[i];
            while (!row.empty() && row.back() == ' ') row.pop_back();
            if (!row.empty()) log += (log.empty() ? "" : " ") + row;
        }
        return log;
    }
    static void Expect_Modes_Restored(const TmuxSession& tmux) {
        EXPECT_EQ(tmux.Modes().rfind("isig icanon echo MODES", 0), 0u) << tmux.Screen();
        EXPECT_EQ(tmux.Display("#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_button_flag}#{mouse_standard_flag}"), "0000");
        EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1") << "cursor shown again";
    }
};

TEST_F(TerminalEndToEnd, KeysArriveWithTheirBiosCodes) {
    struct Key {
        const char* name;
        const char* word;
    } keys[] = {
        {"F1", "3B00"},     {"F5", "3F00"},      {"F10", "4400"},    {"F11", "8500"},   {"F12", "8600"},
        {"M-x", "2D00"},    {"M-a", "1E00"},     {"BTab", "0F00"},   {"C-Left", "7300"}, {"C-Right", "7400"},
        {"C-F11", "8900"},  {"M-F12", "8C00"},   {"IC", "5200"},     {"DC", "5300"},    {"Home", "4700"},
        {"End", "4F00"},    {"Up", "4800"},      {"PPage", "4900"},  {"Enter", "1C0D"}, {"Tab", "0F09"},
        {"BSpace", "0E08"}, {"Escape", "011B"},  {"A", "1E41"},      {"C-a", "1E01"},
    };
    TmuxSession tmux;
    Start(tmux);
    std::string expected;
    for (const Key& k : keys) {
        tmux.Send_Keys(k.name);
        expected += std::string(expected.empty() ? "" : " ") + k.word;
        // One key at a time: an Esc followed at once by a key is Alt-key.
        for (int i = 0; i < 300 && Key_Log(tmux) != expected; ++i) ::usleep(10000);
        ASSERT_EQ(Key_Log(tmux), expected) << k.name;
    }
    EXPECT_EQ(Key_Log(tmux), expected);
}

// The terminal's SGR mouse reports, typed into the pane as the terminal
// would send them.
void Send_Mouse(TmuxSession& tmux, int button, int column, int row, bool release = false) {
    char report[32];
    int n = std::snprintf(report, sizeof report, "\x1b[<%d;%d;%d%c", button, column, row, release ? 'm' : 'M');
    std::string hex;
    for (int i = 0; i < n; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(report[i]));
        hex += byte;
    }
    tmux.Send_Keys("-H " + hex);
}

// Whether Done() comes true within Seconds (a limit that only ends a
// failure), asked every 10 ms.
template <typename Condition>
bool Eventually(Condition done, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        ::usleep(10000);
    }
    return true;
}

// The demo's mouse line after an m, once it reads Expected (or the last
// one seen when it never does).  The m follows the reports sent before it
// on the terminal's input, so the line it shows has them all.
std::string Mouse_Line(TmuxSession& tmux, const std::string& expected) {
    tmux.Send_Keys("m");
    std::string line;
    Eventually([&] {
        auto rows = tmux.Rows();
        line = rows.size() > 3 && rows[3].size() > 39 ? rows[3].substr(39) : "";
        return line == expected;
    });
    return line;
}

TEST_F(TerminalEndToEnd, MouseMotionMovesTheEmulatedMouseEightPixelsACell) {
    TmuxSession tmux;
    Start(tmux);
    EXPECT_EQ(Mouse_Line(tmux, "Mouse 320,100 buttons 0"), "Mouse 320,100 buttons 0");
    Send_Mouse(tmux, 35, 10, 5);  // the first report only tells where the pointer is
    Send_Mouse(tmux, 35, 14, 7);  // four cells right, two down
    EXPECT_EQ(Mouse_Line(tmux, "Mouse 352,116 buttons 0"), "Mouse 352,116 buttons 0");
    Send_Mouse(tmux, 0, 14, 7);  // left button down
    EXPECT_EQ(Mouse_Line(tmux, "Mouse 352,116 buttons 1"), "Mouse 352,116 buttons 1");
    Send_Mouse(tmux, 0, 14, 7, true);
    Send_Mouse(tmux, 2, 12, 7);  // right button down, two cells left
    EXPECT_EQ(Mouse_Line(tmux, "Mouse 336,116 buttons 2"), "Mouse 336,116 buttons 2");
    tmux.Send_Keys("q");
    ASSERT_TRUE(tmux.Wait_For_End());
}

TEST_F(TerminalEndToEnd, ScreenTextGlyphsAndColours) {
    TmuxSession tmux;
    Start(tmux);
    auto rows = tmux.Rows();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[0].substr(0, 15), "  Terminal demo");
    // Codes 0..31 and 127 as the PC's pictures.
    EXPECT_NE(rows[1].find("\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B"
                           "\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F"
                           "\u2194\u25B2\u25BC \u2302 \u2554\u2550\u2557\u2591\u2592\u2593\u2588"),
              std::string::npos)
        << rows[1];
    EXPECT_EQ(rows[24].substr(0, 7), " q quit");
    std::string coloured = tmux.Screen(true);
    EXPECT_NE(coloured.find("\x1b[38;2;255;255;85m\x1b[48;2;0;0;170m  Terminal demo"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\x1b[38;2;0;0;0m\x1b[48;2;0;170;170m q quit"), std::string::npos);
    tmux.Send_Keys("q");
    ASSERT_TRUE(tmux.Wait_For_End());
}

// With no locale at all, the front end asks tmux, which speaks UTF-8: the
// screen is UTF-8 as with a UTF-8 locale, the probe never seen.
TEST_F(TerminalEndToEnd, WithNoLocaleTheScreenIsUtf8AsTmuxSpeaksIt) {
    TmuxSession tmux;
    tmux.Start(Program(), "-u LANG -u LC_ALL -u LC_CTYPE COLORTERM=truecolor", true);
    ASSERT_TRUE(tmux.Wait_For("Keys:")) << tmux.Screen();
    auto rows = tmux.Rows();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_NE(rows[1].find("\u263A\u263B\u2665"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("\u2554\u2550\u2557\u2591\u2592\u2593\u2588\u00DF\u221A"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[1].find("\u00C3"), std::string::npos) << "the probe's character is gone";
    // (The log starts once the program runs, after the probe.)
    tmux.Send_Keys("g");
    ASSERT_TRUE(tmux.Wait_For("TheDarkLordOfCoders"));
    std::ifstream log(tmux.Output_Log(), std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find("TheDarkLordOfCoders"), std::string::npos);
    EXPECT_EQ(out.find("\x1b(0"), std::string::npos) << "no line-drawing set";
    tmux.Send_Keys("q");
    ASSERT_TRUE(tmux.Wait_For_End());
    EXPECT_EQ(tmux.Exit_Status(), 0);
}

TEST_F(TerminalEndToEnd, ColourDepthFollowsTheEnvironment) {
    struct Case {
        const char* env;
        const char* title;  // how the title's yellow on blue comes back
    } cases[] = {
        {"COLORTERM= TERM=screen-256color", "\x1b[38;5;227m\x1b[48;5;19m"},
        {"COLORTERM= TERM=screen", "\x1b[93m\x1b[44m"},
        {"NO_COLOR=1", "\x1b[1;7m"},  // a background: reverse video; bright text: bold
    };
    for (const Case& c : cases) {
        TmuxSession tmux;
        Start(tmux, c.env);
        std::string screen = tmux.Screen(true);
        EXPECT_NE(screen.find(std::string(c.title) + "  Terminal demo"), std::string::npos) << c.env << "\n" << screen.substr(0, 200);
        EXPECT_EQ(screen.find("38;2;"), std::string::npos) << c.env;
    }
}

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
    tmux.Start_Shell();
    ASSERT_TRUE(tmux.Wait_For("shell$")) << tmux.Screen();
    tmux.Type_Line(tmux.Program_Command(Program()));
    ASSERT_TRUE(tmux.Wait_For("Keys:")) << tmux.Screen();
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
    tmux.Send_Keys("F2");
    EXPECT_TRUE(tmux.Wait_For("3C00")) << tmux.Screen();
    tmux.Send_Keys("q");
    ASSERT_TRUE(tmux.Wait_For("Bye.")) << tmux.Screen();
    tmux.Type_Line("echo STA''TUS=$?; " + TmuxSession::Modes_Command());
    ASSERT_TRUE(tmux.Wait_For("MODES")) << tmux.Screen();
    EXPECT_EQ(tmux.Exit_Status(), 0);
    Expect_Modes_Restored(tmux);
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
        tmux.Start_Shell();
        ASSERT_TRUE(tmux.Wait_For("shell$")) << tmux.Screen();
        tmux.Type_Line(tmux.Program_Command(Program()));
        ASSERT_TRUE(tmux.Wait_For("Keys:")) << tmux.Screen();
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
        tmux.Send_Keys("F2");
        EXPECT_TRUE(tmux.Wait_For("3C00")) << tmux.Screen();
        tmux.Send_Keys("q");
        ASSERT_TRUE(tmux.Wait_For("Bye.")) << tmux.Screen();
        tmux.Type_Line("echo STA''TUS=$?; " + TmuxSession::Modes_Command());
        ASSERT_TRUE(tmux.Wait_For("MODES")) << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), 0);
        Expect_Modes_Restored(tmux);
    }
}

TEST_F(TerminalEndToEnd, ShortTerminalShowsTheStatusRowAndSaysSoOnce) {
    TmuxSession tmux(80, 24);
    Start(tmux);
    auto rows = tmux.Rows();
    ASSERT_EQ(rows.size(), 24u);
    // The cursor stands on row 6: the view shows rows 2..25.
    EXPECT_EQ(rows[0].substr(0, 7), "Glyphs:") << tmux.Screen();
    EXPECT_NE(rows[23].find("80x25"), std::string::npos) << "the note over the last row";
    EXPECT_TRUE(tmux.Wait_For(" q quit", 8000)) << "the status row once the note has gone";
    tmux.Send_Keys("q");
    ASSERT_TRUE(tmux.Wait_For_End());
}

TEST_F(TerminalEndToEnd, TheNoteAboutAShortTerminalDoesNotOutliveTheProgram) {
    TmuxSession tmux(80, 24);
    Start(tmux);
    ASSERT_NE(tmux.Screen().find("80x25"), std::string::npos) << tmux.Screen();
    tmux.Send_Keys("q");
    ASSERT_TRUE(tmux.Wait_For_End());
    // The last row shows the program's own status row again.
    EXPECT_EQ(tmux.Screen().find("80x25"), std::string::npos) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find(" m mouse"), std::string::npos) << tmux.Screen();
}

TEST_F(TerminalEndToEnd, GrowingTheTerminalShowsTheWholeScreenAndDropsTheNote) {
    TmuxSession tmux(80, 24);
    Start(tmux);
    ASSERT_NE(tmux.Screen().find("80x25"), std::string::npos) << tmux.Screen();
    tmux.Tmux("resize-window -t main -x 80 -y 25");
    EXPECT_TRUE(tmux.Wait_For("Terminal demo")) << tmux.Screen();
    auto rows = tmux.Rows();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_NE(rows[0].find("Terminal demo"), std::string::npos) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("80x25"), std::string::npos) << tmux.Screen();
    EXPECT_NE(rows[24].find(" q quit"), std::string::npos) << tmux.Screen();
    tmux.Send_Keys("q");
    ASSERT_TRUE(tmux.Wait_For_End());
}

// In a VTE terminal F10 opens the terminal's menu unless the user turned
// that off: a note says so once, over the bottom row, after the note about
// a small terminal where there is one, and not again in the same run.
TEST_F(TerminalEndToEnd, VteTerminalsAreToldOnceAboutF10) {
    const std::string note = "F10, Alt-E and Alt-D reach the program only with the terminal's menu keys off.";
    for (int rows : {25, 24}) {
        SCOPED_TRACE(rows);
        TmuxSession tmux(80, rows);
        tmux.Start(Program(), "VTE_VERSION=7003 COLORTERM=truecolor");
        if (rows == 24) {
            ASSERT_TRUE(tmux.Wait_For("make it 80x25")) << tmux.Screen();
            EXPECT_EQ(tmux.Screen().find(note), std::string::npos) << "one note at a time";
        }
        ASSERT_TRUE(tmux.Wait_For(note, 8000)) << tmux.Screen();
        EXPECT_EQ(tmux.Rows().back(), " " + note);
        ASSERT_TRUE(tmux.Wait_For(" q quit", 8000)) << "the status row again";
        // Once a run: not after a resize that repaints everything.
        tmux.Tmux("resize-window -t main -x 80 -y 25");
        tmux.Send_Keys("F2");
        ASSERT_TRUE(tmux.Wait_For("3C00")) << tmux.Screen();
        EXPECT_EQ(tmux.Screen().find(note), std::string::npos);
        tmux.Send_Keys("q");
        ASSERT_TRUE(tmux.Wait_For_End());
    }
}

// At any width the note keeps the size it asks for, shortened to fit.
TEST_F(TerminalEndToEnd, TheNoteAboutASmallTerminalFitsItsWidth) {
    struct Case {
        int columns, rows;
        const char* note;
    } cases[] = {
        {20, 5, " Make it 80x25."},
        {30, 10, " Make the terminal 80x25."},
        {60, 20, " Make the terminal 80x25 for the full screen."},
        {79, 25, " Terminal 79x25: make it 80x25 for the full screen (tmux: status off)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        TmuxSession tmux(c.columns, c.rows);
        tmux.Start(Program());
        ASSERT_TRUE(tmux.Wait_For("80x25")) << tmux.Screen();
        auto rows = tmux.Rows();
        ASSERT_EQ(rows.size(), std::size_t(c.rows));
        std::string last = rows.back();
        while (!last.empty() && last.back() == ' ') last.pop_back();
        EXPECT_EQ(last, c.note);
        tmux.Send_Keys("q");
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
    tmux.Send_Keys("F2");
    EXPECT_TRUE(tmux.Wait_For("3C00")) << tmux.Screen();
    tmux.Send_Keys("q");
    ASSERT_TRUE(tmux.Wait_For("Bye.")) << tmux.Screen();
    tmux.Type_Line("echo STA''TUS=$?; " + TmuxSession::Modes_Command());
    ASSERT_TRUE(tmux.Wait_For("MODES")) << tmux.Screen();
    EXPECT_EQ(tmux.Exit_Status(), 0);
    Expect_Modes_Restored(tmux);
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

// GNU screen between the program and tmux: a private socket folder and a
// configuration without the start-up message, the program run in screen's
// one window (TERM and STY as screen sets them).
class InsideGnuScreen : public TerminalEndToEnd {
protected:
    void SetUp() override {
        TerminalEndToEnd::SetUp();
        if (IsSkipped()) return;
        int status = 0;
        Run_Command("screen -v >/dev/null 2>&1", &status);
        if (status != 0) GTEST_SKIP() << "GNU screen is not installed";
        char dir[] = "/tmp/screen-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        // Ended with its terminal, never left detached.
        std::ofstream(dir_ + "/screenrc") << "startup_message off\nautodetach off\n";
        std::ofstream script(dir_ + "/run");
        script << "mkdir -m 700 " << dir_ << "/sockets\n"
               << "SCREENDIR=" << dir_ << "/sockets exec screen -c " << dir_ << "/screenrc "
               << testing::Shell_Quote(Program()) << "\n";
        script.close();
        ::chmod((dir_ + "/run").c_str(), 0700);
    }
    void TearDown() override {
        if (!dir_.empty()) Run_Command("rm -rf " + dir_);
    }
    void Start_In_Screen(TmuxSession& tmux) {
        tmux.Start(dir_ + "/run", "COLORTERM=");
        ASSERT_TRUE(tmux.Wait_For("Keys:")) << tmux.Screen();
    }
    std::string dir_;
};

// Screen erases in the default colours: the title row stays blue to its
// end.
TEST_F(InsideGnuScreen, BlankRunsKeepTheirBackgroundColour) {
    TmuxSession tmux;
    Start_In_Screen(tmux);
    // With -N the blanks at the row's end are kept, in their colours.
    std::string first = tmux.Tmux("capture-pane -p -e -N -t main");
    first = first.substr(0, first.find('\n'));
    // From the title's colours on, nothing but blanks to the row's end
    // (the blanks before the title may already be in its pen).
    std::size_t title = first.find("  Terminal demo");
    ASSERT_NE(title, std::string::npos) << first;
    std::size_t pen = first.rfind("\x1b[44m", title);
    ASSERT_NE(pen, std::string::npos) << first;
    EXPECT_EQ(first.substr(pen + 5), std::string(title - pen - 5, ' ') + "  Terminal demo" + std::string(80 - 15, ' '))
        << first;
    tmux.Send_Keys("q");
    EXPECT_TRUE(tmux.Wait_For_End());
}

// Screen holds a lone Esc back while mouse reports are on: the program
// asks for none there, and Esc arrives alone, at once.
TEST_F(InsideGnuScreen, EscArrivesAlone) {
    TmuxSession tmux;
    Start_In_Screen(tmux);
    tmux.Send_Keys("Escape");
    // Held back, the Esc would come only with the next key (as Alt-1): it
    // is read before another key is typed.
    Eventually([&] { return !Key_Log(tmux).empty(); });
    ASSERT_EQ(Key_Log(tmux), "011B") << "Esc by itself";
    tmux.Send_Keys("1");
    Eventually([&] { return Key_Log(tmux) != "011B"; });
    EXPECT_EQ(Key_Log(tmux), "011B 0231") << "then 1 by itself";
    tmux.Send_Keys("q");
    EXPECT_TRUE(tmux.Wait_For_End());
}

TEST_F(TerminalEndToEnd, DumbTerminalIsRefusedWithNothingDrawn) {
    TmuxSession tmux;
    tmux.Start(Program(), "TERM=dumb");
    ASSERT_TRUE(tmux.Wait_For_End());
    EXPECT_EQ(tmux.Exit_Status(), 1);
    auto rows = tmux.Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[0].find("TERM=dumb"), std::string::npos) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("Terminal demo"), std::string::npos);
}

TEST_F(TerminalEndToEnd, NoTerminalAtAllIsOneLineAndStatusOne) {
    int status = 0;
    std::string out = Run_Command("setsid -w " + testing::Shell_Quote(Program()) + " </dev/null 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("terminal"), std::string::npos) << out;
}

// A pseudo-terminal of the test's own, for what tmux cannot be made to do:
// hold back the answer to the front end's probe.
class Pty {
public:
    Pty(int columns = 80, int rows = 25) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave_name_ = ::ptsname(master_);
        // Held open so that what reaches the terminal after the program stays
        // to be read.
        slave_ = ::open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(columns);
        ws.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(slave_, TIOCSWINSZ, &ws);
    }
    ~Pty() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    bool Ok() const { return slave_ >= 0; }

    // Term: the terminal type; Colorterm, when not empty, COLORTERM; Env:
    // more variables, "NAME=value" to set, "-NAME" to unset.
    void Start(const std::string& program, const char* term = "xterm-256color", const char* colorterm = "truecolor",
               const std::vector<std::string>& env = {}) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            int tty = ::open(slave_name_.c_str(), O_RDWR);
            ::ioctl(tty, TIOCSCTTY, 0);
            ::dup2(tty, 0);
            ::dup2(tty, 1);
            ::dup2(tty, 2);
            ::setenv("TERM", term, 1);
            if (*colorterm) ::setenv("COLORTERM", colorterm, 1);
            else ::unsetenv("COLORTERM");
            ::unsetenv("STY");
            for (const std::string& e : env) {
                std::size_t eq = e.find('=');
                if (e[0] == '-') ::unsetenv(e.c_str() + 1);
                else ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
            }
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    int Pid() const { return pid_; }
    // Reads what the program writes until Text has come (true) or 5 s passed.
    bool Read_Until(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (output_.find(text) != std::string::npos) return true;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buffer[4096];
                ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0) output_.append(buffer, std::size_t(n));
            }
        }
        return output_.find(text) != std::string::npos;
    }
    void Type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return status;
    }
    // The next line the terminal gives a reader, as a shell would get it.
    std::string Next_Line() {
        std::string line;
        char c;
        while (line.size() < 200 && ::read(slave_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    std::string& Output() { return output_; }

private:
    int master_ = -1, slave_ = -1, pid_ = 0;
    std::string slave_name_, output_;
};

// The front end asks the terminal about itself at the start.  A program
// that ends before the answer has come (killed at once, or quick) must not
// leave it to the shell, where it would be echoed and read as typed text.
TEST(TerminalReplies, AnAnswerStillOnItsWayAtTheEndDoesNotReachTheShell) {
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "SIGTERM" : "q");
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        pty.Start(Program());
        ASSERT_TRUE(pty.Read_Until("\x1b[c")) << "the probe";
        ASSERT_TRUE(pty.Read_Until("Keys:"));
        if (killed) {
            ASSERT_EQ(::kill(pty.Pid(), SIGTERM), 0);
        } else {
            pty.Type("q");
        }
        // The modes are given back; the answer comes only now.
        ASSERT_TRUE(pty.Read_Until("\x1b[?1000l"));
        pty.Output().clear();
        pty.Type("\x1b[?1u\x1b[?62;22c");
        int status = pty.Wait();
        if (killed) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        pty.Type("ok\n");
        EXPECT_EQ(pty.Next_Line(), "ok");
        ASSERT_TRUE(pty.Read_Until("ok"));
        EXPECT_EQ(pty.Output().find("^["), std::string::npos) << "the answer echoed";
    }
}

// The demo's glyph row shows the double corner as UTF-8, or drawn through
// the alternate character set with nothing but ASCII bytes.
bool Shows_Utf8(const std::string& out) { return out.find("\xe2\x95\x94") != std::string::npos; }
bool Shows_Ascii_With_Line_Drawing(const std::string& out) {
    return out.find("\x1b(0") != std::string::npos &&
           std::none_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// With no locale named (the C/POSIX locale), the front end asks the
// terminal: a two-byte UTF-8 character, concealed, then where the cursor
// went.  Column 2 means UTF-8; column 3, no answer but the device
// attributes, or no answer at all within the wait mean ASCII, the C
// locale's own, with lines through the alternate character set.
TEST(TerminalCharsetProbe, TheCursorsColumnAfterTheProbeDecides) {
    struct Case {
        const char* name;
        const char* reply;  // nothing: no answer at all
        bool utf8;
    } cases[] = {
        {"column 2", "\x1b[2;2R\x1b[?62;22c", true},
        {"column 3", "\x1b[2;3R\x1b[?62;22c", false},
        {"no position, the attributes alone", "\x1b[?62;22c", false},
        {"no answer", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        pty.Start(Program(), "xterm-256color", "truecolor", {"-LANG", "-LC_ALL", "-LC_CTYPE"});
        ASSERT_TRUE(pty.Read_Until("\x1b[6n")) << "the probe";
        const std::string& out = pty.Output();
        const std::string written_probe = "\x1b[2H\x1b[8m\xc3\xa9\x1b[6n\x1b[0m\r\x1b[2K";
        std::size_t probe = out.find(written_probe);
        EXPECT_NE(probe, std::string::npos) << "concealed at row 2 and erased at once";
        if (c.reply) pty.Type(c.reply);
        ASSERT_TRUE(pty.Read_Until("Keys:"));
        std::string screen = out.substr(probe + written_probe.size());
        EXPECT_EQ(Shows_Utf8(screen), c.utf8);
        EXPECT_EQ(Shows_Ascii_With_Line_Drawing(screen), !c.utf8);
        // A key typed now reaches the program, whichever way it went.
        pty.Type("\x1b[12~");
        ASSERT_TRUE(pty.Read_Until("3C00"));
        pty.Type("q");
        ASSERT_TRUE(pty.Read_Until("Bye."));
        EXPECT_EQ(WEXITSTATUS(pty.Wait()), 0);
    }
}

// A locale that names its codeset is taken at its word: no probe.  In a
// Latin-1 locale the screen goes out in Latin-1 with lines through the
// alternate character set, and a typed Latin-1 e acute is 82h.
TEST(TerminalCharsetProbe, ALocaleWithACodesetIsTakenAtItsWord) {
    struct Case {
        const char* lang;
        const char* glyphs;  // how the demo's "\xE1\xFB" (sharp s, root) goes out
        const char* typed;   // an e acute typed in that codeset
    } cases[] = {
        {"LANG=C.UTF-8", "\xc3\x9f\xe2\x88\x9a", "\xc3\xa9"},
        {"LANG=fr_FR.ISO-8859-1", "\xdfv", "\xe9"},
        {"LC_ALL=en_US.IBM437", "\xe1\xfb", "\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        pty.Start(Program(), "xterm-256color", "truecolor", {"-LANG", "-LC_ALL", "-LC_CTYPE", c.lang});
        ASSERT_TRUE(pty.Read_Until("Keys:"));
        EXPECT_EQ(pty.Output().find("\x1b[6n"), std::string::npos) << "no probe";
        EXPECT_NE(pty.Output().find(c.glyphs), std::string::npos);
        pty.Type(c.typed);
        EXPECT_TRUE(pty.Read_Until("0082")) << "e acute is 82h";
        pty.Type("q");
        ASSERT_TRUE(pty.Read_Until("Bye."));
        pty.Wait();
    }
}

// metaSendsEscape goes only to xterm: known from XTERM_VERSION, or from
// its answer to the secondary device attributes (type 41) where the
// variable did not come along, as over SSH, whatever TERM says (a terminal
// type of text alone, or the Linux console's, inside an xterm).  kitty,
// which answers type 1, tmux (84) and a terminal that does not answer get
// none of it.
TEST(TerminalModesByTerminal, MetaSendsEscapeOnlyForXterm) {
    struct Case {
        const char* name;
        const char* term;
        std::vector<std::string> env;
        const char* reply;
        bool meta;
    } cases[] = {
        {"XTERM_VERSION", "xterm-256color", {"XTERM_VERSION=XTerm(379)"}, "\x1b[?64;1;2c", true},
        {"xterm's answer", "xterm-256color", {"-XTERM_VERSION"}, "\x1b[>41;379;0c\x1b[?64;1;2c", true},
        {"xterm's answer, TERM=vt100", "vt100", {"-XTERM_VERSION"}, "\x1b[>41;379;0c\x1b[?64;1;2c", true},
        {"xterm's answer, TERM=xterm-mono", "xterm-mono", {"-XTERM_VERSION"}, "\x1b[>41;379;0c\x1b[?64;1;2c", true},
        {"xterm's answer, TERM=linux", "linux", {"-XTERM_VERSION"}, "\x1b[>41;379;0c\x1b[?64;1;2c", true},
        {"kitty's answer", "xterm-256color", {"-XTERM_VERSION", "KITTY_WINDOW_ID=1"},
         "\x1b[?0u\x1b[>1;4000;29c\x1b[?62;c", false},
        {"tmux's answer, TERM=vt100", "vt100", {"-XTERM_VERSION"}, "\x1b[>84;0;0c\x1b[?1;2c", false},
        {"no answer", "xterm-256color", {"-XTERM_VERSION"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        std::vector<std::string> env = c.env;
        env.push_back("LANG=C.UTF-8");
        pty.Start(Program(), c.term, "truecolor", env);
        ASSERT_TRUE(pty.Read_Until("\x1b[c"));
        // Asked wherever XTERM_VERSION did not tell already.
        const bool known = c.env[0].rfind("XTERM_VERSION=", 0) == 0;
        EXPECT_EQ(pty.Output().find("\x1b[>c") != std::string::npos, !known) << "the terminal's type asked";
        pty.Type(c.reply);
        ASSERT_TRUE(pty.Read_Until("Keys:"));
        pty.Type("\x1b[12~");  // read after the answer
        ASSERT_TRUE(pty.Read_Until("3C00"));
        pty.Type("q");
        // Where it was set, until the restore puts it back.
        ASSERT_TRUE(pty.Read_Until(c.meta ? "\x1b[?1036r" : "Bye."));
        pty.Wait();
        const std::string& out = pty.Output();
        EXPECT_EQ(out.find("\x1b[?1036s\x1b[?1036h") != std::string::npos, c.meta);
        EXPECT_EQ(out.find("\x1b[?1036r") != std::string::npos, c.meta);
        if (!c.meta) {
            EXPECT_EQ(out.find("1036"), std::string::npos);
        }
        EXPECT_EQ(out.find("\x1b[?2026l\x18"), std::string::npos);
    }
}

// The colours are what the terminal says it has (XTGETTCAP "colors", else
// the palette entry 255 it has), over its TERM's entry: xterm under
// TERM=xterm (8 in the entry) has 256, and the screen is drawn from the
// 256-colour palette, so fades do not jump between the 16 colours.  No answer keeps the entry's count; it
// is not asked where COLORTERM settles direct colour.
TEST(TerminalModesByTerminal, TheColoursAreTheOnesTheTerminalSaysItHas) {
    struct Case {
        const char* name;
        const char* term;
        const char* colorterm;
        const char* reply;  // nullptr: not asked
        bool palette_256;
    } cases[] = {
        {"xterm's 256 under TERM=xterm", "xterm", "", "\x1bP1+r636f6c6f7273=323536\x1b\\\x1b[?64;1;2c", true},
        {"not known", "xterm", "", "\x1bP0+r\x1b\\\x1b[?64;1;2c", false},
        {"a stock xterm's palette entry 255", "xterm", "", "\x1b]4;255;rgb:eeee/eeee/eeee\x07\x1b[?64;1;2c", true},
        {"not known, then entry 255", "xterm", "", "\x1bP0+r\x1b\\\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\\x1b[?64;1;2c",
         true},
        {"16, then entry 255 all the same", "xterm", "",
         "\x1bP1+r636f6c6f7273=3136\x1b\\\x1b]4;255;rgb:eeee/eeee/eeee\x07\x1b[?64;1;2c", false},
        {"no answer", "xterm", "", "\x1b[?64;1;2c", false},
        {"8 under TERM=xterm-256color", "xterm-256color", "", "\x1bP1+r636f6c6f7273=38\x1b\\\x1b[?64;1;2c", false},
        {"direct colour from COLORTERM", "xterm", "truecolor", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        pty.Start(Program(), c.term, c.colorterm, {"LANG=C.UTF-8"});
        ASSERT_TRUE(pty.Read_Until("\x1b[c"));
        const bool asked = pty.Output().find("\x1bP+q636f6c6f7273\x1b\\\x1b]4;255;?\x1b\\") != std::string::npos;
        EXPECT_EQ(asked, c.reply != nullptr);
        const std::size_t answered = pty.Output().size();
        pty.Type(c.reply ? c.reply : "\x1b[?64;1;2c");
        ASSERT_TRUE(pty.Read_Until("Keys:"));
        pty.Type("\x1b[12~");  // read after the answer: no keys came of it
        ASSERT_TRUE(pty.Read_Until("3C00"));
        pty.Type("q");
        ASSERT_TRUE(pty.Read_Until("Bye."));
        pty.Wait();
        // The screen drawn (or drawn again) after the answer, in the
        // colours it tells.
        const std::string& out = pty.Output();
        EXPECT_EQ(out.find("8;5;", answered) != std::string::npos, c.palette_256) << "the 256-colour palette's SGR";
        if (!c.palette_256) {
            EXPECT_EQ(out.find("8;5;"), std::string::npos);
        }
        EXPECT_EQ(out.find("8;2;") != std::string::npos, c.colorterm[0] != 0);
    }
}

// The cursor style the terminal answers for at the start (DECRQSS) is the
// one put back at the end; where it does not answer, the terminal's
// default (style 0).
TEST(TerminalModesByTerminal, TheCursorStyleTheTerminalHadIsPutBack) {
    struct Case {
        const char* name;
        const char* reply;
        const char* restored;
    } cases[] = {
        {"a steady block", "\x1bP1$r2 q\x1b\\\x1b[?64;1;2c", "\x1b[2 q"},
        {"a steady bar, ended by BEL", "\x1bP1$r6 q\x07\x1b[?64;1;2c", "\x1b[6 q"},
        {"not known", "\x1bP0$r\x1b\\\x1b[?64;1;2c", "\x1b[0 q"},
        {"no answer", "\x1b[?64;1;2c", "\x1b[0 q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        pty.Start(Program(), "xterm-256color", "truecolor", {"LANG=C.UTF-8"});
        ASSERT_TRUE(pty.Read_Until("\x1bP$q q\x1b\\")) << "the question";
        ASSERT_TRUE(pty.Read_Until("\x1b[c"));
        pty.Type(c.reply);
        ASSERT_TRUE(pty.Read_Until("Keys:"));
        pty.Type("\x1b[12~");  // read after the answer: no keys came of it
        ASSERT_TRUE(pty.Read_Until("3C00"));
        pty.Output().clear();
        pty.Type("q");
        ASSERT_TRUE(pty.Read_Until("\x1b[?1000l"));
        pty.Wait();
        const std::string& out = pty.Output();
        std::size_t last = out.rfind(" q");
        ASSERT_NE(last, std::string::npos);
        std::size_t start = out.rfind("\x1b[", last);
        ASSERT_NE(start, std::string::npos);
        EXPECT_EQ(out.substr(start, last + 2 - start), c.restored);
    }
}

// A terminal smaller than 80x25 is asked to grow (CSI 8;25;80 t) and is
// given its own size back however the program ends.
TEST(TerminalSize, AWindowAskedToGrowGetsItsSizeBackOnEveryExit) {
    for (int how : {0, SIGTERM, SIGUSR1, SIGSEGV}) {
        SCOPED_TRACE(how);
        Pty pty(60, 20);
        ASSERT_TRUE(pty.Ok());
        pty.Start(Program());
        ASSERT_TRUE(pty.Read_Until("\x1b[8;25;80t")) << "asked to grow";
        ASSERT_TRUE(pty.Read_Until("80x25 for the full screen"));
        pty.Output().clear();
        if (how == 0) {
            pty.Type("q");
        } else if (how == SIGSEGV) {
            pty.Type("k");  // the demo's own fault
        } else {
            ASSERT_EQ(::kill(pty.Pid(), how), 0);
        }
        EXPECT_TRUE(pty.Read_Until("\x1b[8;20;60t")) << "its size given back";
        pty.Wait();
        EXPECT_EQ(pty.Output().find("\x1b[8;25;80t"), std::string::npos) << "not asked again";
    }
}

// A terminal type whose terminfo entry knows no colours gets text alone,
// bold and reverse, and none of the modes a VT100 does not know.
TEST(TerminalTypes, ATerminalWithoutColoursIsSentNoColoursAndNoModesItDoesNotKnow) {
    for (const char* term : {"vt100", "vt220"}) {
        SCOPED_TRACE(term);
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        // With no locale, so that the character set probe is among what it gets.
        pty.Start(Program(), term, "truecolor", {"-LANG", "-LC_ALL", "-LC_CTYPE"});
        ASSERT_TRUE(pty.Read_Until("\x1b[6n"));
        pty.Type("\x1b[2;3R\x1b[?62;1;2c");
        ASSERT_TRUE(pty.Read_Until("Keys:"));
        pty.Type("q");
        ASSERT_TRUE(pty.Read_Until("Bye."));
        pty.Wait();
        const std::string& out = pty.Output();
        // Every SGR: only 0 (normal), 1 (bold) and 7 (reverse).
        for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
            std::size_t end = out.find_first_not_of("0123456789;", at + 2);
            if (end == std::string::npos || out[end] != 'm') continue;
            std::string params = out.substr(at + 2, end - at - 2);
            for (std::size_t p = 0; p <= params.size();) {
                std::size_t next = params.find(';', p);
                if (next == std::string::npos) next = params.size();
                std::string one = params.substr(p, next - p);
                EXPECT_TRUE(one.empty() || one == "0" || one == "1" || one == "7") << "SGR " << params;
                p = next + 1;
            }
        }
        for (const char* mode : {"?1000h", "?1003h", "?1006h", "?1036", "?2026", "[0 q", "[1 q", "[3 q", "[?u", "[>1u"})
            EXPECT_EQ(out.find(mode), std::string::npos) << mode;
        EXPECT_NE(out.find("\x1b[c"), std::string::npos) << "the device attributes, which a VT100 answers";
        // The terminal's type, which tells an xterm that took a VT100's
        // TERM (a VT100 leaves a private question it does not know alone).
        EXPECT_NE(out.find("\x1b[>c"), std::string::npos);
    }
}

}  // namespace
}  // namespace platform::terminal
