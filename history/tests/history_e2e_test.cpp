// history in a real terminal: typed at an interactive shell in tmux at
// 80x25 (status line off, escape-time 10), read back with capture-pane as
// the user sees it.  The history screen stays on the terminal after the
// program, in bright white on black, and the shell's next prompt comes on
// row 25 where the program left the cursor.  A key typed while history
// runs goes no further than the program: nothing of it reaches the shell.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "history/history.h"
#include "platform/pc/text_codec.h"
#include "test_support/tmux_session.h"

namespace history {
namespace {

using platform::terminal::testing::TmuxSession;

const std::string Prompt = "shell$ ";

// Row Y of the history screen as the terminal shows it, trailing blanks
// dropped as capture-pane drops them.
std::string Expected_Row(int y) {
    std::string row;
    int last = 0;
    for (int x = 1; x <= 80; ++x)
        if (HistoryScreen[std::size_t(((y - 1) * 80 + x - 1) * 2)] != ' ') last = x;
    for (int x = 1; x <= last; ++x)
        row += platform::text::Utf8(
            platform::text::Cp437_To_Unicode(HistoryScreen[std::size_t(((y - 1) * 80 + x - 1) * 2)]));
    return row;
}

std::string Trim_Right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The true colours the capture sets on rows 1..Last, foreground and
// background apart, as "r,g,b".  A text colour counts only where text
// follows it: a blank shows its background alone, whatever its text
// colour.
void Colours_In(const std::string& capture, int last, std::set<std::string>& fg, std::set<std::string>& bg) {
    int row = 1;
    for (std::size_t i = 0; i < capture.size() && row <= last; ++i) {
        if (capture[i] == '\n') {
            ++row;
            continue;
        }
        if (capture[i] != '\x1b' || i + 1 >= capture.size() || capture[i + 1] != '[') continue;
        std::size_t end = capture.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> p;
        std::string params = capture.substr(i + 2, end - i - 2), part;
        for (std::size_t k = 0; k <= params.size(); ++k) {
            if (k == params.size() || params[k] == ';') {
                p.push_back(part.empty() ? 0 : std::stoi(part));
                part.clear();
            } else {
                part += params[k];
            }
        }
        for (std::size_t k = 0; k < p.size(); ++k) {
            if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                std::string rgb =
                    std::to_string(p[k + 2]) + "," + std::to_string(p[k + 3]) + "," + std::to_string(p[k + 4]);
                char next = end + 1 < capture.size() ? capture[end + 1] : '\n';
                bool text_follows = next != ' ' && next != '\n' && next != '\x1b';
                if (p[k] == 48)
                    bg.insert(rgb);
                else if (text_follows)
                    fg.insert(rgb);
                k += 4;
            }
        }
        i = end;
    }
}

class HistoryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
        tmux_.Start_Shell();
        ASSERT_TRUE(tmux_.Wait_For("shell$")) << tmux_.Screen();
    }
    // The shell's prompt back, on row 25 alone.
    bool Wait_For_Prompt_On_Row_25() {
        for (int i = 0; i < 500; ++i) {
            auto rows = tmux_.Rows();
            if (rows.size() == 25 && rows[24] == Trim_Right(Prompt) && Trim_Right(rows[0]) == Expected_Row(1))
                return true;
            ::usleep(10000);
        }
        return false;
    }
    void Expect_History_Screen_Kept() {
        auto rows = tmux_.Rows();
        ASSERT_EQ(rows.size(), 25u) << tmux_.Screen();
        for (int y = 1; y <= 24; ++y) EXPECT_EQ(Trim_Right(rows[std::size_t(y - 1)]), Expected_Row(y)) << "row " << y;
        EXPECT_EQ(rows[24], Trim_Right(Prompt));
        // The prompt stands at column 1 of row 25, the cursor after it.
        EXPECT_EQ(tmux_.Display("#{cursor_x},#{cursor_y}"), std::to_string(Prompt.size()) + ",24");
        std::set<std::string> fg, bg;
        Colours_In(tmux_.Screen(true), 24, fg, bg);
        EXPECT_EQ(fg, (std::set<std::string>{"255,255,255"})) << "bright white, at full brightness";
        EXPECT_EQ(bg, (std::set<std::string>{"0,0,0"}));
    }
    // What the user types next reaches the shell alone.
    void Expect_Status_Zero_And_A_Clean_Command_Line() {
        tmux_.Type_Line("echo STA''TUS=$?");
        ASSERT_TRUE(tmux_.Wait_For("STATUS=")) << tmux_.Screen();
        const std::string screen = tmux_.Screen();
        EXPECT_NE(screen.find(Prompt + "echo STA''TUS=$?\nSTATUS=0"), std::string::npos) << screen;
    }

    TmuxSession tmux_;
};

TEST_F(HistoryEndToEnd, TheScreenStaysInBrightWhiteWithThePromptOnRow25) {
    tmux_.Type_Line(tmux_.Program_Command(HISTORY_PATH));
    ASSERT_TRUE(Wait_For_Prompt_On_Row_25()) << tmux_.Screen();
    Expect_History_Screen_Kept();
    Expect_Status_Zero_And_A_Clean_Command_Line();
}

TEST_F(HistoryEndToEnd, AKeyTypedWhileItRunsIsDroppedWithoutEcho) {
    tmux_.Type_Line(tmux_.Program_Command(HISTORY_PATH));
    // The history screen is up (black, or coming in): the fade-in has begun.
    ASSERT_TRUE(tmux_.Wait_For("10/10/94", 5000)) << tmux_.Screen();
    tmux_.Send_Keys("z");
    ASSERT_TRUE(Wait_For_Prompt_On_Row_25()) << tmux_.Screen();
    Expect_History_Screen_Kept();
    Expect_Status_Zero_And_A_Clean_Command_Line();
}

}  // namespace
}  // namespace history
