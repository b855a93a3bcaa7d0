// apply in a real terminal (tmux) when a save cannot be done (a read-only
// folder, a full disk, the target name being a folder, a FIFO, a device,
// another user's link in a shared folder, a file without write permission,
// the folder removed while the form is open), saves that must keep the
// file they replace (its owner, its other names), and a signal in the
// middle of a save.
#include "shell/tests/apply_faults.h"

namespace shell {
namespace {

using namespace faults_testing;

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
            case Kind::Fifo:
                ::mkfifo(name.c_str(), 0666);
                break;
            case Kind::LinkToFifo:
                ::mkfifo((folder / "pipe").c_str(), 0666);
                fs::create_symlink("pipe", name);
                break;
            case Kind::LinkToFull:
                fs::create_symlink("/dev/full", name);
                break;
            case Kind::LinkToNull:
                fs::create_symlink("/dev/null", name);
                break;
        }
        Put(folder / "Anot-cou.zor", EarlierCourier);
        TmuxSession tmux;
        Start(tmux, folder, false);
        Save_Coder(tmux);
        Expect_Refused(tmux, why);
        Leave(tmux);
        switch (kind) {
            case Kind::Folder:
                EXPECT_EQ(Contents(name / "inside.txt"), EarlierCourier);
                break;
            case Kind::Fifo:
                EXPECT_TRUE(fs::is_fifo(fs::symlink_status(name)));
                break;
            case Kind::LinkToFifo:
                EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
                [[fallthrough]];
            default:
                EXPECT_TRUE(fs::is_symlink(name));
                break;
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
            case Case::FileWithASecondName:
                fs::create_hard_link(name, folder / "second-name");
                break;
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
    for (const auto& [signal, name] :
         {std::pair{SIGHUP, "HUP"}, std::pair{SIGTERM, "TERM"}, std::pair{SIGINT, "INT"}}) {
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

}  // namespace
}  // namespace shell
