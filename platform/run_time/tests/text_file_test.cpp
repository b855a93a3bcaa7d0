#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/tests/scratch_folder.h"
#include "platform/tests/test_support.h"
#include "platform/run_time/text_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::Trim_Right;

class TextFiles : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return scratch_.Path(name); }
    // Paths here are whole paths, made with Path.
    static std::string Contents(const std::string& path) { return ScratchFolder::Contents_Of(path); }
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::vector<std::string> Entries() const { return scratch_.Entries(); }
    // Runs a program that writes Lines to Name; returns its result.
    ProgramResult Save(const std::string& name, const std::vector<std::string>& lines) {
        return fe_.Run([&] {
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
    std::string Report() const { return Trim_Right(fe_.Final_Screen().Row(1)); }
    // Root writes over read-only files and into read-only folders: the save
    // is tried as an ordinary user, in a child process.  It must end with
    // access denied and leave the file as it was.
    void Expect_Access_Denied_For_An_Ordinary_User(const std::string& path) {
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
    const fs::path folder_ = scratch_.Path();
    HeadlessFrontEnd fe_;
};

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

TEST_F(TextFiles, AMissingFolderIsPathNotFound) {
    auto result = Save(Path("no-such-folder/file.txt"), {"x"});
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_EQ(Report(), "Runtime error 003 at 0001:0A24.");
}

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
    chmod(folder_.c_str(), 0777);
    Expect_Access_Denied_For_An_Ordinary_User(path);
}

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

TEST_F(TextFiles, AWriteToAFullDiskIsError101) {
    std::string path = Path("full.txt");
    fs::create_symlink("/dev/full", path);
    auto result = Save(path, {std::string(200, 'x')});  // more than the buffer holds
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(Report(), "Runtime error 101 at 0001:0B61.");
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), "/dev/full");
}

TEST_F(TextFiles, ACloseThatCannotWriteTheBufferIsError101) {
    std::string path = Path("full.txt");
    fs::create_symlink("/dev/full", path);
    auto result = Save(path, {"short"});
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(Report(), "Runtime error 101 at 0001:0C07.");
}

TEST_F(TextFiles, AFailedWriteLeavesTheOldFileUnchangedAndNoTemporary) {
    std::string path = Path("answers.txt");
    Put(path, "the answers saved yesterday\r\n");
    // A file size limit makes the disk "full" after 64 bytes.
    struct rlimit old_limit {};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    auto result = Save(path, {std::string(300, 'n')});
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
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
        Write(file, std::string(300, 'x'));
        Delay(10);
        Write_Text("saving");  // Ctrl-Break ends the program here
        Close(file);
    });
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_EQ(Contents(path), "old\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"answers.txt"}));
}

TEST(DosErrors, HostErrorsMapToDosNumbers) {
    struct Case { int host; bool writing; int dos; };
    for (Case c : {Case{ENOENT, false, 2}, Case{ENOTDIR, false, 3}, Case{EMFILE, false, 4}, Case{EACCES, false, 5},
                   Case{EROFS, false, 5}, Case{EISDIR, false, 5}, Case{ENOSPC, true, 101}, Case{EDQUOT, true, 101},
                   Case{EFBIG, true, 101}, Case{EIO, true, 29}})
        EXPECT_EQ(Dos_Error_For(c.host, c.writing), c.dos) << c.host;
}

}  // namespace
}  // namespace platform
