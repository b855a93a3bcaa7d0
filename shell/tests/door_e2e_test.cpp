// apply run as a door, as a board runs it: a DOOR32.SYS naming a telnet
// socket (a socketpair, or TCP on 127.0.0.1) or standard I/O on a pty that
// says 0x0, and a caller whose terminal is SyncTERM, modelled: its key
// bytes, its answers, its code page 437 screen that scrolls when the
// bottom-right cell is written with auto-wrap on.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "test_support/cp437_screen_model.h"

namespace {

namespace fs = std::filesystem;
using platform::terminal::testing::Cp437ScreenModel;

// The tests look for this text on row 25 to know that the menu is drawn and that nothing has
// scrolled it away.
const std::string MenuPrompt = "Slap Enter Over Your Choice to Fill Out An App";
const std::string FormPrompt = "[ESC] QUiT TO MAiN";
// The descriptor number written into DOOR32.SYS and the one the child duplicates its socket onto,
// so both must come from here. It has to lie above 0 to 2, which are pointed elsewhere, and below
// 64, where the closing loop in the child makes an exception for it.
constexpr int SocketFd = 7;

// SyncTERM's bytes for keys.
const std::string Home = "\x1b[H", End = "\x1b[K", Del = "\x7f", Ins = "\x1b[@", F10 = "\x1b[21~", CtrlX = "\x18";

// Binary mode keeps the CR LF pairs the tests compare. A file that cannot be opened gives an empty
// string, so a caller may poll for contents before the file is there.
std::string Read_File(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The two socket kinds carry telnet framing, with FFh doubled. The pty carries the bytes as they
// are.
enum class Link { SocketPair, Tcp, Pty };

// One call from connection to the program's end. The constructor starts the program. After that
// nothing is read in the background: the screen model changes only inside Pump, which Wait_For and
// Wait_For_Exit call repeatedly, so a test must wait through them before it looks at the screen.
class DoorCall {
public:
    // The defaults are an hour's call over a socketpair to apply, so a test names only what it
    // changes. The capabilities go to the screen model, and an empty list stands for a terminal
    // that offers neither fonts nor palette changes.
    struct Options {
        Link link = Link::SocketPair;
        long minutes = 60;
        std::vector<int> capabilities = {1, 2, 3, 4, 5, 6, 7};
        const char* program = APPLY_PATH;
    };
    DoorCall(const fs::path& folder, const Options& o) : link_(o.link), model_(o.capabilities) {
        int program_side = -1;
        if (o.link == Link::Pty) {
            int slave = -1;
            // No size given: the pty says 0x0, as a board's may.
            if (::openpty(&caller_, &slave, nullptr, nullptr, nullptr) != 0) return;
            program_side = slave;
        } else if (o.link == Link::SocketPair) {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
            caller_ = pair[0];
            program_side = pair[1];
        } else {
            int listener = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof address;
            ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
            ::listen(listener, 1);
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
            // The connect can finish before the accept below because the listener already has a
            // backlog, so one thread can play both ends. The port was left at 0 for the system to
            // pick, and getsockname reads it back into the address used here.
            caller_ = ::socket(AF_INET, SOCK_STREAM, 0);
            ::connect(caller_, reinterpret_cast<sockaddr*>(&address), size);
            program_side = ::accept(listener, nullptr, nullptr);
            ::close(listener);
        }
        bool pty = o.link == Link::Pty;
        // The first two lines name the link: 0 and -1 for standard I/O, 2 and the socket's number
        // for telnet. The stream is a temporary, closed at the end of this statement, so the whole
        // file is on disk before the fork.
        std::ofstream(folder / "DOOR32.SYS") << (pty ? "0\r\n-1\r\n" : "2\r\n" + std::to_string(SocketFd) + "\r\n")
                                             << "115200\r\nTest Board 1.0\r\n7\r\n"
                                             << "Ada Caller\r\nAda\r\n20\r\n"
                                             << o.minutes << "\r\n1\r\n3\r\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child leaves through _exit so that it never runs on into the copied test
            // program. Status 120 tells a failed chdir from a failed exec, which gives 127.
            if (::chdir(folder.c_str()) != 0) ::_exit(120);
            if (pty) {
                ::setsid();
                ::dup2(program_side, 0);
                ::dup2(program_side, 1);
                ::dup2(program_side, 2);
            } else {
                ::dup2(program_side, SocketFd);
                // With standard I/O on /dev/null the program can reach the caller only through the
                // socket named in DOOR32.SYS.
                int null = ::open("/dev/null", O_RDWR);
                ::dup2(null, 0);
                ::dup2(null, 1);
            }
            // This also closes the child's copy of the caller's end. If the program kept that
            // copy, the link would stay open after Hang_Up and it would never see the connection
            // drop.
            for (int fd = 3; fd < 64; ++fd)
                if (fd != SocketFd || pty) ::close(fd);
            ::unsetenv("TERM");
            ::execl(o.program, o.program, "DOOR32.SYS", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(program_side);
    }
    ~DoorCall() {
        // A failed assertion can leave the test with the program still running, so it is killed
        // and reaped here. After Wait_For_Exit has reaped it the pid may belong to another
        // process, and a pid of -1 would signal every process it may reach. Both cases are kept
        // out.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (caller_ >= 0) ::close(caller_);
    }

    Cp437ScreenModel& Screen() { return model_; }
    const std::string& Received() const { return received_; }
    // Telnet commands the program sent (an FFh not doubled would be one).
    int Telnet_Commands() const { return telnet_commands_; }

    // Reads what came, up to Ms, into the screen, and answers its queries.
    void Pump(int ms) {
        pollfd p{caller_, POLLIN, 0};
        // Waits at most ms for the first bytes and makes a single read, so longer output needs
        // further calls.
        if (caller_ < 0 || ::poll(&p, 1, ms) <= 0) return;
        char buffer[8192];
        ssize_t n = ::read(caller_, buffer, sizeof buffer);
        // End of file or an error, such as a pty gives once its other side is closed, ends the
        // link. The -1 turns later pumps and sends into no-ops.
        if (n <= 0) {
            ::close(caller_);
            caller_ = -1;
            return;
        }
        std::string data(buffer, std::size_t(n));
        // Kept before decoding, so a test can still see a doubled FFh here when the screen shows
        // one cell.
        received_ += data;
        model_.Apply(link_ == Link::Pty ? data : Telnet_Decode(data));
        // The program's questions to the terminal are found while its output is applied. The
        // answers go back through Send, framed like typed keys.
        std::string answers = model_.Take_Answers();
        if (!answers.empty()) Send(answers);
    }
    bool Wait_For(const std::function<bool()>& done, int ms = 10000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before the clock, so one that already holds succeeds without
        // reading, and one met by the last pump still counts after the deadline.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Pump(20);
        }
        return true;
    }
    bool Wait_For_Text(const std::string& text, int ms = 10000) {
        return Wait_For([&] { return model_.Text().find(text) != std::string::npos; }, ms);
    }
    // Sends data bytes (FFh doubled on telnet), or Raw bytes as they are.
    void Send(const std::string& bytes) { Send_Raw(link_ == Link::Pty ? bytes : Telnet_Encode(bytes)); }
    void Send_Raw(const std::string& bytes) {
        if (caller_ >= 0) {
            ssize_t ignored = ::write(caller_, bytes.data(), bytes.size());
            (void)ignored;
        }
    }
    // Hangs up: the caller's end closed.
    void Hang_Up() {
        ::close(caller_);
        caller_ = -1;
    }
    // Waits for the program's end; its wait status.
    std::optional<int> Wait_For_Exit(int ms = 10000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int status = 0;
            // Polling with WNOHANG lets the loop keep reading between checks. A program blocked on
            // a full link would otherwise never reach its end. The Pump after the reaping takes in
            // output still waiting in the link.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                Pump(0);
                return status;
            }
            // No value means the program was still running at the deadline. It stays unreaped, and
            // the destructor deals with it.
            if (std::chrono::steady_clock::now() > until) return std::nullopt;
            Pump(20);
        }
    }

private:
    std::string Telnet_Decode(const std::string& data) {
        std::string out;
        for (char c : data) {
            // The flag is a member because a read may end between the two bytes of a pair. With "A
            // FF" in one read and "FF B" in the next, the first call returns "A" and the second
            // FFh and "B", with no command counted. FFh followed by another value is counted and
            // both bytes are dropped.
            if (telnet_iac_) {
                telnet_iac_ = false;
                if (static_cast<unsigned char>(c) == 0xFF)
                    out += c;
                else
                    ++telnet_commands_;
            } else if (static_cast<unsigned char>(c) == 0xFF) {
                telnet_iac_ = true;
            } else {
                out += c;
            }
        }
        return out;
    }
    static std::string Telnet_Encode(const std::string& data) {
        std::string out;
        for (char c : data) {
            out += c;
            // "a FF b" goes out as the four bytes a, FF, FF, b.
            if (static_cast<unsigned char>(c) == 0xFF) out += c;
        }
        return out;
    }

