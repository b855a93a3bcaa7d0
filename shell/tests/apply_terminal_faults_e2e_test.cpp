// apply in a real terminal (tmux) when the terminal fails under it: closed
// (a hang-up, its server killed), not reading, resized in the middle of a
// fade.
#include "platform/pc/text_codec.h"
#include "shell/tests/apply_faults.h"

namespace shell {
namespace {

using namespace faults_testing;

// What a capture with escapes shows, cell by cell: each cell's glyph and
// its colours and attributes as tmux holds them, each row filled out to
// Columns with blanks in the default colours (tmux leaves trailing blanks
// out, and writes the pens of cells past them or not, as they were last
// touched).
std::vector<std::string> Visible(const std::string& capture, std::size_t columns = 80) {
    std::vector<std::string> rows(1);
    std::vector<std::size_t> cells(1, 0);
    std::string fg = "fg", bg = "bg", attributes;
    const auto pen_now = [&] { return fg + "/" + bg + attributes; };
    for (std::size_t i = 0; i < capture.size();) {
        const auto c = static_cast<unsigned char>(capture[i]);
        if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t end = capture.find_first_of("ABCDEFGHJKSTfhlmrsu", i + 2);
            if (end == std::string::npos) break;
            if (capture[end] == 'm') {
                std::vector<int> p;
                std::istringstream params(capture.substr(i + 2, end - i - 2));
                for (std::string part; std::getline(params, part, ';');)
                    p.push_back(part.empty() ? 0 : std::stoi(part));
                if (p.empty()) p.push_back(0);
                for (std::size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0)
                        fg = "fg", bg = "bg", attributes.clear();
                    else if (p[k] == 39)
                        fg = "fg";
                    else if (p[k] == 49)
                        bg = "bg";
                    else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                        (p[k] == 38 ? fg : bg) =
                            std::to_string(p[k + 2]) + "," + std::to_string(p[k + 3]) + "," + std::to_string(p[k + 4]);
                        k += 4;
                    } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                        (p[k] == 38 ? fg : bg) = "#" + std::to_string(p[k + 2]);
                        k += 2;
                    } else {
                        attributes += ";" + std::to_string(p[k]);
                    }
                }
            }
            i = end + 1;
        } else if (c == '\n') {
            rows.emplace_back();
            cells.push_back(0);
            ++i;
        } else {
            const std::size_t n =
                std::max<std::size_t>(platform::text::Decode_Utf8(std::string_view(capture).substr(i)).length, 1);
            const std::string glyph = capture.substr(i, n);
            // A blank shows only its background.
            rows.back() += "[" + glyph + " " + (glyph == " " ? "-/" + bg + attributes : pen_now()) + "]";
            ++cells.back();
            i += n;
        }
    }
    std::string blank_row;
    for (std::size_t k = 0; k < columns; ++k) blank_row += "[  -/bg]";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (; cells[r] < columns; ++cells[r]) rows[r] += "[  -/bg]";
    }
    while (!rows.empty() && rows.back() == blank_row) rows.pop_back();
    return rows;
}

// The first row in which two pictures differ, both ways, for messages.
std::string First_Difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t row = 0; row < std::max(a.size(), b.size()); ++row) {
        const std::string ra = row < a.size() ? a[row] : "", rb = row < b.size() ? b[row] : "";
        if (ra != rb) return "row " + std::to_string(row + 1) + ":\n  " + ra + "\n  " + rb;
    }
    return "none";
}

// CPU time the process has used, in clock ticks; -1 once it is gone.
long Cpu_Ticks(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// True once process Pid has ended (gone, or a zombie nobody reaps).
bool Ended(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    return line.compare(line.rfind(')') + 1, 3, " Z ") == 0;
}

// The system call process Pid waits in (1 is write on x86-64), -1 if none.
long Waiting_In(int pid) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    syscall >> number;
    return number;
}

