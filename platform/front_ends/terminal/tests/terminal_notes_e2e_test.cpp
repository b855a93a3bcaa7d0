// The front end in a real terminal (tmux) that is short of what it needs:
// smaller than 80x25, a VTE terminal that takes F10, a dumb terminal, no
// terminal at all; the notes it writes and what it refuses.
#include "platform/front_ends/terminal/tests/terminal_e2e.h"

namespace platform::terminal {
namespace {

using testing::Eventually;
using testing::Program;
using testing::Run_Command;
using testing::TerminalEndToEnd;
using testing::TmuxSession;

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

}  // namespace
}  // namespace platform::terminal
