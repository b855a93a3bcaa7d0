// apply in a real terminal (tmux) when things go wrong around it: a save
// that cannot be done (a read-only folder, a full disk, the target name
// being a folder, a FIFO, a device, another user's link in a shared
// folder, a file without write permission, the folder removed while the
// form is open), saves that must keep the file they replace (its owner,
// its other names), a signal in the middle of a save, a paste of 10,000
// characters into a form, and the terminal failing under it (closed, not
// reading, resized in the middle of a fade).
//
// Permissions mean nothing to root: run as root, the program is started as
// the user nobody (setpriv) where a case needs them to hold, and root
// gives files and links other owners; those cases are skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/front_ends/terminal/tests/tmux_session.h"
#include "platform/pc/text_codec.h"
#include "platform/tests/scratch_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using platform::terminal::testing::Shell_Quote;
using platform::terminal::testing::TmuxSession;

const std::string MenuPrompt = "Slap Enter Over Your Choice to Fill Out An App";
const std::string FormStatus = "[ESC] QUiT TO MAiN";
const std::string EarlierCoder = "Earlier Application\r\n\r\nof the same handle\r\n";
const std::string EarlierCourier = "another applicant\r\n";

std::string Contents(const fs::path& path) { return platform::testing::ScratchFolder::Contents_Of(path); }

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Is_Root() { return ::geteuid() == 0; }

// A copy of the program that the user nobody can run, wherever the build
// lies (a folder only root may enter, say); removed when the tests end.
const std::string& Copy_For_Nobody() {
    static const struct Copy {
        fs::path folder;
        std::string program;
        Copy() {
            char pattern[] = "/tmp/apply-faults-bin-XXXXXX";
            folder = ::mkdtemp(pattern);
            ::chmod(folder.c_str(), 0755);
            program = (folder / "apply").string();
            fs::copy_file(APPLY_PATH, program);
            ::chmod(program.c_str(), 0755);
        }
        ~Copy() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } copy;
    return copy.program;
}

