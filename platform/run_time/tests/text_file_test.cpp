/*
 * Saves text through TextFile inside programs run by a headless front end, then looks at the
 * scratch folder, the exit status and the screen to see what the save left behind. Save runs with
 * the checks on, so a failure ends the program with a run-time report; Try_Save runs with them off
 * and hands back the stored FileResult. The cases follow the two ways a save can go: a temporary
 * renamed over the target at Close, or the file itself written in place with its old bytes kept
 * for undoing. Size limits, modes, links and owners bring about the failures, and cases that must
 * change user or signal action do so in a child process. The last test checks the errno table
 * without saving anything.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/run_time/text_file.h"
#include "test_support/headless_helpers.h"
#include "test_support/scratch_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using platform::FileFault;
using platform::FileResult;
using testing::ScratchFolder;
using testing::Trim_Right;

// Save and Try_Save share fe_, and Report reads the screen of its latest run, so Report has to be
// called before another save is made.
class TextFiles : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return scratch_.Path(name); }
    // Paths here are whole paths, made with Path.
    static std::string Contents(const std::string& path) { return ScratchFolder::Contents_Of(path); }
    // Binary mode keeps "\r\n" as given. The stream is a temporary, so it is flushed and closed by
    // the end of the statement and the bytes are on the host before the next call.
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::vector<std::string> Entries() const { return scratch_.Entries(); }
    // Runs a program that writes Lines to Name; returns its result.
    ProgramResult Save(const std::string& name, const std::vector<std::string>& lines) {
        // The exit status is 0 after a full save. A failing call ends the program from within
        // TextFile::Fail, so the calls after it are not reached and the status is the DOS error
        // number.
        return fe_.Run([&] {
            // Gives a run-time report a fixed place on the screen, the row that Report reads.
            Clear_Screen();
            TextFile file;
            Assign(file, ByteString(name));
            Rewrite(file);
            for (const auto& line : lines) {
                Write(file, line);
                Write_Line_End(file);
            }
            Close(file);
        });
    }
    // The same with the file's checks off: what Io_Result tells at the end.
    FileResult Try_Save(const std::string& name, const std::vector<std::string>& lines) {
        FileResult outcome;
        // With the checks off a failed save still runs to its end, so anything but exit status 0
        // here means the program itself broke.
        EXPECT_EQ(fe_.Run([&] {
                         TextFile file;
                         // Rewrite clears the stored result but not this setting, so it may be
                         // made before Assign and holds for all the calls below.
                         Set_Io_Checks(file, false);
                         Assign(file, ByteString(name));
                         Rewrite(file);
                         for (const auto& line : lines) {
                             Write(file, line);
                             Write_Line_End(file);
                         }
                         Close(file);
                         // Read after Close, so that failures in flushing, syncing or renaming are
                         // seen too. An earlier failure is not overwritten: Fail stores a fault
                         // only while the result is still Ok.
                         outcome = Io_Result(file);
                     })
                      .exit_status,
                  0);
        return outcome;
    }
    // Uses lstat, so a link gives its own inode and not that of the file it leads to. An unchanged
    // inode tells a write in place from a replacement by rename.
    static ino_t Inode(const std::string& path) {
        struct stat info {};
        lstat(path.c_str(), &info);
        return info.st_ino;
    }
    std::string Report() const { return Trim_Right(fe_.Final_Screen().Row(1)); }
    // Root writes over read-only files and into read-only folders: the save
    // is tried as an ordinary user, in a child process.  It must end with
    // access denied and leave the file as it was.
    void Expect_Access_Denied_For_An_Ordinary_User(const std::string& path) {
        // Read before the child starts, because the child works on the same files on the host.
        std::string before = Contents(path);
        EXPECT_EXIT(
            {
                if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(99);
                int status = Save(path, {"new"}).exit_status;
                fprintf(stderr, "[%s]", Report().c_str());
                _exit(status);
            },
            ::testing::ExitedWithCode(5), "\\[Runtime error 005 at 0001:0A24.\\]");
        EXPECT_EQ(Contents(path), before);
    }

    ScratchFolder scratch_{"textfile-test"};
    // Initialised from scratch_, so it must stay declared after it.
    const fs::path folder_ = scratch_.Path();
    HeadlessFrontEnd fe_;
};

// The old text is longer than the new, so a tail left over would show. The temporary starts as
// 0600 from mkostemp; 0640 comes back because Rewrite notes the old mode and Close applies it
// before the rename.
TEST_F(TextFiles, WritesLinesWithCrLfAndReplacesTheOldFileKeepingItsMode) {
    std::string path = Path("TheD-cod.zor");
    Put(path, "old contents that are longer than the new ones\r\n");
    chmod(path.c_str(), 0640);
    auto result = Save(path, {"The Dark Lord", "", "line three"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(Contents(path), "The Dark Lord\r\n\r\nline three\r\n");
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"TheD-cod.zor"}));  // no temporary left behind
}

TEST_F(TextFiles, LongTextsCrossTheBufferIntact) {
    std::string path = Path("long.txt");
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(std::string(255, char('A' + i % 26)));
    EXPECT_EQ(Save(path, lines).exit_status, 0);
    std::string expected;
    for (auto& l : lines) expected += l + "\r\n";
    EXPECT_EQ(Contents(path), expected);
}

// lstat reports ENOENT for a missing file and a missing folder alike, so Rewrite goes on to make
// the temporary. That fails with ENOENT as well, and when creating this is turned into 3 instead
// of the table's 2.
TEST_F(TextFiles, AMissingFolderIsPathNotFound) {
    auto result = Save(Path("no-such-folder/file.txt"), {"x"});
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_EQ(Report(), "Runtime error 003 at 0001:0A24.");
}

// Rewrite refuses a folder by its type, before opening or creating anything.
TEST_F(TextFiles, ANameThatIsAFolderIsAccessDenied) {
    fs::create_directory(Path("sub"));
    auto result = Save(Path("sub"), {"x"});
    EXPECT_EQ(result.exit_status, 5);
    EXPECT_EQ(Report(), "Runtime error 005 at 0001:0A24.");
    EXPECT_TRUE(fs::is_directory(Path("sub")));
}

TEST_F(TextFiles, AReadOnlyFolderIsAccessDeniedAndTheOldFileStays) {
    std::string path = Path("keep.txt");
    Put(path, "precious\r\n");
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    Expect_Access_Denied_For_An_Ordinary_User(path);
}

TEST_F(TextFiles, AReadOnlyFileIsNotReplaced) {
    std::string path = Path("keep.txt");
    Put(path, "precious\r\n");
    chmod(path.c_str(), 0444);
    // Opens the folder to all, so the refusal comes from the file's own mode and the other user
    // can still reach the file.
    chmod(folder_.c_str(), 0777);
    Expect_Access_Denied_For_An_Ordinary_User(path);
}

// Rewrite follows the link itself and takes "real/answers.txt" relative to the link's folder. The
// temporary is made beside the resolved target and renamed over that, so the link survives both
// the creating save and the replacing one.
TEST_F(TextFiles, ALinkIsKeptAndTheFileItLeadsToWritten) {
    fs::create_directory(Path("real"));
    std::string link = Path("answers.txt");
    fs::create_symlink("real/answers.txt", link);  // leads nowhere yet
    EXPECT_EQ(Save(link, {"one"}).exit_status, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(Path("real/answers.txt")), "one\r\n");
    EXPECT_EQ(Save(link, {"two"}).exit_status, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(Path("real/answers.txt")), "two\r\n");
}

TEST_F(TextFiles, CodePage437NamesReachTheHostInUnicode) {
    std::string folder = folder_.string() + "/";
    EXPECT_EQ(Host_File_Name(ByteString("J\x84ger-cod.zor")), "J\xC3\xA4ger-cod.zor");
    EXPECT_EQ(Host_File_Name(ByteString("\xE1\xB0x")), "\xC3\x9F\xE2\x96\x91x");  // sharp s, light shade
    // Found by apply's fuzzer: a handle typed with Ctrl-Backspace (code 7Fh,
    // the house) gave a file name holding the DEL control character.
    EXPECT_EQ(Host_File_Name(ByteString("Th\x7F-cod.zor")), "Th\xE2\x8C\x82-cod.zor");
    EXPECT_EQ(Host_File_Name(ByteString("\x01x")), "\xE2\x98\xBAx");  // the smiley
    // The same spelling must come out when the name goes through Assign in a running program,
    // where the machine's bus may supply the character. The lone "x" stays in the buffer until
    // Close.
    auto result = fe_.Run([&] {
        TextFile file;
        Assign(file, ByteString(folder + "J\x84ger.txt"));
        Rewrite(file);
        Write(file, "x");
        Close(file);
    });
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"J\xC3\xA4ger.txt"}));
}

// A file size limit makes the disk "full" after Bytes bytes while it
// lasts.
class FileSizeLimit {
public:
    // Lowers the soft limit and keeps the hard one, so that the destructor can raise it again
    // without privileges. The signal is ignored first; a write past the limit then fails with
    // EFBIG.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit goes back before the handler. Rewrite sets SIGXFSZ to be ignored as well, and
    // restoring the handler here undoes that too.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    struct rlimit old_ {};
    void (*old_handler_)(int) = nullptr;
};

// Write passes the buffer size and flushes at once: 64 of the 200 bytes go out, the next write
// gives EFBIG, and the table makes that 101. The address is that of the write, and Fail removes
// the temporary.
TEST_F(TextFiles, AWriteToAFullDiskIsError101) {
    std::string path = Path("full.txt");
    FileSizeLimit limit(64);
    auto result = Save(path, {std::string(200, 'x')});  // more than the buffer holds
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(Report(), "Runtime error 101 at 0001:0B61.");
    EXPECT_TRUE(Entries().empty());
}

// The 7 bytes of "short\r\n" stay in the buffer, so the first write to the host happens in Close
// and the report carries the address of the close.
TEST_F(TextFiles, ACloseThatCannotWriteTheBufferIsError101) {
    std::string path = Path("full.txt");
    FileSizeLimit limit(0);
    auto result = Save(path, {"short"});
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(Report(), "Runtime error 101 at 0001:0C07.");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(TextFiles, AFailedWriteLeavesTheOldFileUnchangedAndNoTemporary) {
    std::string path = Path("answers.txt");
    Put(path, "the answers saved yesterday\r\n");
    ProgramResult result;
    {
        // The limit covers the save alone; it is lifted at the end of the block, before the
        // results are looked at.
        FileSizeLimit limit(64);
        result = Save(path, {std::string(300, 'n')});
    }
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(Contents(path), "the answers saved yesterday\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt"}));
}

TEST_F(TextFiles, AFileSizeLimitIsAFullDiskNotASignal) {
    std::string path = Path("answers.txt");
    Put(path, "the answers saved yesterday\r\n");
    // In a child with the signal's default action: the limit must give the
    // run time's report, not end the process by SIGXFSZ.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit small {};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &small);
            int status = Save(path, {std::string(300, 'n')}).exit_status;
            fprintf(stderr, "[%s]", Report().c_str());
            _exit(status);
        },
        ::testing::ExitedWithCode(101), "\\[Runtime error 101 at 0001:0B61.\\]");
    EXPECT_EQ(Contents(path), "the answers saved yesterday\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt"}));
}

TEST_F(TextFiles, AProgramEndingBeforeCloseLeavesTheOldFile) {
    std::string path = Path("answers.txt");
    Put(path, "old\r\n");
    fe_.Ctrl_Break_At(5);
    auto result = fe_.Run([&] {
        TextFile file;
        Assign(file, ByteString(path));
        Rewrite(file);
        // Long enough to be flushed, so a temporary with new text exists when the program ends.
        // The target is untouched until the rename in Close.
        Write(file, std::string(300, 'x'));
        Delay(10);
        Write_Text("saving");  // Ctrl-Break ends the program here
        Close(file);
    });
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_EQ(Contents(path), "old\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt"}));
}

TEST_F(TextFiles, ANameThatIsNotARegularFileIsRefusedWithoutBeingOpened) {
    // A FIFO nobody reads would hold an open for writing for ever; a device
    // would be written to.
    mkfifo(Path("fifo").c_str(), 0666);
    fs::create_symlink("fifo", Path("to-fifo"));
    fs::create_symlink("/dev/null", Path("to-null"));
    fs::create_symlink("/dev/full", Path("to-full"));
    fs::create_directory(Path("folder"));
    struct Case {
        const char* name;
        FileFault fault;
    };
    // All the cases give DOS error 5, so the fault is what tells them apart. The links are
    // followed first and the type of what they lead to is judged.
    for (Case c :
         {Case{"fifo", FileFault::NotAFile}, Case{"to-fifo", FileFault::NotAFile}, Case{"to-null", FileFault::NotAFile},
          Case{"to-full", FileFault::NotAFile}, Case{"folder", FileFault::IsAFolder}}) {
        SCOPED_TRACE(c.name);
        FileResult result = Try_Save(Path(c.name), {"x"});
        EXPECT_EQ(result.DosError, 5);
        EXPECT_EQ(int(result.Fault), int(c.fault));
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"fifo", "folder", "to-fifo", "to-full", "to-null"}));
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
    EXPECT_EQ(fs::read_symlink(Path("to-null")), "/dev/null");
    // With the checks on, the run time's report.
    auto ended = Save(Path("fifo"), {"x"});
    EXPECT_EQ(ended.exit_status, 5);
    EXPECT_EQ(Report(), "Runtime error 005 at 0001:0A24.");
}

// Root could open these files whatever their mode, so Rewrite tests the bits itself: 0444, 0400,
// 0555 and 0 all give zero when masked with 0222. The trace prints the mode in decimal, 0444 as
// 292.
TEST_F(TextFiles, AFileWithNoWriteBitIsReadOnlyForRootToo) {
    for (unsigned mode : {0444u, 0400u, 0555u, 0000u}) {
        SCOPED_TRACE(mode);
        std::string path = Path("keep.txt");
        // The last round's file is removed first, so each mode starts from a new file.
        fs::remove(path);
        Put(path, "precious\r\n");
        chmod(path.c_str(), mode);
        FileResult result = Try_Save(path, {"new"});
        EXPECT_EQ(result.DosError, 5);
        EXPECT_EQ(int(result.Fault), int(FileFault::FileReadOnly));
        // An ordinary user could not read the file back at mode 0.
        chmod(path.c_str(), 0600);
        EXPECT_EQ(Contents(path), "precious\r\n");
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"keep.txt"}));
}

// Links need owners of their own: root makes them.
class SharedFolderLinks : public TextFiles {
protected:
    // Skipping in SetUp keeps the test body, with its chown calls, from running at all.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to give links and folders other owners";
    }
};

// The saving user is root, uid 0. The owner check applies when both bits of 01002 are set: 01777
// has both, 0777 lacks the sticky bit and 01775 the write bit for others. Then the link must
// belong to uid 0 or to the folder's owner, so 65533 in a folder of 65534 is refused.
TEST_F(SharedFolderLinks, AreFollowedOnlyWhenTheUsersOrTheFolderOwners) {
    constexpr uid_t Other = 65534, Third = 65533;
    struct Case {
        const char* what;
        unsigned folder_mode;
        uid_t folder_owner, link_owner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a shared folder", 01777, 0, Other, false},
        {"a third user's link in another's shared folder", 01777, Other, Third, false},
        {"the user's own link in a shared folder", 01777, 0, 0, true},
        {"the folder owner's link in a shared folder", 01777, Other, Other, true},
        {"another user's link in a folder that is not sticky", 0777, 0, Other, true},
        {"another user's link in a sticky folder others cannot write", 01775, 0, Other, true},
    };
    // A folder of its own for the link's target, so that a temporary left beside the target shows
    // up in its entries.
    ScratchFolder elsewhere{"textfile-victim"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string victim = elsewhere.Path("mine.txt");
        Put(victim, "my own file\r\n");
        fs::path shared = Path("shared");
        fs::remove_all(shared);
        fs::create_directory(shared);
        chown(shared.c_str(), c.folder_owner, c.folder_owner);
        // Set explicitly because the mode given by create_directory is cut by the umask.
        chmod(shared.c_str(), c.folder_mode);
        std::string link = (shared / "answers.txt").string();
        fs::create_symlink(victim, link);
        // lchown changes the link; chown would follow it and give the target away.
        lchown(link.c_str(), c.link_owner, c.link_owner);
        FileResult result = Try_Save(link, {"answers"});
        EXPECT_TRUE(fs::is_symlink(link));
        if (c.followed) {
            EXPECT_TRUE(result.Ok()) << result.DosError;
            EXPECT_EQ(Contents(victim), "answers\r\n");
        } else {
            EXPECT_EQ(result.DosError, 5);
            EXPECT_EQ(int(result.Fault), int(FileFault::ForeignLink));
            EXPECT_EQ(Contents(victim), "my own file\r\n");
        }
        EXPECT_EQ(elsewhere.Entries(), (std::vector<std::string>{"mine.txt"}));
    }
}

// A rename would leave other-name.txt with the old text, so a link count above 1 makes Rewrite
// choose the write in place. The new text is shorter, so the file must also be cut to length.
TEST_F(TextFiles, AFileWithMoreThanOneNameIsWrittenInPlaceAndKeepsThem) {
    std::string path = Path("answers.txt"), other = Path("other-name.txt");
    Put(path, "an earlier answer that is longer than the new one\r\n");
    fs::create_hard_link(path, other);
    ino_t before = Inode(path);
    EXPECT_EQ(Save(path, {"new"}).exit_status, 0);
    EXPECT_EQ(Inode(path), before);
    EXPECT_EQ(fs::hard_link_count(path), 2u);
    EXPECT_EQ(Contents(other), "new\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt", "other-name.txt"}));
}

// The old text is 29 bytes and the new 302. Those 29 are kept, 64 new bytes are written and the
// next write fails; the undo then writes the 29 back and cuts the file from 64 to 29.
TEST_F(TextFiles, AFailedWriteInPlacePutsTheOldContentsBack) {
    std::string path = Path("answers.txt"), other = Path("other-name.txt");
    const std::string earlier = "the answers saved yesterday\r\n";
    Put(path, earlier);
    fs::create_hard_link(path, other);
    FileResult result;
    {
        FileSizeLimit limit(64);  // the new text passes it after 64 bytes
        result = Try_Save(path, {std::string(300, 'n')});
    }
    EXPECT_EQ(result.DosError, 101);
    EXPECT_EQ(int(result.Fault), int(FileFault::DiskFull));
    EXPECT_EQ(Contents(path), earlier);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt", "other-name.txt"}));
}

// The file's identity as the user sees it.
struct Identity {
    uid_t owner;
    gid_t group;
    mode_t mode;
    nlink_t links;
    // Compares owner, group, mode and link count. The inode is left out, so a file replaced by
    // rename can still count as the same; tests of the write in place check Inode separately.
    bool operator==(const Identity&) const = default;
};
Identity Identity_Of(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    // Masking with 07777 drops the file type and keeps the permission, set-id and sticky bits.
    return {info.st_uid, info.st_gid, info.st_mode & 07777, info.st_nlink};
}

TEST_F(SharedFolderLinks, AnotherUsersFileIsWrittenInPlaceAndKeepsItsOwner) {
    // A shared folder holding another user's file that anyone may write:
    // putting a new file in its place is not allowed (sticky), and would
    // take the file from its owner.
    chmod(folder_.c_str(), 01777);
    std::string path = Path("answers.txt");
    Put(path, "theirs\r\n");
    chown(path.c_str(), 65534, 65534);
    chmod(path.c_str(), 0666);
    Identity before = Identity_Of(path);
    ino_t inode = Inode(path);
    EXPECT_EQ(Save(path, {"the new answers"}).exit_status, 0);
    EXPECT_EQ(Contents(path), "the new answers\r\n");
    EXPECT_EQ(Identity_Of(path), before);
    EXPECT_EQ(Inode(path), inode);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt"}));
}

// The file is the user's own with one name, but the temporary cannot be made in a 0755 folder of
// root's. Rewrite finds this with faccessat and writes the file in place.
TEST_F(SharedFolderLinks, AnOrdinaryUsersOwnFileInAFolderOnlyRootMayWriteIsSaved) {
    chmod(folder_.c_str(), 0755);
    std::string path = Path("answers.txt");
    Put(path, "saved yesterday, a longer text than today's\r\n");
    chown(path.c_str(), 65534, 65534);
    chmod(path.c_str(), 0640);
    Identity before = Identity_Of(path);
    EXPECT_EXIT(
        {
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(99);
            FileResult result = Try_Save(path, {"today"});
            _exit(result.Ok() ? 0 : result.DosError);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Contents(path), "today\r\n");
    EXPECT_EQ(Identity_Of(path), before);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt"}));
}

// The replacement gets its group when the temporary is made and its mode at Close. Without those
// steps it would be 0600, and for root would not have group 65534.
TEST_F(TextFiles, TheUsersOwnFileIsReplacedWithItsModeAndGroup) {
    std::string path = Path("answers.txt");
    Put(path, "old\r\n");
    chmod(path.c_str(), 0604);
    if (geteuid() == 0) chown(path.c_str(), 0, 65534);  // a group other than the user's own
    Identity before = Identity_Of(path);
    EXPECT_EQ(Save(path, {"new"}).exit_status, 0);
    EXPECT_EQ(Contents(path), "new\r\n");
    EXPECT_EQ(Identity_Of(path), before);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt"}));
}

TEST_F(TextFiles, AnEndingSignalsHandlerRemovesTheTemporaryOfASaveInProgress) {
    std::string path = Path("answers.txt");
    Put(path, "old\r\n");
    std::vector<std::string> during;
    fe_.Run([&] {
        TextFile file;
        Assign(file, ByteString(path));
        Rewrite(file);
        Write(file, std::string(300, 'x'));
        // Taken after the long write and before the undo, while the target and its temporary
        // should both be there.
        during = Entries();
        Undo_Saves_In_Progress();  // what the handler calls
        // The undo has already removed the temporary, so the second unlink finds nothing and its
        // error is ignored. Abandon also closes the descriptor and forgets the name.
        file.Abandon();
    });
    EXPECT_EQ(during.size(), 2u) << "a temporary beside the file while it is written";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt"}));
    EXPECT_EQ(Contents(path), "old\r\n");
}

// The first failure must survive the calls after it. On a closed file with no stored fault, a
// write would give 105 and Close 103; with one stored, both return without doing anything.
TEST_F(TextFiles, WithTheChecksOffAFailureIsKeptAndTheRestDoesNothing) {
    chmod(folder_.c_str(), 0555);
    FileResult result;
    if (geteuid() == 0) {
        EXPECT_EXIT(
            {
                if (setresuid(65534, 65534, 65534) != 0) _exit(99);
                FileResult r = Try_Save(Path("new.txt"), {"a", "b"});
                _exit(r.DosError * 16 + int(r.Fault));
            },
            ::testing::ExitedWithCode((5 * 16 + int(FileFault::FolderReadOnly)) & 0xFF), "");
    } else {
        result = Try_Save(Path("new.txt"), {"a", "b"});
        EXPECT_EQ(result.DosError, 5);
        EXPECT_EQ(int(result.Fault), int(FileFault::FolderReadOnly));
    }
    fs::permissions(folder_, fs::perms::owner_all);
    EXPECT_TRUE(Entries().empty());
}

// The writing flag matters for codes outside the named cases: EIO gives 29 when writing and would
// give 5 otherwise. The disk-full codes give 101 either way.
TEST(DosErrors, HostErrorsMapToDosNumbers) {
    struct Case {
        int host;
        bool writing;
        int dos;
    };
    for (Case c : {Case{ENOENT, false, 2}, Case{ENOTDIR, false, 3}, Case{EMFILE, false, 4}, Case{EACCES, false, 5},
                   Case{EROFS, false, 5}, Case{EISDIR, false, 5}, Case{ENOSPC, true, 101}, Case{EDQUOT, true, 101},
                   Case{EFBIG, true, 101}, Case{EIO, true, 29}})
        EXPECT_EQ(Dos_Error_For(c.host, c.writing), c.dos) << c.host;
}

}  // namespace
}  // namespace platform
