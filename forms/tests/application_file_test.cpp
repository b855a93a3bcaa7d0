// The application file: its name from the handle, its lines, and what a
// failed save leaves behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "forms/tests/forms_test_support.h"
#include "test_support/headless_helpers.h"

namespace forms {
namespace {

using testing::Crlf_Lines;
using testing::InFolder;
namespace fs = std::filesystem;

TEST(ApplicationFileNames, ComeFromTheHandleWithoutWhatADosNameCannotHold) {
    struct Case {
        const FormDefinition* form;
        const char* handle;
        const char* name;
    };
    const Case cases[] = {
        {&CoderForm, "The Dark Lord", "TheD-cod.zor"},
        {&CoderForm, "A B", "AB-cod.zor"},
        {&HqForm, "Big Board BBS", "BigBo-hq.zor"},
        {&CoderForm, "..\\X", "X-cod.zor"},
        {&CoderForm, "", "-cod.zor"},
        // Control characters only: nothing is left.
        {&CoderForm, "\x01\x07\t\x1b\x1f", "-cod.zor"},
        // Every character a DOS name cannot hold, then what may stay.
        {&CourierForm, "\"*+,./:;<=>?[\\]| Zed", "Zed-cou.zor"},
        {&MemberForm, "a/b\\c:d", "abcd-mem.zor"},
        {&DistroForm, "  Lone  Wolf  ", "Lone-dis.zor"},
        {&HqForm, "Lone Wolf", "LoneW-hq.zor"},
        {&HqForm, "Ace", "Ace-hq.zor"},
        // Code page 437 letters stay, as do the other signs DOS allows.
        {&CoderForm, "M\x81ller", "M\x81ll-cod.zor"},
        {&CourierForm, "\x8e\x99\x9a\xe1!", "\x8e\x99\x9a\xe1-cou.zor"},
        {&CoderForm, "#1 $ & (x)", "#1$&-cod.zor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Application_File_Name(*c.form, ByteString(c.handle)).Str(), c.name) << c.handle;
}

class ApplicationFiles : public InFolder {
protected:
    // Saves Values (field 1 first) as Form's application file in a
    // program run; returns how the program ended.
    platform::ProgramResult Save(const FormDefinition& form, const std::vector<std::string>& values) {
        return fe_.Run([&] {
            platform::Clear_Screen();
            FieldValues v;
            for (std::size_t i = 0; i < values.size(); ++i) v[std::uint8_t(i + 1)] = ByteString(values[i]);
            Save_Application(form, v);
        });
    }
    std::string Report() const { return platform::testing::Trim_Right(fe_.Final_Screen().Row(1)); }

    platform::HeadlessFrontEnd fe_;
};

TEST_F(ApplicationFiles, AnAllEmptyCoderFormIsThirteenLineEndsTwentySixBytes) {
    EXPECT_EQ(Save(CoderForm, {}).exit_status, 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"-cod.zor"}));
    std::string expected;
    for (int i = 0; i < 13; ++i) expected += "\r\n";
    EXPECT_EQ(Contents("-cod.zor"), expected);
}

TEST_F(ApplicationFiles, EachLineIsItsFieldsValueExactlyInFieldOrder) {
    std::vector<std::string> values;
    for (int i = 1; i <= 19; ++i) values.push_back("answer " + std::to_string(i));
    values[0] = "Sky Runner";
    values[4] = "  spaces kept  ";
    values[6] = "";
    values[10] = std::string(23, 'w');
    values[12] = "\x81\x84\xe1\xfe\xff";  // code page 437 bytes, unchanged
    EXPECT_EQ(Save(CourierForm, values).exit_status, 0);
    EXPECT_EQ(Contents("SkyR-cou.zor"), Crlf_Lines(values));
}

TEST_F(ApplicationFiles, DistroAndHqFilesOfTheSameAnswersDifferOnlyInName) {
    std::vector<std::string> values = {"Big Board BBS", "Zealots", "Boston, MA", "", "555-0100"};
    for (int i = 6; i <= 15; ++i) values.push_back("board " + std::to_string(i));
    Save(DistroForm, values);
    Save(HqForm, values);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"BigB-dis.zor", "BigBo-hq.zor"}));
    EXPECT_EQ(Contents("BigB-dis.zor"), Crlf_Lines(values));
    EXPECT_EQ(Contents("BigBo-hq.zor"), Contents("BigB-dis.zor"));
}

TEST_F(ApplicationFiles, SavingTwiceUnderTheSamePrefixLeavesOnlyTheSecond) {
    Put("TheD-cod.zor", "an application from last week\r\n");
    std::vector<std::string> first(13, "first"), second(13, "second");
    first[0] = "The Dark Lord";
    second[0] = "The Dark Knight";
    Save(CoderForm, first);
    Save(CoderForm, second);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"TheD-cod.zor"}));
    EXPECT_EQ(Contents("TheD-cod.zor"), Crlf_Lines(second));
}