    Link link_;
    int caller_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false, telnet_iac_ = false;
    int telnet_commands_ = 0;
    Cp437ScreenModel model_;
    std::string received_;
};

class Door : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side out of each other's folder.
        // SetUp also clears what an earlier run with the same id may have left.
        folder_ = fs::temp_directory_path() / ("door-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Rows count from 0 here, so 24 is the bottom row, row 25 of the screen.
    static bool Menu_In_Place(Cp437ScreenModel& s) { return s.Row(24).find(MenuPrompt) != std::string::npos; }
    // Through the intro to the menu, then the CODER form; the caller types
    // Keys there.
    static void Fill_Coder(DoorCall& call, const std::string& keys) {
        // A failed ASSERT returns from this helper only, and the calling test goes on to its own
        // checks.
        ASSERT_TRUE(call.Wait_For([&] { return Menu_In_Place(call.Screen()); }, 15000)) << call.Screen().Text();
        call.Send("C");
        ASSERT_TRUE(call.Wait_For_Text(FormPrompt)) << call.Screen().Text();
        call.Send(keys);
    }
    fs::path folder_;
};

TEST_F(Door, EveryRowInPlaceAndSyncTermsEditingKeysSaveTheApplication) {
    DoorCall call(folder_, {});
    // Home goes back to the "a", Del removes it and leaves "bcd", End and "Z" make "bcdZ", and F10
    // saves. The file's name starts with the first four characters of that handle.
    Fill_Coder(call, "abcd" + Home + Del + End + "Z" + F10);
    ASSERT_TRUE(call.Wait_For([&] { return fs::exists(folder_ / "bcdZ-cod.zor") && Menu_In_Place(call.Screen()); }))
        << call.Screen().Text();
    EXPECT_EQ(Read_File(folder_ / "bcdZ-cod.zor").substr(0, 6), "bcdZ\r\n");
    Cp437ScreenModel& s = call.Screen();
    // The title row on row 1 (its block corner), the prompt on row 25, and
    // never a scroll: auto-wrap is off.
    EXPECT_EQ(s.Scrolls(), 0);
    EXPECT_FALSE(s.Auto_Wrap());
    EXPECT_EQ(s.At(0, 0).code, 0xDB) << s.Row(0);
    // One menu bar: a single row of the items' column in the bar's colour.
    int bars = 0;
    for (int y = 16; y < 22; ++y) bars += s.At(29, y).bg == 4 ? 1 : 0;  // blue (ANSI 4)
    EXPECT_EQ(bars, 1) << s.Text();
    // Ctrl-X stands in for Alt-X: the closing sequence, and no control
    // byte drawn anywhere (the restore's cancel least of all).
    call.Send(CtrlX);
    auto status = call.Wait_For_Exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(s.Control_Glyphs().empty()) << int(s.Control_Glyphs().front());
    EXPECT_EQ(s.Scrolls(), 0);
    EXPECT_TRUE(s.Auto_Wrap()) << "auto-wrap given back";
    EXPECT_TRUE(s.Unknown().empty()) << s.Unknown().front();
}