// Milliseconds until process Pid ends, at most Limit_Ms (then Limit_Ms).
int Ms_Until_Ended(int pid, int limit_ms) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        int ms = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        if (Ended(pid) || ms >= limit_ms) return ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// True once process Program waits in a write (to a terminal that does not
// read), within Limit_Ms; false if it ends or the limit passes first.
bool Comes_To_Wait_In_A_Write(int program, int limit_ms = 8000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!Ended(program) && std::chrono::steady_clock::now() < until) {
        if (Waiting_In(program) == 1) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// apply started in Folder behind the pty relay (which holds the program's
// output back on SIGUSR1 and lets it go on SIGUSR2), up to its menu; Relay
// and Program are the two processes.
void Start_Behind_The_Relay(TmuxSession& tmux, const Folder& folder, bool log_output, int& relay, int& program) {
    const std::string child_pid_file = folder.Path().string() + ".pid";
    tmux.Start(APPLY_PATH,
               "-C " + Shell_Quote(folder.Path().string()) + " COLORTERM=truecolor " + Shell_Quote(PTY_RELAY_PATH) +
                   " " + Shell_Quote(child_pid_file),
               log_output);
    ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 8000)) << tmux.Screen();
    relay = tmux.Pid();
    program = 0;
    std::ifstream(child_pid_file) >> program;
    fs::remove(child_pid_file);
    ASSERT_GT(program, 0);
}

// The terminal goes away under a form with unsaved answers: a hang-up
// sent, the terminal closed (its server killed), and the terminal closed
// under a program started with hang-ups ignored, which then sees its
// reads fail (EIO).  Each time it ends at once, without spinning, and the
// earlier application is left as it was.
TEST_F(ApplyFaults, WhenTheTerminalGoesItEndsAtOnceAndLeavesTheEarlierFiles) {
    enum class Fault { HangUpSignal, TerminalClosed, TerminalClosedHangUpIgnored };
    for (Fault fault : {Fault::HangUpSignal, Fault::TerminalClosed, Fault::TerminalClosedHangUpIgnored}) {
        SCOPED_TRACE(int(fault));
        Folder folder;
        Put(folder / "TheD-cod.zor", EarlierCoder);
        TmuxSession tmux;
        std::string env = "-C " + Shell_Quote(folder.Path().string()) + " COLORTERM=truecolor";
        if (fault == Fault::TerminalClosedHangUpIgnored) env += " sh -c 'trap \"\" HUP; exec \"$0\"'";
        tmux.Start(APPLY_PATH, env);
        ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 8000)) << tmux.Screen();
        const int pid = tmux.Pid();
        Open_Coder(tmux);
        tmux.Send_Keys("-l 'The Dark Lord'");
        ASSERT_TRUE(tmux.Wait_For("The Dark Lord")) << tmux.Screen();
        const long ticks = Cpu_Ticks(pid);
        if (fault == Fault::HangUpSignal) {
            ASSERT_EQ(::kill(pid, SIGHUP), 0);
        } else {
            tmux.Tmux("kill-server");
        }
        const int ms = Ms_Until_Ended(pid, 3000);
        EXPECT_LT(ms, 1000) << "still running after the terminal went";
        const long used = Cpu_Ticks(pid);
        if (used >= 0) {
            EXPECT_LE(used - ticks, 20) << "CPU spent after the terminal went (ticks)";
        }
        if (!Ended(pid)) ::kill(pid, SIGKILL);
        EXPECT_EQ(Contents(folder / "TheD-cod.zor"), EarlierCoder);
        Expect_Only(folder, {"TheD-cod.zor"});
    }
}

// Keys that repaint whole screens again and again: the coder form opened,
// a handle typed and saved (F10) ten times, then the form opened once more
// and a last handle typed.  No bare Esc: where reads are held up, an Esc
// and the key after it arrive together and read as Alt and that key.
void Busy_Keys(TmuxSession& tmux) {
    for (char run = 'A'; run <= 'J'; ++run) {
        tmux.Send_Keys("Enter");
        tmux.Send_Keys(std::string("-l Run") + run);
        tmux.Send_Keys("F10");
    }
    tmux.Send_Keys("Enter");
    tmux.Send_Keys("-l 'Last State'");
}