TEST_F(ApplicationFiles, CodePage437LettersOfThePrefixReachTheHostNameInUtf8) {
    std::vector<std::string> values(13);
    values[0] = "M\x81 ller";  // ü
    Save(CoderForm, values);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"M\xc3\xbcll-cod.zor"}));
    // The contents stay code page 437.
    EXPECT_EQ(Contents("M\xc3\xbcll-cod.zor").substr(0, 9), "M\x81 ller\r\n");
    values[0] = "\xe1\xff";  // sharp s and the hard blank
    Save(CoderForm, values);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"M\xc3\xbcll-cod.zor", "\xc3\x9f\xc2\xa0-cod.zor"}));
}

// A save that cannot be done ends nothing: it tells why, and leaves the
// earlier file of the name as it was, with no temporary file beside it.
class FailedSaves : public ApplicationFiles {
protected:
    void SetUp() override {
        ApplicationFiles::SetUp();
        Put("TheD-cod.zor", Earlier);
        // An ordinary user may write here unless a case says otherwise.
        fs::permissions(folder_, fs::perms::all);
    }
    // Root writes where an ordinary user may not, so the save runs as one,
    // in a child process; a file size limit stands in for a full disk.
    // The child's status: the DOS error, and the fault on its error output.
    void Expect_Failure(int error, platform::FileFault fault, bool full_disk = false) {
        std::vector<std::string> values(13, std::string(75, 'n'));
        values[0] = "The Dark Lord";
        EXPECT_EXIT(
            {
                if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(99);
                if (full_disk) {
                    std::signal(SIGXFSZ, SIG_IGN);
                    struct rlimit small {};
                    getrlimit(RLIMIT_FSIZE, &small);
                    small.rlim_cur = 64;
                    setrlimit(RLIMIT_FSIZE, &small);
                }
                platform::FileResult result;
                int exit_status = fe_.Run([&] {
                                         FieldValues v;
                                         for (std::size_t i = 0; i < values.size(); ++i)
                                             v[std::uint8_t(i + 1)] = ByteString(values[i]);
                                         result = Save_Application(CoderForm, v);
                                     })
                                      .exit_status;
                fprintf(stderr, "[ended %d, fault %d]", exit_status, int(result.Fault));
                _exit(result.DosError);
            },
            ::testing::ExitedWithCode(error), "\\[ended 0, fault " + std::to_string(int(fault)) + "\\]");
    }
    static constexpr const char* Earlier = "The Dark Lord\r\nsaved yesterday\r\n";
};

TEST_F(FailedSaves, AReadOnlyFolderIsAccessDenied) {
    fs::remove(folder_ / "TheD-cod.zor");
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    Expect_Failure(5, platform::FileFault::FolderReadOnly);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FailedSaves, AReadOnlyFileIsNotReplaced) {
    fs::permissions(folder_ / "TheD-cod.zor", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Expect_Failure(5, platform::FileFault::FileReadOnly);
    EXPECT_EQ(Contents("TheD-cod.zor"), Earlier);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"TheD-cod.zor"}));
}

TEST_F(FailedSaves, AFolderOfTheFilesNameIsAccessDeniedAndKept) {
    fs::remove(folder_ / "TheD-cod.zor");
    fs::create_directory(folder_ / "TheD-cod.zor");
    Put("TheD-cod.zor/inside", Earlier);
    Expect_Failure(5, platform::FileFault::IsAFolder);
    EXPECT_TRUE(fs::is_directory(folder_ / "TheD-cod.zor"));
    EXPECT_EQ(Contents("TheD-cod.zor/inside"), Earlier);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"TheD-cod.zor"}));
}

TEST_F(FailedSaves, AFullDiskIsError101AndTheEarlierFileStays) {
    // The earlier file may be written by an ordinary user; only the disk
    // is in the way.
    fs::permissions(folder_ / "TheD-cod.zor", fs::perms::all);
    Expect_Failure(101, platform::FileFault::DiskFull, /*full_disk=*/true);
    EXPECT_EQ(Contents("TheD-cod.zor"), Earlier);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"TheD-cod.zor"}));
}

TEST(SaveFailureMessages, NameTheFileAndTheCauseAndFitTheRow) {
    EXPECT_EQ(Save_Failure_Message(ByteString("TheD-cod.zor"), platform::FileFault::FolderReadOnly).Str(),
              "Can't save TheD-cod.zor: the folder is read-only. Any key");
    EXPECT_EQ(Save_Failure_Message(ByteString("BigBo-hq.zor"), platform::FileFault::DiskFull).Str(),
              "Can't save BigBo-hq.zor: the disk is full. Any key");
    // The longest name a form makes, with every cause: one row, with room.
    for (int f = int(platform::FileFault::None); f <= int(platform::FileFault::DiskError); ++f) {
        ByteString text = Save_Failure_Message(ByteString("BigBo-dis.zor"), platform::FileFault(f));
        EXPECT_LE(text.Length(), 76u) << text.Str();
        EXPECT_EQ(text.Str().find("Can't save BigBo-dis.zor: "), 0u) << text.Str();
    }
}

}  // namespace
}  // namespace forms
