#pragma once
// What the front end's end-to-end tests in tmux share: the program they
// run (the front end's demo unless TERMINAL_E2E_PROGRAM names another),
// started in a private tmux server at 80x25, its key log read back, and
// the terminal's modes checked after it ends.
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

#include "test_support/tmux_session.h"

namespace platform::terminal::testing {

inline std::string Program() {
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
    // Starts the pane's shell, runs the demo from it (in the foreground,
    // under job control) and waits for its screen.
    void Start_From_The_Shell(TmuxSession& tmux) {
        tmux.Start_Shell();
        ASSERT_TRUE(tmux.Wait_For("shell$")) << tmux.Screen();
        tmux.Type_Line(tmux.Program_Command(Program()));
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
    // The demo, run from the pane's shell, reads F2's bytes at once (the
    // terminal is raw), ends with q and status 0, and the shell has its
    // modes back.
    static void Expect_Raw_Then_Ended_From_The_Shell(TmuxSession& tmux) {
        tmux.Send_Keys("F2");
        EXPECT_TRUE(tmux.Wait_For("3C00")) << tmux.Screen();
        tmux.Send_Keys("q");
        ASSERT_TRUE(tmux.Wait_For("Bye.")) << tmux.Screen();
        tmux.Type_Line("echo STA''TUS=$?; " + TmuxSession::Modes_Command());
        ASSERT_TRUE(tmux.Wait_For("MODES")) << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), 0);
        Expect_Modes_Restored(tmux);
    }
};

// Whether Done() comes true within Seconds (a limit that only ends a
// failure), asked every 10 ms.
template <typename Condition>
inline bool Eventually(Condition done, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        ::usleep(10000);
    }
    return true;
}

}  // namespace platform::terminal::testing
