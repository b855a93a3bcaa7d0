// apply in a real terminal (tmux) under a paste of 10,000 characters into
// a form: every character in its field and in order, and one that does not
// fit leaving the keys after it their way.
#include "shell/tests/apply_faults.h"

namespace shell {
namespace {

using namespace faults_testing;

// The beeps the program has sent to the terminal so far (its output is
// logged).
std::size_t Bells(const TmuxSession& tmux) {
    std::string log = Contents(tmux.Output_Log());
    return std::size_t(std::count(log.begin(), log.end(), '\a'));
}

// The coder form's fields: ten of 21 characters, three of 75.
int Coder_Width(int field) { return field <= 10 ? 21 : 75; }

// One character of the paste: what the terminal sends (UTF-8), what the
// program keeps (code page 437).
struct PastedChar {
    std::string sent;
    char kept;
};

// A text of Length characters for round Round of field Field, each
// different from its neighbours; letters and digits, with umlauts, a
// fraction and line-drawing characters among them, which arrive as two or
// three bytes (and are cut between reads now and then).  Not the line
// character 196: typed, that is the end key F10.
std::vector<PastedChar> Segment(int round, int field, int length) {
    static const std::vector<PastedChar> kAlphabet = [] {
        std::vector<PastedChar> chars;
        for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
            chars.push_back({std::string(1, c), c});
        }
        for (const PastedChar& c :
             {PastedChar{"\xC3\xA4", '\x84'}, PastedChar{"\xC3\xB6", '\x94'}, PastedChar{"\xC3\xBC", '\x81'},
              PastedChar{"\xC3\x9F", '\xE1'}, PastedChar{"\xC2\xBD", '\xAB'}, PastedChar{"\xE2\x96\x91", '\xB0'},
              PastedChar{"\xE2\x94\x82", '\xB3'}}) {
            chars.push_back(c);
        }
        return chars;
    }();
    std::vector<PastedChar> text;
    for (int i = 0; i < length; ++i)
        text.push_back(kAlphabet[std::size_t(round * 7 + field * 3 + i) % kAlphabet.size()]);
    return text;
}

std::string Sent(const std::vector<PastedChar>& text) {
    std::string bytes;
    for (const PastedChar& c : text) bytes += c.sent;
    return bytes;
}

std::string Kept(const std::vector<PastedChar>& text) {
    std::string bytes;
    for (const PastedChar& c : text) bytes += c.kept;
    return bytes;
}

// 10,000 characters pasted into the coder form at once: round after round,
// every field filled but for one place and emptied again with Backspace,
// Tab to the next; in the last round each field filled to the full, and
// characters left over typed into the full last field, where they beep.
// Every key lost, doubled or out of order would leave another text in a
// field.
TEST_F(ApplyFaults, APasteOfTenThousandCharactersReachesTheFieldsInOrder) {
    std::vector<PastedChar> paste;
    const auto add = [&paste](const std::vector<PastedChar>& text) {
        paste.insert(paste.end(), text.begin(), text.end());
    };
    const std::vector<PastedChar> tab{{"\t", '\t'}}, backspace{{"\x7f", '\x7f'}};
    int round = 0;
    const auto round_length = [] {
        int n = 0;
        for (int f = 1; f <= 13; ++f) n += 2 * (Coder_Width(f) - 1) + 1;
        return n;
    };
    int last_round = 0;
    for (int f = 1; f <= 13; ++f) last_round += Coder_Width(f) + (f < 13 ? 1 : 0);
    // Made up to 10,000 first by a character typed and taken back in the
    // first field, over and over, leaving three or four that do not fit.
    const int rounds = (10000 - last_round) / round_length();
    const int padding = (10000 - last_round - rounds * round_length() - 3) / 2;
    for (int i = 0; i < padding; ++i) {
        add(Segment(i, 0, 1));
        add(backspace);
    }
    for (; round < rounds; ++round) {
        for (int f = 1; f <= 13; ++f) {
            add(Segment(round, f, Coder_Width(f) - 1));
            for (int i = 1; i < Coder_Width(f); ++i) add(backspace);
            add(tab);
        }
    }
    std::map<int, std::vector<PastedChar>> expected;
    for (int f = 1; f <= 13; ++f) {
        expected[f] = Segment(round, f, Coder_Width(f));
        add(expected[f]);
        if (f < 13) add(tab);
    }
    const std::size_t overflow = 10000 - paste.size();
    ASSERT_GE(overflow, 3u);
    for (std::size_t i = 0; i < overflow; ++i) add({{"!", '!'}});
    ASSERT_EQ(paste.size(), 10000u);

    Folder folder;
    const std::string paste_file = (folder / "paste").string();
    Put(paste_file, Sent(paste));
    TmuxSession tmux;
    Start(tmux, folder, false, true);
    Open_Coder(tmux);
    const std::size_t bells_before = Bells(tmux);
    tmux.Tmux("load-buffer -b burst " + Shell_Quote(paste_file));
    fs::remove(paste_file);
    tmux.Tmux("paste-buffer -r -d -b burst -t main");
    // Once the last field shows its text, the screen holds every field.
    ASSERT_TRUE(tmux.Wait_For(Sent(expected[13]), 60000)) << tmux.Screen();
    // The beeps for the characters past the end come after it, each as
    // long as a beep lasts; the output log gets them later still.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Bells(tmux) - bells_before < overflow && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string screen = tmux.Screen();
    for (int f = 1; f <= 13; ++f) {
        EXPECT_NE(screen.find("[" + Sent(expected[f]) + "]"), std::string::npos) << "field " << f << "\n" << screen;
    }
    EXPECT_EQ(Bells(tmux) - bells_before, overflow) << "a beep for each character that did not fit";
    tmux.Send_Keys("F10");
    ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 10000)) << tmux.Screen();
    std::string file;
    for (int f = 1; f <= 13; ++f) file += Kept(expected[f]) + "\r\n";
    const std::vector<PastedChar> prefix(expected[1].begin(), expected[1].begin() + 4);
    const std::string name = Sent(prefix) + "-cod.zor";
    EXPECT_EQ(Contents(folder / name), file);
    Expect_Only(folder, {name});
    tmux.Send_Keys("M-x");
    ASSERT_TRUE(tmux.Wait_For_End(8000)) << tmux.Screen();
    EXPECT_EQ(tmux.Exit_Status(), 0);
}

