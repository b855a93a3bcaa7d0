// The front end on a pseudo-terminal of the test's own, for what tmux
// cannot be made to do: answers to the front end's questions held back,
// given or left out, as terminals of each kind give them (the character
// set probe, the device attributes, the cursor style, the window size),
// and a terminal type whose entry knows no colours.
#include "platform/front_ends/terminal/tests/terminal_e2e.h"

namespace platform::terminal {
namespace {

using testing::Eventually;
using testing::Program;
using testing::Run_Command;
using testing::TerminalEndToEnd;
using testing::TmuxSession;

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
            if (*colorterm)
                ::setenv("COLORTERM", colorterm, 1);
            else
                ::unsetenv("COLORTERM");
            ::unsetenv("STY");
            for (const std::string& e : env) {
                std::size_t eq = e.find('=');
                if (e[0] == '-')
                    ::unsetenv(e.c_str() + 1);
                else
                    ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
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
    void Type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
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
        {"kitty's answer",
         "xterm-256color",
         {"-XTERM_VERSION", "KITTY_WINDOW_ID=1"},
         "\x1b[?0u\x1b[>1;4000;29c\x1b[?62;c",
         false},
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