TEST_F(Door, TheProgramsGlyphsAsALoadableFontAndTheFadesAsPaletteChanges) {
    DoorCall call(folder_, {});
    ASSERT_TRUE(call.Wait_For([&] { return Menu_In_Place(call.Screen()); }, 15000)) << call.Screen().Text();
    Cp437ScreenModel& s = call.Screen();
    // An assertion rather than an expectation, because at(43) below would throw if the slot were
    // missing.
    ASSERT_EQ(s.Fonts().count(43), 1u);
    EXPECT_EQ(s.Fonts().at(43).size(), 4096u);
    EXPECT_EQ(s.Font_In_Use(), 43);
    EXPECT_GE(s.Font_Loads(), 2) << "the standard glyphs, then the program's own";
    // Taken at the menu, so the difference further down counts only the changes made while the
    // program closes.
    int before = s.Palette_Sets();
    EXPECT_GE(before, 16);
    call.Send(CtrlX);
    ASSERT_TRUE(call.Wait_For_Exit());
    // The closing fades, step by step.
    EXPECT_GT(s.Palette_Sets() - before, 32);
    EXPECT_EQ(s.Font_In_Use(), 0) << "the terminal's own font given back";
    EXPECT_EQ(s.Palette()[1], "") << "the palette reset";
}

