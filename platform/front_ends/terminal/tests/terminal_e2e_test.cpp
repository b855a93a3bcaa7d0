// The front end in a real terminal: a program binary run in tmux at 80x25
// (and in GNU screen inside it), keys and mouse reports typed with
// send-keys, the screen and its colours read back with capture-pane.
#include "platform/front_ends/terminal/tests/terminal_e2e.h"

namespace platform::terminal {
namespace {

using testing::Eventually;
using testing::Program;
using testing::Run_Command;
using testing::TerminalEndToEnd;
using testing::TmuxSession;

TEST_F(TerminalEndToEnd, KeysArriveWithTheirBiosCodes) {
    struct Key {
        const char* name;
        const char* word;
    } keys[] = {
        {"F1", "3B00"},     {"F5", "3F00"},     {"F10", "4400"},   {"F11", "8500"},    {"F12", "8600"},
        {"M-x", "2D00"},    {"M-a", "1E00"},    {"BTab", "0F00"},  {"C-Left", "7300"}, {"C-Right", "7400"},
        {"C-F11", "8900"},  {"M-F12", "8C00"},  {"IC", "5200"},    {"DC", "5300"},     {"Home", "4700"},
        {"End", "4F00"},    {"Up", "4800"},     {"PPage", "4900"}, {"Enter", "1C0D"},  {"Tab", "0F09"},
        {"BSpace", "0E08"}, {"Escape", "011B"}, {"A", "1E41"},     {"C-a", "1E01"},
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
        EXPECT_NE(screen.find(std::string(c.title) + "  Terminal demo"), std::string::npos) << c.env << "\n"
                                                                                            << screen.substr(0, 200);
        EXPECT_EQ(screen.find("38;2;"), std::string::npos) << c.env;
    }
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

}  // namespace
}  // namespace platform::terminal