// The terminal stops reading (the relay between it and the program holds
// the program's output back) while the program repaints whole screens;
// once it reads again, it shows the screen's last state exactly as a
// terminal that never stopped, and the program saved the same files.
TEST_F(ApplyFaults, ATerminalThatStopsReadingShowsTheLastStateOnceItReadsAgain) {
    Folder reference_folder, folder;
    TmuxSession reference, tmux;
    Start(reference, reference_folder, false);
    Busy_Keys(reference);
    ASSERT_TRUE(reference.Wait_For("Last State", 10000)) << reference.Screen();

    int relay = 0, program = 0;
    ASSERT_NO_FATAL_FAILURE(Start_Behind_The_Relay(tmux, folder, false, relay, program));
    ASSERT_EQ(::kill(relay, SIGUSR1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string frozen = tmux.Screen();
    Busy_Keys(tmux);
    // The program comes to wait in a write the terminal does not take.
    EXPECT_TRUE(Comes_To_Wait_In_A_Write(program)) << "the program never waited on the terminal";
    EXPECT_EQ(tmux.Screen(), frozen) << "the terminal showed nothing new while it did not read";
    ASSERT_EQ(::kill(relay, SIGUSR2), 0);
    ASSERT_TRUE(tmux.Wait_For("Last State", 15000)) << tmux.Screen();
    // The rest of what was held back may still be on its way: the screen
    // is read again until it is the reference's, or a while has passed.
    const auto expected = Visible(reference.Screen(true));
    auto shown = Visible(tmux.Screen(true));
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         shown != expected && std::chrono::steady_clock::now() < until; shown = Visible(tmux.Screen(true)))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(shown, expected) << First_Difference(shown, expected);
    EXPECT_EQ(folder.Listing(), reference_folder.Listing());
    for (char run = 'A'; run <= 'J'; ++run) {
        const std::string name = std::string("Run") + run + "-cod.zor";
        EXPECT_EQ(Contents(folder / name), Contents(reference_folder / name)) << name;
    }
    // The coder form takes no Alt-X: back to the menu first.
    for (TmuxSession* session : {&reference, &tmux}) {
        session->Send_Keys("Escape");
        EXPECT_TRUE(session->Wait_For(MenuPrompt)) << session->Screen();
        session->Send_Keys("M-x");
        EXPECT_TRUE(session->Wait_For_End(8000)) << session->Screen();
        EXPECT_EQ(session->Exit_Status(), 0);
    }
}

// A terminal that has stopped reading (a frozen link, a paused window)
// while the program waits in a write to it: a termination or a hang-up
// still ends the program at once, its restore bytes given up on.
TEST_F(ApplyFaults, TermAndHangUpEndTheProgramWhileTheTerminalDoesNotRead) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        Folder folder;
        TmuxSession tmux;
        int relay = 0, program = 0;
        ASSERT_NO_FATAL_FAILURE(Start_Behind_The_Relay(tmux, folder, false, relay, program));
        ASSERT_EQ(::kill(relay, SIGUSR1), 0);
        Busy_Keys(tmux);
        ASSERT_TRUE(Comes_To_Wait_In_A_Write(program)) << "the program never waited on the terminal";
        ASSERT_EQ(::kill(program, signal), 0);
        const int ms = Ms_Until_Ended(program, 5000);
        EXPECT_LT(ms, 2000) << "still running while the terminal did not read";
        if (!Ended(program)) ::kill(program, SIGKILL);
        ASSERT_EQ(::kill(relay, SIGUSR2), 0);
        EXPECT_TRUE(tmux.Wait_For_End(8000)) << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), 128 + signal);
    }
}