// A folder of the test's own (a scratch folder anyone may write in), with
// what lies in it listed for messages, and on request a small disk of its
// own.
class Folder {
public:
    Folder() { ::chmod(scratch_.Path().c_str(), 0777); }
    ~Folder() {
        if (mounted_) ::umount2(scratch_.Path().c_str(), MNT_DETACH);
    }
    const fs::path& Path() const { return scratch_.Path(); }
    fs::path operator/(const std::string& name) const { return scratch_.Path() / name; }
    // A tmpfs of Kib kibibytes over the folder; false when that is not
    // allowed here.
    bool Mount_Small_Disk(int kib) {
        std::string options = "size=" + std::to_string(kib) + "k,mode=0777";
        mounted_ = ::mount("tmpfs", Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted_;
    }
    // Fills the disk under the folder to the last byte.
    void Fill() const {
        int fd = ::open((Path() / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        char block[512] = {};
        while (::write(fd, block, sizeof block) > 0) {
        }
        while (::write(fd, block, 1) > 0) {
        }
        ::close(fd);
    }
    // The names in the folder, each with its size or its kind.
    std::map<std::string, std::string> Listing() const {
        std::map<std::string, std::string> names;
        std::error_code ignored;
        for (const auto& e : fs::directory_iterator(Path(), ignored)) {
            std::string what = e.is_symlink()        ? "link"
                               : e.is_directory()    ? "folder"
                               : e.is_regular_file() ? std::to_string(e.file_size())
                                                     : "not a file";
            names[e.path().filename().string()] = what;
        }
        return names;
    }
    std::string Describe() const {
        std::string out;
        for (const auto& [name, what] : Listing()) out += " " + name + " (" + what + ")";
        return out.empty() ? " nothing" : out;
    }

private:
    platform::testing::ScratchFolder scratch_{"apply-faults"};
    bool mounted_ = false;
};

class ApplyFaults : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    }
    // Starts apply in Folder (as nobody when the test runs as root and
    // Ordinary_User is set) and waits for the menu.
    static void Start(TmuxSession& tmux, const Folder& folder, bool ordinary_user, bool log_output = false) {
        std::string env = "-C " + Shell_Quote(folder.Path().string()) + " COLORTERM=truecolor";
        std::string program = APPLY_PATH;
        if (ordinary_user && Is_Root()) {
            env += " setpriv --reuid=65534 --regid=65534 --clear-groups";
            program = Copy_For_Nobody();
        }
        tmux.Start(program, env, log_output);
        ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 8000)) << tmux.Screen();
    }
    // From the menu: the coder form, the handle typed, F10.
    static void Save_Coder(TmuxSession& tmux, const std::string& handle = "The Dark Lord") {
        Open_Coder(tmux);
        tmux.Send_Keys("-l " + Shell_Quote(handle));
        ASSERT_TRUE(tmux.Wait_For(handle)) << tmux.Screen();
        tmux.Send_Keys("F10");
    }
    static void Open_Coder(TmuxSession& tmux) {
        tmux.Send_Keys("Enter");
        ASSERT_TRUE(tmux.Wait_For(FormStatus)) << tmux.Screen();
    }
    // Every name in Folder is one of Names: no temporary file is left.
    static void Expect_Only(const Folder& folder, std::initializer_list<std::string> names) {
        std::map<std::string, std::string> listing = folder.Listing();
        for (const std::string& name : names) listing.erase(name);
        EXPECT_TRUE(listing.empty()) << "left behind:" << folder.Describe();
    }
    // The save was refused: "Can't save " + Why + ". Any key" on the prompt
    // row over the form, whose handle field still shows Handle; a key takes
    // the message away (and is not typed) and the form is back as it was.
    static void Expect_Refused(TmuxSession& tmux, const std::string& why, const std::string& handle = "The Dark Lord") {
        const std::string message = "Can't save " + why + ". Any key";
        ASSERT_TRUE(tmux.Wait_For(message, 8000)) << tmux.Screen();
        std::vector<std::string> rows = tmux.Rows();
        ASSERT_GE(rows.size(), 25u) << tmux.Screen();
        EXPECT_NE(rows[23].find(message), std::string::npos) << "on the prompt row\n" << tmux.Screen();
        EXPECT_NE(rows[24].find(FormStatus), std::string::npos) << tmux.Screen();
        tmux.Send_Keys("x");
        ASSERT_TRUE(Wait_Gone(tmux, message)) << tmux.Screen();
        EXPECT_NE(tmux.Screen().find("[" + handle + "\u00b7"), std::string::npos) << "the answer as it was\n"
                                                                                  << tmux.Screen();
        EXPECT_EQ(tmux.Rows()[23].find("Any key"), std::string::npos) << tmux.Screen();
    }
    static bool Wait_Gone(const TmuxSession& tmux, const std::string& text, int timeout_ms = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (tmux.Screen().find(text) != std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // From the form: Esc to the menu, Alt-X, and the program ends well.
    static void Leave(TmuxSession& tmux) {
        tmux.Send_Keys("Escape");
        ASSERT_TRUE(tmux.Wait_For(MenuPrompt)) << tmux.Screen();
        tmux.Send_Keys("M-x");
        ASSERT_TRUE(tmux.Wait_For_End(8000)) << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), 0) << tmux.Screen();
    }
    // From the menu after a save: Alt-X, and the program ends well.
    static void End_From_Menu(TmuxSession& tmux) {
        ASSERT_TRUE(tmux.Wait_For(MenuPrompt)) << "the save succeeds, the menu comes back\n" << tmux.Screen();
        tmux.Send_Keys("M-x");
        ASSERT_TRUE(tmux.Wait_For_End(8000)) << tmux.Screen();
        EXPECT_EQ(tmux.Exit_Status(), 0) << tmux.Screen();
    }
};

// What the coder form saves for the handle alone: 13 lines.
std::string Coder_File(const std::string& handle = "The Dark Lord") {
    std::string text = handle + "\r\n";
    for (int i = 2; i <= 13; ++i) text += "\r\n";
    return text;
}

