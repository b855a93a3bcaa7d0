// apply in a real terminal: the binary run in tmux at 80x25 (status line
// off, escape-time 10), its intro read back with capture-pane as the user
// sees it (text, order, colours, the hidden cursor), the main menu that
// follows, its end through Alt-X (exit status, the credits left on the
// screen with the prompt below them, the terminal's modes given back) and
// what happens to keys typed during the intro and to signals sent then.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/text_codec.h"
#include "test_support/scratch_folder.h"
#include "test_support/tmux_session.h"

namespace shell {
namespace {

using platform::terminal::testing::TmuxSession;

const std::string Row7 = "iNiTiALiZiNG...";
const std::string Row9 = "EGA/VGA System Detected..";
// On the menu's status line, and on the closing screen's row 12.
const std::string MenuPrompt = "Slap Enter Over Your Choice to Fill Out An App";
const std::string UploadLine = "upload your app to ZOR HQ";

// After the program: the line the user types next, shown with any control
// bytes made visible.
const std::string ReadNextLine = "read -r line; echo \"LINE=[$line]\" | cat -v";

long long Realtime_Ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000ll + t.tv_nsec;
}

// One cell of a capture-pane -e screen: its glyph and the colours tmux
// holds for it ("r,g,b", or "default").
struct Cell {
    std::string glyph;
    std::string fg = "default", bg = "default";
};

// The rows of a capture with escapes, each a list of cells.  The pen
// carries from cell to cell and from row to row, as capture-pane writes it.
std::vector<std::vector<Cell>> Parse_Capture(const std::string& capture) {
    std::vector<std::vector<Cell>> rows(1);
    std::string fg = "default", bg = "default";
    for (std::size_t i = 0; i < capture.size();) {
        unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t end = capture.find_first_of("ABCDEFGHJKSTfhlmrsu", i + 2);
            if (end == std::string::npos) break;
            if (capture[end] == 'm') {
                std::vector<int> p;
                std::string params = capture.substr(i + 2, end - i - 2);
                std::size_t at = 0;
                do {
                    std::size_t semi = params.find(';', at);
                    std::string part = params.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
                    p.push_back(part.empty() ? 0 : std::stoi(part));
                    at = semi == std::string::npos ? params.size() + 1 : semi + 1;
                } while (at <= params.size());
                for (std::size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0)
                        fg = bg = "default";
                    else if (p[k] == 39)
                        fg = "default";
                    else if (p[k] == 49)
                        bg = "default";
                    else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                        (p[k] == 38 ? fg : bg) =
                            std::to_string(p[k + 2]) + "," + std::to_string(p[k + 3]) + "," + std::to_string(p[k + 4]);
                        k += 4;
                    } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                        (p[k] == 38 ? fg : bg) = "index " + std::to_string(p[k + 2]);
                        k += 2;
                    }
                }
            }
            i = end + 1;
        } else if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else {
            const std::size_t n =
                std::max<std::size_t>(platform::text::Decode_Utf8(std::string_view(capture).substr(i)).length, 1);
            rows.back().push_back({capture.substr(i, n), fg, bg});
            i += n;
        }
    }
    return rows;
}

// The colours of the intro's two lines, one letter per character:
// d dark grey, L light cyan, c cyan, g light grey, W white; a space's
// foreground does not show and is not checked.
const char* ColourOf(char letter) {
    switch (letter) {
        case 'd':
            return "85,85,85";
        case 'L':
            return "85,255,255";
        case 'c':
            return "0,170,170";
        case 'g':
            return "170,170,170";
        case 'W':
            return "255,255,255";
        default:
            return nullptr;
    }
}

void Expect_Row_Colours(const std::vector<std::vector<Cell>>& rows, int row, const std::string& text,
                        const std::string& colours) {
    ASSERT_GT(int(rows.size()), row - 1);
    const std::vector<Cell>& cells = rows[std::size_t(row - 1)];
    ASSERT_GE(cells.size(), text.size()) << "row " << row;
    for (std::size_t x = 0; x < text.size(); ++x) {
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(x + 1));
        EXPECT_EQ(cells[x].glyph, std::string(1, text[x]));
        EXPECT_EQ(cells[x].bg, "0,0,0");
        if (const char* fg = ColourOf(colours[x])) {
            EXPECT_EQ(cells[x].fg, fg);
        }
    }
}

class ApplyEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    }
    static std::string Row(const TmuxSession& tmux, int row) {
        auto rows = tmux.Rows();
        return std::size_t(row) <= rows.size() ? rows[std::size_t(row - 1)] : "";
    }
    // Waits for the first capture that shows row 7; returns it.
    static std::vector<std::string> Wait_For_Row7(const TmuxSession& tmux) {
        for (int i = 0; i < 2000; ++i) {
            auto rows = tmux.Rows();
            if (rows.size() >= 7 && rows[6].rfind(Row7, 0) == 0) return rows;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return {};
    }
    // The row the menu's bar stands on (17..22), from a capture with
    // escapes: the row whose column 30 is on blue.  0 when none is.
    static int Bar_Row(const TmuxSession& tmux) {
        auto rows = Parse_Capture(tmux.Screen(true));
        for (int y = 17; y <= 22; ++y) {
            if (rows.size() >= std::size_t(y) && rows[std::size_t(y - 1)].size() >= 30 &&
                rows[std::size_t(y - 1)][29].bg == "0,0,170")
                return y;
        }
        return 0;
    }
    // Waits (up to 2 s) for the bar to stand on Row; returns the row it
    // stands on then.
    static int Wait_For_Bar(const TmuxSession& tmux, int row) {
        int bar = 0;
        for (int i = 0; i < 200 && (bar = Bar_Row(tmux)) != row; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return bar;
    }
    // Alt-X, then the program's end: the credits stay, the shell's output
    // following on row 15 where the cursor was left.
    static void Expect_Alt_X_Ends_With_The_Credits(TmuxSession& tmux) {
        tmux.Send_Keys("M-x");
        ASSERT_TRUE(tmux.Wait_For_End(5000)) << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), 0);
        auto rows = tmux.Rows();
        ASSERT_GE(rows.size(), 16u) << tmux.Screen();
        EXPECT_NE(rows[11].find(UploadLine), std::string::npos) << tmux.Screen();
        EXPECT_EQ(rows[14], "STATUS=0") << tmux.Screen();
        EXPECT_NE(rows[15].find("MODES"), std::string::npos) << tmux.Screen();
        EXPECT_EQ(tmux.Screen().find(MenuPrompt), std::string::npos) << "the menu is gone\n" << tmux.Screen();
    }
    static void Expect_Modes_Restored(const TmuxSession& tmux) {
        EXPECT_EQ(tmux.Modes().rfind("isig icanon echo MODES", 0), 0u) << tmux.Screen();
        EXPECT_EQ(tmux.Display("#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_button_flag}#{mouse_standard_flag}"), "0000");
        EXPECT_EQ(tmux.Display("#{cursor_flag}"), "1") << "cursor shown again";
    }
    // What the user types next reaches the shell alone: nothing typed
    // during the program, no terminal reply, no escape bytes.
    static void Expect_Next_Line_Clean(TmuxSession& tmux) {
        std::string screen = tmux.Screen();
        EXPECT_EQ(screen.find("^["), std::string::npos) << "escape bytes echoed\n" << screen;
        tmux.Send_Keys("ok Enter");
        ASSERT_TRUE(tmux.Wait_For("LINE=[")) << tmux.Screen();
        EXPECT_NE(tmux.Screen().find("LINE=[ok]"), std::string::npos) << tmux.Screen();
    }
};

TEST_F(ApplyEndToEnd, TheIntroAsTheUserSeesIt) {
    TmuxSession tmux;
    tmux.Start(APPLY_PATH, "COLORTERM=truecolor", false, ReadNextLine);
    auto first = Wait_For_Row7(tmux);
    ASSERT_FALSE(first.empty()) << tmux.Screen();
    // Row 7 comes first, alone on a blank screen.
    for (std::size_t y = 0; y < first.size(); ++y) {
        if (y == 6) continue;
        EXPECT_EQ(first[y].find_first_not_of(' '), std::string::npos) << "row " << y + 1 << ": " << first[y];
    }
    EXPECT_EQ(tmux.Display("#{cursor_flag}"), "0") << "the cursor is hidden during the intro";
    Expect_Row_Colours(Parse_Capture(tmux.Screen(true)), 7, Row7, "ddddddddddLcccc");

    ASSERT_TRUE(tmux.Wait_For(Row9, 5000)) << tmux.Screen();
    long long row9_ns = Realtime_Ns();
    // The line waits out the first step: it can come late, never early.
    EXPECT_GE(row9_ns - tmux.Started_Ns(), 750'000'000ll);
    auto rows = tmux.Rows();
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(rows[8].rfind(Row9, 0), 0u) << rows[8];
    EXPECT_EQ(rows[6].rfind(Row7, 0), 0u) << "row 7 stays";
    Expect_Row_Colours(Parse_Capture(tmux.Screen(true)), 9, Row9, "gWWWWWW gWWWWW gWWWWWWWWW");

    // Then the menu, which waits, the bar on item 1.
    ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 5000)) << tmux.Screen();
    EXPECT_GE(Realtime_Ns() - tmux.Started_Ns(), 1'500'000'000ll) << "both steps waited out";
    EXPECT_EQ(Wait_For_Bar(tmux, 17), 17) << tmux.Screen(true);
    rows = tmux.Rows();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_NE(rows[0].find("APPLY v0.12a"), std::string::npos) << tmux.Screen();
    EXPECT_NE(rows[16].find("CODER    - Apply as a NyXoR Coder"), std::string::npos) << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tmux.Screen().find("STATUS="), std::string::npos) << "the menu does not end by itself";

    Expect_Alt_X_Ends_With_The_Credits(tmux);
    Expect_Modes_Restored(tmux);
    Expect_Next_Line_Clean(tmux);
}