// The rows of a picture with each row's trailing blanks compared as blanks
// alone: capture-pane leaves out a line's cells past the last one written
// there, and with them the background an erase (bce) gave them, so that
// whether it reports that background depends on what the line held before.
std::vector<std::string> Trailing_Blanks_Plain(std::vector<std::string> rows) {
    for (std::string& row : rows) {
        std::size_t blanks = 0;
        for (std::size_t at; (at = row.rfind("[  -/")) != std::string::npos && row.find(']', at) == row.size() - 1;
             ++blanks)
            row.erase(at);
        for (; blanks > 0; --blanks) row += "[ ]";
    }
    while (!rows.empty() && rows.back().find_first_not_of("[ ]") == std::string::npos) rows.pop_back();
    return rows;
}

// The size ("rows columns") of the terminal process Pid writes to.
std::string Terminal_Size_Of(int pid) {
    std::string size =
        platform::terminal::testing::Run_Command("stty -F /proc/" + std::to_string(pid) + "/fd/1 size 2>/dev/null");
    while (!size.empty() && size.back() == '\n') size.pop_back();
    return size;
}

// The terminal resized, smaller and then larger and back, while the exit
// sequence fades out and in: the picture it ends with is the one a
// terminal left alone shows.  The relay between the terminal and the
// program holds the program's output back, and the exit sequence writes
// far more than the terminal's buffer holds: the program waits in a write
// in the middle of a fade while the terminal changes size under it.  It is
// let go until it has repainted the smaller terminal, held again, and the
// terminal made larger and its first size again.
TEST_F(ApplyFaults, AResizeDuringAFadeLeavesTheRightPicture) {
    Folder reference_folder, folder;
    TmuxSession reference, tmux;
    Start(reference, reference_folder, false);
    int relay = 0, program = 0;
    ASSERT_NO_FATAL_FAILURE(Start_Behind_The_Relay(tmux, folder, true, relay, program));
    const auto held = [&] { return Comes_To_Wait_In_A_Write(program); };
    const auto resize = [&](int columns, int rows) {
        tmux.Tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
        const std::string size = std::to_string(rows) + " " + std::to_string(columns);
        for (int i = 0; i < 500; ++i) {
            if (Terminal_Size_Of(program) == size) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    ASSERT_EQ(::kill(relay, SIGUSR1), 0);
    reference.Send_Keys("M-x");
    tmux.Send_Keys("M-x");
    ASSERT_TRUE(held()) << "the program never waited on the terminal in its exit sequence";
    const std::size_t before = Contents(tmux.Output_Log()).size();
    ASSERT_TRUE(resize(60, 20)) << Terminal_Size_Of(program);
    ASSERT_EQ(::kill(relay, SIGUSR2), 0);
    // The screen cleared for the new size, and a whole frame after it.
    bool repainted = false;
    for (int i = 0; i < 800 && !repainted; ++i) {
        const std::string log = Contents(tmux.Output_Log());
        const std::size_t clear = log.find("\x1b[0m\x1b[H\x1b[2J", before);
        repainted = clear != std::string::npos && log.find("\x1b[?2026l", clear) != std::string::npos;
        if (!repainted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(::kill(relay, SIGUSR1), 0);
    ASSERT_TRUE(repainted) << "no repaint for the smaller terminal";
    ASSERT_TRUE(held()) << "the exit sequence ended before the terminal was made larger";
    ASSERT_TRUE(resize(100, 30)) << Terminal_Size_Of(program);
    ASSERT_TRUE(resize(80, 25)) << Terminal_Size_Of(program);
    EXPECT_FALSE(Ended(program));
    ASSERT_EQ(::kill(relay, SIGUSR2), 0);
    ASSERT_TRUE(reference.Wait_For_End(8000)) << reference.Screen();
    ASSERT_TRUE(tmux.Wait_For_End(8000)) << tmux.Screen();
    EXPECT_EQ(tmux.Exit_Status(), 0);
    const auto shown = Trailing_Blanks_Plain(Visible(tmux.Screen(true))),
               expected = Trailing_Blanks_Plain(Visible(reference.Screen(true)));
    EXPECT_EQ(shown, expected) << First_Difference(shown, expected);
}

}  // namespace
}  // namespace shell