struct stat Stat_Of(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// A save into a folder the user may not write in: the message, the form
// back as it was, and once the folder may be written, F10 again saves.
TEST_F(ApplyFaults, AFailedSaveSaysWhyAndKeepsTheFormUntilTheCauseIsMended) {
    Folder folder;
    Put(folder / "Anot-cou.zor", EarlierCourier);
    ::chmod(folder.Path().c_str(), 0555);
    TmuxSession tmux;
    Start(tmux, folder, true);
    Save_Coder(tmux);
    Expect_Refused(tmux, "TheD-cod.zor: the folder is read-only");
    EXPECT_EQ(Contents(folder / "Anot-cou.zor"), EarlierCourier);
    Expect_Only(folder, {"Anot-cou.zor"});
    ::chmod(folder.Path().c_str(), 0777);
    tmux.Send_Keys("F10");
    End_From_Menu(tmux);
    EXPECT_EQ(Contents(folder / "TheD-cod.zor"), Coder_File());
    EXPECT_EQ(Contents(folder / "Anot-cou.zor"), EarlierCourier);
    Expect_Only(folder, {"TheD-cod.zor", "Anot-cou.zor"});
}

TEST_F(ApplyFaults, ASaveOnAFullDiskSaysSoAndLeavesTheEarlierFile) {
    Folder folder;
    if (!folder.Mount_Small_Disk(64)) GTEST_SKIP() << "a small disk (tmpfs) cannot be mounted here (needs root)";
    Put(folder / "TheD-cod.zor", EarlierCoder);
    Put(folder / "Anot-cou.zor", EarlierCourier);
    folder.Fill();
    TmuxSession tmux;
    Start(tmux, folder, false);
    Save_Coder(tmux);
    Expect_Refused(tmux, "TheD-cod.zor: the disk is full");
    EXPECT_EQ(Contents(folder / "TheD-cod.zor"), EarlierCoder);
    EXPECT_EQ(Contents(folder / "Anot-cou.zor"), EarlierCourier);
    Expect_Only(folder, {"TheD-cod.zor", "Anot-cou.zor", "filler"});
    Leave(tmux);
}

// Names that are not files: a folder, a FIFO (whose open would wait for a
// reader for ever), links to a FIFO and to devices.  Each is refused at
// once and left as it was.
TEST_F(ApplyFaults, ANameThatIsNotAFileIsRefusedAtOnceAndKept) {
    enum class Kind { Folder, Fifo, LinkToFifo, LinkToFull, LinkToNull };
    for (Kind kind : {Kind::Folder, Kind::Fifo, Kind::LinkToFifo, Kind::LinkToFull, Kind::LinkToNull}) {
        SCOPED_TRACE(int(kind));
        Folder folder;
        const fs::path name = folder / "TheD-cod.zor";
        std::string why = "TheD-cod.zor: it is not a file";
        switch (kind) {
            case Kind::Folder:
                fs::create_directory(name);
                Put(name / "inside.txt", EarlierCourier);
                why = "TheD-cod.zor: it is a folder";
                break;
            case Kind::Fifo: ::mkfifo(name.c_str(), 0666); break;
            case Kind::LinkToFifo:
                ::mkfifo((folder / "pipe").c_str(), 0666);
                fs::create_symlink("pipe", name);
                break;
            case Kind::LinkToFull: fs::create_symlink("/dev/full", name); break;
            case Kind::LinkToNull: fs::create_symlink("/dev/null", name); break;
        }
        Put(folder / "Anot-cou.zor", EarlierCourier);
        TmuxSession tmux;
        Start(tmux, folder, false);
        Save_Coder(tmux);
        Expect_Refused(tmux, why);
        Leave(tmux);
        switch (kind) {
            case Kind::Folder: EXPECT_EQ(Contents(name / "inside.txt"), EarlierCourier); break;
            case Kind::Fifo: EXPECT_TRUE(fs::is_fifo(fs::symlink_status(name))); break;
            case Kind::LinkToFifo: EXPECT_TRUE(fs::is_fifo(folder / "pipe")); [[fallthrough]];
            default: EXPECT_TRUE(fs::is_symlink(name)); break;
        }
        EXPECT_EQ(Contents(folder / "Anot-cou.zor"), EarlierCourier);
        Expect_Only(folder, {"TheD-cod.zor", "Anot-cou.zor", "pipe"});
    }
}

TEST_F(ApplyFaults, ALinkIntoAMissingFolderSaysTheFolderIsNotThere) {
    Folder folder;
    fs::create_symlink("gone/TheD-cod.zor", folder / "TheD-cod.zor");
    TmuxSession tmux;
    Start(tmux, folder, false);
    Save_Coder(tmux);
    Expect_Refused(tmux, "TheD-cod.zor: the folder is not there");
    Leave(tmux);
    EXPECT_TRUE(fs::is_symlink(folder / "TheD-cod.zor"));
    Expect_Only(folder, {"TheD-cod.zor"});
}

TEST_F(ApplyFaults, ALinkToAFileSavesThroughItAndStaysALink) {
    Folder folder;
    fs::create_directory(folder / "real");
    Put(folder / "real" / "answers", EarlierCoder);
    fs::create_symlink("real/answers", folder / "TheD-cod.zor");
    TmuxSession tmux;
    Start(tmux, folder, false);
    Save_Coder(tmux);
    End_From_Menu(tmux);
    EXPECT_TRUE(fs::is_symlink(folder / "TheD-cod.zor"));
    EXPECT_EQ(Contents(folder / "real" / "answers"), Coder_File());
    Expect_Only(folder, {"TheD-cod.zor", "real"});
}

// In a shared folder (sticky, anyone may write: /tmp, say) another user
// plants a link at the file's name, leading to a file of the user's
// elsewhere; saving must not follow it.  The user's own link there is
// followed.
TEST_F(ApplyFaults, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (!Is_Root()) GTEST_SKIP() << "needs root, to give the link another owner";
    for (bool own_link : {false, true}) {
        SCOPED_TRACE(own_link ? "the user's own link" : "another user's link");
        Folder shared, elsewhere;
        ::chmod(shared.Path().c_str(), 01777);
        Put(elsewhere / "mine.txt", EarlierCoder);
        fs::create_symlink(elsewhere / "mine.txt", shared / "TheD-cod.zor");
        if (!own_link) {
            ASSERT_EQ(::lchown((shared / "TheD-cod.zor").c_str(), 65534, 65534), 0);
        }
        TmuxSession tmux;
        Start(tmux, shared, false);
        Save_Coder(tmux);
        if (own_link) {
            End_From_Menu(tmux);
            EXPECT_EQ(Contents(elsewhere / "mine.txt"), Coder_File());
        } else {
            Expect_Refused(tmux, "TheD-cod.zor: it is another user's link");
            Leave(tmux);
            EXPECT_EQ(Contents(elsewhere / "mine.txt"), EarlierCoder);
        }
        EXPECT_TRUE(fs::is_symlink(shared / "TheD-cod.zor"));
        Expect_Only(shared, {"TheD-cod.zor"});
        Expect_Only(elsewhere, {"mine.txt"});
    }
}

// Files that putting a new file in their place would change: the user's
// own file in a folder only root may write in, another user's file anyone
// may write in a shared folder, a file with a second name.  Each is saved,
// and keeps its inode, owner, mode and names.
TEST_F(ApplyFaults, ASavedFileKeepsItsOwnerItsModeAndItsOtherNames) {
    if (!Is_Root()) GTEST_SKIP() << "needs root, for the folders' and files' owners";
    enum class Case { OwnFileInRootsFolder, OthersFileInASharedFolder, FileWithASecondName };
    for (Case c : {Case::OwnFileInRootsFolder, Case::OthersFileInASharedFolder, Case::FileWithASecondName}) {
        SCOPED_TRACE(int(c));
        Folder folder;
        const fs::path name = folder / "TheD-cod.zor";
        // Longer than the new file: what lies past it must go.
        const std::string earlier = EarlierCoder + std::string(100, '=') + "\r\n";
        Put(name, earlier);
        bool ordinary_user = false;
        switch (c) {
            case Case::OwnFileInRootsFolder:
                ::chmod(folder.Path().c_str(), 0755);
                ::chown(name.c_str(), 65534, 65534);
                ::chmod(name.c_str(), 0640);
                ordinary_user = true;
                break;
            case Case::OthersFileInASharedFolder:
                ::chmod(folder.Path().c_str(), 01777);
                ::chmod(name.c_str(), 0666);
                ordinary_user = true;
                break;
            case Case::FileWithASecondName: fs::create_hard_link(name, folder / "second-name"); break;
        }
        const struct stat before = Stat_Of(name);
        TmuxSession tmux;
        Start(tmux, folder, ordinary_user);
        Save_Coder(tmux);
        End_From_Menu(tmux);
        EXPECT_EQ(Contents(name), Coder_File());
        const struct stat after = Stat_Of(name);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        if (c == Case::FileWithASecondName) {
            EXPECT_EQ(Contents(folder / "second-name"), Coder_File());
        }
        Expect_Only(folder, {"TheD-cod.zor", "second-name"});
    }
}

// A file with no write bit is read-only for everyone who runs the
// program, root too.
TEST_F(ApplyFaults, AFileWithoutWritePermissionIsRefusedForRootAndOthersAlike) {
    for (bool ordinary_user : {true, false}) {
        SCOPED_TRACE(ordinary_user ? "an ordinary user" : "whoever runs the tests");
        Folder folder;
        Put(folder / "TheD-cod.zor", EarlierCoder);
        ::chmod((folder / "TheD-cod.zor").c_str(), 0444);
        TmuxSession tmux;
        Start(tmux, folder, ordinary_user);
        Save_Coder(tmux);
        Expect_Refused(tmux, "TheD-cod.zor: the file is read-only");
        Leave(tmux);
        EXPECT_EQ(Contents(folder / "TheD-cod.zor"), EarlierCoder);
        Expect_Only(folder, {"TheD-cod.zor"});
    }
}

TEST_F(ApplyFaults, TheFolderRemovedWhileAFormIsOpenSaysSoAndMakesNothing) {
    Folder folder;
    Put(folder / "Anot-cou.zor", EarlierCourier);
    TmuxSession tmux;
    Start(tmux, folder, false);
    Open_Coder(tmux);
    tmux.Send_Keys("-l 'The Dark Lord'");
    ASSERT_TRUE(tmux.Wait_For("The Dark Lord")) << tmux.Screen();
    fs::remove_all(folder.Path());
    tmux.Send_Keys("F10");
    Expect_Refused(tmux, "TheD-cod.zor: the folder is not there");
    Leave(tmux);
    EXPECT_FALSE(fs::exists(folder.Path())) << "nothing is made where the folder was";
}

// A hang-up, a termination or an interrupt in the middle of a save (sent
// by strace as the save flushes the file to the disk): the program ends by
// the signal and leaves the earlier file byte for byte as it was, whether
// the save was writing a new file beside it or the file itself (a file
// with a second name), and no temporary file.
TEST_F(ApplyFaults, ASignalInTheMiddleOfASaveLeavesTheEarlierFileAndNoTemporary) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    const std::string earlier = EarlierCoder + std::string(100, '=') + "\r\n";
    for (const auto& [signal, name] : {std::pair{SIGHUP, "HUP"}, std::pair{SIGTERM, "TERM"}, std::pair{SIGINT, "INT"}}) {
        for (bool in_place : {false, true}) {
            SCOPED_TRACE(std::string(name) + (in_place ? " writing in place" : " writing beside"));
            Folder folder;
            Put(folder / "TheD-cod.zor", earlier);
            if (in_place) fs::create_hard_link(folder / "TheD-cod.zor", folder / "second-name");
            const std::string log = folder.Path().string() + ".strace";
            TmuxSession tmux;
            std::string env = "-C " + Shell_Quote(folder.Path().string()) + " COLORTERM=truecolor strace -o " +
                              Shell_Quote(log) + " -e trace=fsync -e inject=fsync:signal=" + name + ":when=1";
            tmux.Start(APPLY_PATH, env);
            ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 8000)) << tmux.Screen();
            Save_Coder(tmux);
            ASSERT_TRUE(tmux.Wait_For_End(8000)) << tmux.Screen();
            EXPECT_EQ(tmux.Exit_Status(), 128 + signal) << tmux.Screen();
            const std::string trace = Contents(log);
            fs::remove(log);
            EXPECT_NE(trace.find("--- SIG" + std::string(name)), std::string::npos) << "sent during the save:\n"
                                                                                    << trace;
            EXPECT_EQ(Contents(folder / "TheD-cod.zor"), earlier);
            if (in_place) {
                EXPECT_EQ(Contents(folder / "second-name"), earlier);
            }
            Expect_Only(folder, {"TheD-cod.zor", "second-name"});
        }
    }
}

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
        for (const PastedChar& c : {PastedChar{"\xC3\xA4", '\x84'}, PastedChar{"\xC3\xB6", '\x94'},
                                    PastedChar{"\xC3\xBC", '\x81'}, PastedChar{"\xC3\x9F", '\xE1'},
                                    PastedChar{"\xC2\xBD", '\xAB'}, PastedChar{"\xE2\x96\x91", '\xB0'},
                                    PastedChar{"\xE2\x94\x82", '\xB3'}}) {
            chars.push_back(c);
        }
        return chars;
    }();
    std::vector<PastedChar> text;
    for (int i = 0; i < length; ++i) text.push_back(kAlphabet[std::size_t(round * 7 + field * 3 + i) % kAlphabet.size()]);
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
    const auto add = [&paste](const std::vector<PastedChar>& text) { paste.insert(paste.end(), text.begin(), text.end()); };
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