TEST_F(Door, NoFontNorPaletteWhereTheTerminalDoesNotOfferThem) {
    DoorCall call(folder_, {.capabilities = {}});
    ASSERT_TRUE(call.Wait_For([&] { return Menu_In_Place(call.Screen()); }, 15000)) << call.Screen().Text();
    EXPECT_EQ(call.Screen().Font_Loads(), 0);
    EXPECT_EQ(call.Screen().Palette_Sets(), 0);
    EXPECT_EQ(call.Screen().Scrolls(), 0);
}

TEST_F(Door, TelnetFramingBothWaysOverTcp) {
    DoorCall call(folder_, {.link = Link::Tcp});
    ASSERT_TRUE(call.Wait_For([&] { return Menu_In_Place(call.Screen()); }, 15000)) << call.Screen().Text();
    // Telnet commands among the keys are not keys; Enter comes as CR NUL
    // and as CR LF; FFh comes doubled.
    call.Send_Raw(
        std::string("\xff\xfb\x01"
                    "C"
                    "\xff\xfa\x18\x00"
                    "ANSI\xff\xf0",
                    14));
    ASSERT_TRUE(call.Wait_For_Text(FormPrompt)) << call.Screen().Text();
    // FF FF is the typed character and FF F1 is a telnet command that must vanish from the middle
    // of "net". The literal is split before "et" because the "e" would be read as another digit of
    // the hex escape.
    call.Send_Raw(
        std::string("Tel\xff\xff"
                    "n\xff\xf1"
                    "et",
                    10));
    // The typed FFh is shown in its field, sent as FFh FFh: no telnet
    // command came from the program.
    ASSERT_TRUE(
        call.Wait_For_Text("Tel\xff"
                           "net"))
        << call.Screen().Row(8);
    EXPECT_EQ(call.Telnet_Commands(), 0);
    // The length 13 is needed because of the NUL: 2 bytes for CR NUL and 11 for the name with CR
    // LF. Without it the string would stop after the first CR and the name would never be sent.
    call.Send_Raw(std::string("\r\x00"
                              "Real Name\r\n",
                              13) +
                  F10);
    fs::path saved_file;
    ASSERT_TRUE(call.Wait_For([&] {
        // The first four characters typed include FFh, so the file is found by its ending and not
        // by a spelled-out name.
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().string().ends_with("-cod.zor")) saved_file = entry.path();
        return !saved_file.empty();
    })) << call.Screen().Text();
    std::string saved = Read_File(saved_file);
    EXPECT_EQ(saved.substr(0, 20),
              "Tel\xff"
              "net\r\nReal Name\r\n");
}

// The member form's labels hold a hard blank, code FFh: on a telnet
// connection it goes out doubled and shows as the one cell.
TEST_F(Door, AHardBlankOfTheScreenGoesOutAsFfFf) {
    DoorCall call(folder_, {});
    ASSERT_TRUE(call.Wait_For([&] { return Menu_In_Place(call.Screen()); }, 15000)) << call.Screen().Text();
    call.Send("M");
    ASSERT_TRUE(call.Wait_For_Text(FormPrompt)) << call.Screen().Text();
    // Polled, because the label may arrive after the prompt that the line above waited for.
    ASSERT_TRUE(call.Wait_For([&] { return call.Screen().At(23, 20).code == 0xFF; })) << call.Screen().Row(20);
    EXPECT_NE(call.Received().find("\xff\xff"), std::string::npos);
    EXPECT_EQ(call.Telnet_Commands(), 0);
}

