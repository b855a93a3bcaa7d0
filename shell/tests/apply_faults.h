#pragma once
// What apply's fault tests in tmux share: apply started in a folder of the
// test's own (as the user nobody where permissions must hold for root),
// the coder form opened and saved, a refused save and what is left in the
// folder checked.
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

#include "test_support/scratch_folder.h"
#include "test_support/tmux_session.h"

namespace shell::faults_testing {

namespace fs = std::filesystem;
using platform::terminal::testing::Shell_Quote;
using platform::terminal::testing::TmuxSession;

inline const std::string MenuPrompt = "Slap Enter Over Your Choice to Fill Out An App";
inline const std::string FormStatus = "[ESC] QUiT TO MAiN";
inline const std::string EarlierCoder = "Earlier Application\r\n\r\nof the same handle\r\n";
inline const std::string EarlierCourier = "another applicant\r\n";

inline std::string Contents(const fs::path& path) { return platform::testing::ScratchFolder::Contents_Of(path); }

inline void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

inline bool Is_Root() { return ::geteuid() == 0; }

// A copy of the program that the user nobody can run, wherever the build
// lies (a folder only root may enter, say); removed when the tests end.
inline const std::string& Copy_For_Nobody() {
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
        while (::write(fd, block, sizeof block) > 0) {}
        while (::write(fd, block, 1) > 0) {}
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
inline std::string Coder_File(const std::string& handle = "The Dark Lord") {
    std::string text = handle + "\r\n";
    for (int i = 2; i <= 13; ++i) text += "\r\n";
    return text;
}

inline struct stat Stat_Of(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

}  // namespace shell::faults_testing