// ----- the terminal failing under the program -----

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
                for (std::string part; std::getline(params, part, ';');) p.push_back(part.empty() ? 0 : std::stoi(part));
                if (p.empty()) p.push_back(0);
                for (std::size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0) fg = "fg", bg = "bg", attributes.clear();
                    else if (p[k] == 39) fg = "fg";
                    else if (p[k] == 49) bg = "bg";
                    else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                        (p[k] == 38 ? fg : bg) = std::to_string(p[k + 2]) + "," + std::to_string(p[k + 3]) + "," +
                                                 std::to_string(p[k + 4]);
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
            const std::size_t n = std::max<std::size_t>(platform::text::Decode_Utf8(std::string_view(capture).substr(i)).length, 1);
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
        int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                         .count());
        if (Ended(pid) || ms >= limit_ms) return ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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

    const std::string child_pid_file = folder.Path().string() + ".pid";
    tmux.Start(APPLY_PATH, "-C " + Shell_Quote(folder.Path().string()) + " COLORTERM=truecolor " +
                               Shell_Quote(PTY_RELAY_PATH) + " " + Shell_Quote(child_pid_file));
    ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 8000)) << tmux.Screen();
    const int relay = tmux.Pid();
    int program = 0;
    std::ifstream(child_pid_file) >> program;
    fs::remove(child_pid_file);
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(relay, SIGUSR1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string frozen = tmux.Screen();
    Busy_Keys(tmux);
    // The program comes to wait in a write the terminal does not take.
    bool blocked = false;
    for (int i = 0; i < 300 && !blocked; ++i) {
        blocked = Waiting_In(program) == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(blocked) << "the program never waited on the terminal";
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
        const std::string child_pid_file = folder.Path().string() + ".pid";
        tmux.Start(APPLY_PATH, "-C " + Shell_Quote(folder.Path().string()) + " COLORTERM=truecolor " +
                                   Shell_Quote(PTY_RELAY_PATH) + " " + Shell_Quote(child_pid_file));
        ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 8000)) << tmux.Screen();
        const int relay = tmux.Pid();
        int program = 0;
        std::ifstream(child_pid_file) >> program;
        fs::remove(child_pid_file);
        ASSERT_GT(program, 0);
        ASSERT_EQ(::kill(relay, SIGUSR1), 0);
        Busy_Keys(tmux);
        bool blocked = false;
        for (int i = 0; i < 500 && !blocked; ++i) {
            blocked = Waiting_In(program) == 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(blocked) << "the program never waited on the terminal";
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
    std::string size = platform::terminal::testing::Run_Command("stty -F /proc/" + std::to_string(pid) +
                                                                "/fd/1 size 2>/dev/null");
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
    const std::string child_pid_file = folder.Path().string() + ".pid";
    tmux.Start(APPLY_PATH,
               "-C " + Shell_Quote(folder.Path().string()) + " COLORTERM=truecolor " + Shell_Quote(PTY_RELAY_PATH) +
                   " " + Shell_Quote(child_pid_file),
               true);
    ASSERT_TRUE(tmux.Wait_For(MenuPrompt, 8000)) << tmux.Screen();
    const int relay = tmux.Pid();
    int program = 0;
    std::ifstream(child_pid_file) >> program;
    fs::remove(child_pid_file);
    ASSERT_GT(program, 0);
    const auto held = [&] {
        bool blocked = false;
        for (int i = 0; i < 800 && !blocked && !Ended(program); ++i) {
            blocked = Waiting_In(program) == 1;
            if (!blocked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return blocked;
    };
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