TEST_F(ApplyEndToEnd, KeysTypedDuringTheIntroAreReadByTheMenu) {
    TmuxSession tmux;
    tmux.Start(APPLY_PATH, "COLORTERM=truecolor", false, ReadNextLine);
    ASSERT_FALSE(Wait_For_Row7(tmux).empty()) << tmux.Screen();
    // Keys that do nothing at the menu, among them some that come as escape
    // sequences, and two that move the bar.
    tmux.Send_Keys("x F1 Down PageDown");
    ASSERT_TRUE(tmux.Wait_For(Row9, 5000)) << tmux.Screen();
    tmux.Send_Keys("z Down");
    ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 5000)) << tmux.Screen();
    EXPECT_EQ(Wait_For_Bar(tmux, 19), 19) << "the bar on item 3\n" << tmux.Screen(true);
    Expect_Alt_X_Ends_With_The_Credits(tmux);
    Expect_Modes_Restored(tmux);
    Expect_Next_Line_Clean(tmux);
}

TEST_F(ApplyEndToEnd, SignalsDuringTheIntroRestoreTheTerminal) {
    struct Case {
        int signal;
        bool after_row9;  // else during the first step; keys typed first when after row 9
    } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}, {SIGHUP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal) + (c.after_row9 ? " after row 9" : " after row 7"));
        TmuxSession tmux;
        tmux.Start(APPLY_PATH, "COLORTERM=truecolor", false, ReadNextLine);
        ASSERT_FALSE(Wait_For_Row7(tmux).empty()) << tmux.Screen();
        if (c.after_row9) {
            tmux.Send_Keys("xy Up");
            ASSERT_TRUE(tmux.Wait_For(Row9, 5000)) << tmux.Screen();
        }
        ASSERT_EQ(::kill(tmux.Pid(), c.signal), 0);
        ASSERT_TRUE(tmux.Wait_For_End(5000)) << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), 128 + c.signal);
        Expect_Modes_Restored(tmux);
        EXPECT_NE(tmux.Screen().find(Row7), std::string::npos) << "what the program showed stays";
        Expect_Next_Line_Clean(tmux);
    }
}

// Runs in a fresh folder of its own: the tmux server, and so the program,
// start there and saved applications land there.
class ApplyInAFolder : public ApplyEndToEnd {
protected:
    void SetUp() override {
        ApplyEndToEnd::SetUp();
        if (IsSkipped()) return;
        scratch_.Enter();
    }
    std::vector<std::string> Files() const { return scratch_.Entries(); }
    std::string Contents(const std::string& name) const { return scratch_.Contents(name); }
    // Waits until the form's status line shows (or the menu's, Menu).
    static bool Wait_For_Form(const TmuxSession& tmux) { return tmux.Wait_For("[ESC] QUiT TO MAiN", 5000); }

    platform::testing::ScratchFolder scratch_{"apply-e2e"};
};

TEST_F(ApplyInAFolder, TheTypicalRunWritesTheCoderApplicationByteForByte) {
    TmuxSession tmux;
    tmux.Start(APPLY_PATH, "COLORTERM=truecolor", false, ReadNextLine);
    ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 5000)) << tmux.Screen();
    tmux.Send_Keys("Enter");
    ASSERT_TRUE(Wait_For_Form(tmux)) << tmux.Screen();
    tmux.Send_Keys("-l 'The Dark Lord'");
    tmux.Send_Keys("Tab");
    tmux.Send_Keys("-l 'NyXoR'");
    tmux.Send_Keys("Enter");
    tmux.Send_Keys("-l 'Nowhere, NV'");
    tmux.Send_Keys("Down");
    tmux.Send_Keys("-l 'Dee Elle'");
    ASSERT_TRUE(tmux.Wait_For("Dee Elle", 5000)) << tmux.Screen();
    tmux.Send_Keys("F10");
    ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 5000)) << tmux.Screen();
    EXPECT_EQ(Wait_For_Bar(tmux, 17), 17) << "the bar back on item 1\n" << tmux.Screen(true);

    ASSERT_EQ(Files(), std::vector<std::string>{"TheD-cod.zor"});
    std::string expected = "The Dark Lord\r\nNyXoR\r\nNowhere, NV\r\nDee Elle\r\n";
    for (int i = 0; i < 9; ++i) expected += "\r\n";
    EXPECT_EQ(Contents("TheD-cod.zor"), expected);

    Expect_Alt_X_Ends_With_The_Credits(tmux);
    Expect_Modes_Restored(tmux);
    Expect_Next_Line_Clean(tmux);
}

TEST_F(ApplyInAFolder, AltXInAFormEndsWithTheCreditsAndSavesNothing) {
    TmuxSession tmux;
    tmux.Start(APPLY_PATH, "COLORTERM=truecolor", false, ReadNextLine);
    ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 5000)) << tmux.Screen();
    tmux.Send_Keys("m");  // the member form
    ASSERT_TRUE(Wait_For_Form(tmux)) << tmux.Screen();
    tmux.Send_Keys("-l 'Somebody'");
    ASSERT_TRUE(tmux.Wait_For("Somebody", 5000)) << tmux.Screen();
    Expect_Alt_X_Ends_With_The_Credits(tmux);
    Expect_Modes_Restored(tmux);
    Expect_Next_Line_Clean(tmux);
    EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace shell