// SyncTERM's Ins (CSI @) switches the field from inserting to overwriting.
TEST_F(Door, SyncTermsInsSwitchesToOverwriting) {
    DoorCall call(folder_, {});
    // Overwriting turns "abcd" into "Zbcd". If Ins had no effect, the handle would be "Zabcd" and
    // the file awaited below would not appear.
    Fill_Coder(call, "abcd" + Home + Ins + "Z" + F10);
    ASSERT_TRUE(call.Wait_For([&] { return fs::exists(folder_ / "Zbcd-cod.zor") && Menu_In_Place(call.Screen()); }))
        << call.Screen().Text();
    EXPECT_EQ(Read_File(folder_ / "Zbcd-cod.zor").substr(0, 6), "Zbcd\r\n");
}

TEST_F(Door, TwoCallersWithTheSameFirstFourLettersKeepBothApplications) {
    for (const char* handle : {"abcdFirst", "abcdSecond"}) {
        DoorCall call(folder_, {});
        Fill_Coder(call, std::string(handle) + F10);
        ASSERT_TRUE(
            call.Wait_For([&] { return Menu_In_Place(call.Screen()) && fs::exists(folder_ / "abcd-cod.zor"); }));
        // On the second pass the file already exists from the first caller, so only its contents
        // show that the new application has been written.
        ASSERT_TRUE(call.Wait_For([&] { return Read_File(folder_ / "abcd-cod.zor").rfind(handle, 0) == 0; }));
        call.Send(CtrlX);
        ASSERT_TRUE(call.Wait_For_Exit());
    }
    EXPECT_EQ(Read_File(folder_ / "abcd-cod.zor").substr(0, 10), "abcdSecond");
    std::string listing;
    for (const auto& entry : fs::directory_iterator(folder_)) listing += entry.path().filename().string() + " ";
    // The newest application holds the plain name, and the earlier one is found under the name
    // with ".1".
    EXPECT_EQ(Read_File(folder_ / "abcd-cod.1.zor").substr(0, 9), "abcdFirst") << listing;
}

TEST_F(Door, TheTimeLimitEndsWithTheClosingSequenceAndSaysWhy) {
    // With 0 minutes in DOOR32.SYS the time is up from the start, and the program must end without
    // a key being sent.
    DoorCall call(folder_, {.minutes = 0});
    auto status = call.Wait_For_Exit(15000);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    Cp437ScreenModel& s = call.Screen();
    EXPECT_NE(s.Row(24).find("Your time on the board is up"), std::string::npos) << s.Text();
    EXPECT_EQ(s.Scrolls(), 0);
    EXPECT_TRUE(s.Control_Glyphs().empty());
}

TEST_F(Door, ADroppedConnectionEndsTheDoorAtOnceWritingNothing) {
    DoorCall call(folder_, {});
    Fill_Coder(call, "Halfway");
    // Waiting for the text to show makes sure the form is half filled when the line drops.
    ASSERT_TRUE(call.Wait_For_Text("Halfway"));
    call.Hang_Up();
    auto status = call.Wait_For_Exit(5000);
    ASSERT_TRUE(status) << "still running after the hang-up";
    // Death by a signal and a non-zero status both pass. Only a normal end with status 0 is
    // refused, since that is how a finished call ends.
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename(), "DOOR32.SYS") << "left behind: " << entry.path();
}

TEST_F(Door, OnStandardIoAPtyThatSaysNoSizeIsAskedAndNeedsNoTerm) {
    DoorCall call(folder_, {.link = Link::Pty});
    // The note of the Ctrl-letters, once, at the start.
    EXPECT_TRUE(call.Wait_For_Text("Ctrl-X is Alt-X")) << call.Screen().Text();
    ASSERT_TRUE(call.Wait_For([&] { return Menu_In_Place(call.Screen()); }, 15000)) << call.Screen().Text();
    EXPECT_EQ(call.Received().find("80x25"), std::string::npos) << "no note of a small terminal";
    EXPECT_EQ(call.Screen().Scrolls(), 0);
    call.Send(CtrlX);
    auto status = call.Wait_For_Exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST_F(Door, HistoryRunsAsADoorToo) {
    // No key is sent: the program has to run to its end by itself within the 15 seconds.
    DoorCall call(folder_, {.program = HISTORY_PATH});
    auto status = call.Wait_For_Exit(15000);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(call.Screen().Scrolls(), 0);
    EXPECT_TRUE(call.Screen().Control_Glyphs().empty());
}

}  // namespace