// 10,000 characters pasted into the 21-character Handle field: all but 21
// are refused, each with the form's 150 ms beep.  Keys kept waiting past
// the keyboard queue's limit are dropped, so Esc, pressed once a second
// as a user would, reaches the menu within a minute of the paste, not
// after the 25 minutes the refusals would take.
TEST_F(ApplyFaults, EscReachesTheMenuWithinAMinuteOfAPasteThatDoesNotFit) {
    Folder folder;
    const std::string paste_file = (folder / "paste").string();
    std::string paste;
    for (int i = 0; i < 10000; ++i) paste.push_back(char('a' + i % 26));
    Put(paste_file, paste);
    TmuxSession tmux;
    Start(tmux, folder, false, true);
    Open_Coder(tmux);
    tmux.Tmux("load-buffer -b burst " + Shell_Quote(paste_file));
    fs::remove(paste_file);
    const auto pasted = std::chrono::steady_clock::now();
    tmux.Tmux("paste-buffer -r -d -b burst -t main");
    ASSERT_TRUE(tmux.Wait_For(paste.substr(0, 21), 20000)) << tmux.Screen();
    bool at_menu = false;
    while (!at_menu && std::chrono::steady_clock::now() - pasted < std::chrono::seconds(75)) {
        tmux.Send_Keys("Escape");
        at_menu = tmux.Wait_For(MenuPrompt, 1000);
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - pasted).count();
    ASSERT_TRUE(at_menu) << tmux.Screen();
    EXPECT_LT(seconds, 60);
    Expect_Only(folder, {});
    tmux.Send_Keys("M-x");
    ASSERT_TRUE(tmux.Wait_For_End(8000)) << tmux.Screen();
    EXPECT_EQ(tmux.Exit_Status(), 0);
}

}  // namespace
}  // namespace shell
