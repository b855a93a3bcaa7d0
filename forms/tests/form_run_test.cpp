// Whole form runs on the headless front end: what the applicant sees, the
// order the fields are reached in, and which endings save.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fields/fields.h"
#include "forms/tests/forms_test_support.h"
#include "platform/run_time/program.h"
#include "screen/strings.h"

namespace forms {
namespace {

using testing::Crlf_Lines;
using testing::InFolder;
using testing::Run_With_Services;
namespace fs = std::filesystem;

using testing::AllForms;
using testing::Named;

class FormRuns : public InFolder {
protected:
    // Runs Form once with the keys from time 10 ms on, a millisecond apart
    // (key names, or text typed a character a key when the entry starts
    // with '='); Run_Form must return.
    platform::ProgramResult Run(const FormDefinition& form, const std::vector<std::string>& keys) {
        Script(keys);
        bool returned = false;
        auto result = Run_With_Services(Fe(), [&] {
            Run_Form(form);
            returned = true;
            last_key_ = fields::LastFieldKey;
        });
        EXPECT_TRUE(returned);
        return result;
    }
    void Script(const std::vector<std::string>& keys) {
        double ms = 10;
        for (const std::string& key : keys) {
            if (key.size() > 1 && key[0] == '=') {
                Fe().Text_At(ms, key.substr(1));
                ms += double(key.size());
            } else {
                Fe().Key_At(ms, key);
            }
            ms += 1;
        }
    }

    // A fresh front end (the runs of one test each get their own).
    void Fresh(platform::HeadlessFrontEnd::Options options = {}) {
        front_end_ = std::make_unique<platform::HeadlessFrontEnd>(options);
    }

    std::unique_ptr<platform::HeadlessFrontEnd> front_end_ = std::make_unique<platform::HeadlessFrontEnd>();
    platform::HeadlessFrontEnd& Fe() { return *front_end_; }
    screen::KeyCode last_key_ = 0;
};

TEST_F(FormRuns, TheTypicalRunWritesTheCoderFileByteForByte) {
    std::vector<std::string> keys = {"=The Dark Lord"};
    for (int i = 0; i < 13; ++i) keys.push_back("Tab");
    keys.push_back("F10");
    auto result = Run(CoderForm, keys);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.input_exhausted);
    EXPECT_EQ(last_key_, 196);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"TheD-cod.zor"}));
    std::vector<std::string> lines(13);
    lines[0] = "The Dark Lord";
    EXPECT_EQ(Contents("TheD-cod.zor"), Crlf_Lines(lines));
}

TEST_F(FormRuns, TheFormShowsItsBackgroundStatusLineAndTheFirstFieldBeingEdited) {
    for (const Named& n : AllForms) {
        SCOPED_TRACE(n.name);
        platform::HeadlessFrontEnd fe;
        fe.Key_At(10, "Esc");
        Run_With_Services(fe, [&] { Run_Form(*n.form); });
        const platform::ScreenSnapshot& s = fe.Screen_At(9);
        const ScreenImage& bg = *n.form->Background;
        const FieldDefinition& first = n.form->Fields[0];
        int first_width = int(first.Picture.size());
        for (int y = 1; y <= 24; ++y)
            for (int x = 1; x <= 80; ++x) {
                std::size_t i = std::size_t(((y - 1) * 80 + (x - 1)) * 2);
                bool in_first = y == first.Y && x >= first.X && x < first.X + first_width;
                if (in_first) {
                    // White on blue, the pad dots showing the empty text.
                    EXPECT_EQ(s.Char(x, y), 250) << x << "," << y;
                    EXPECT_EQ(s.Attr(x, y), 0x1F) << x << "," << y;
                } else {
                    EXPECT_TRUE(s.Char(x, y) == bg[i] && s.Attr(x, y) == bg[i + 1]) << x << "," << y;
                }
            }
        EXPECT_EQ(s.Row(25), "[ESC] QUiT TO MAiN  [F1] HELP  [F10] SAVE \263    Press F1 to see Editing Keys     ");
        for (int x = 1; x <= 80; ++x) EXPECT_EQ(s.Attr(x, 25), x == 43 ? 0x30 : 0x3B) << "status column " << x;
        EXPECT_EQ(s.cursor_column, first.X);
        EXPECT_EQ(s.cursor_row, first.Y);
        EXPECT_TRUE(s.cursor_visible);
    }
}

TEST_F(FormRuns, TheFieldBeingLeftTakesTheOtherFieldsColours) {
    Run(CoderForm, {"=Ace", "Tab", "Esc"});
    const platform::ScreenSnapshot& s = Fe().Final_Screen();
    EXPECT_EQ(s.Text(15, 9, 4), "Ace\372");
    for (int x = 15; x < 36; ++x) EXPECT_EQ(s.Attr(x, 9), 0x0B) << x;
    for (int x = 15; x < 36; ++x) EXPECT_EQ(s.Attr(x, 10), 0x1F) << x;
}

// Field I gets the answer "I" as the key moves on; back in field 1 after
// the wrap an "x" is added, then F10: the file shows the order the fields
// were reached in.
class FieldOrder : public FormRuns, public ::testing::WithParamInterface<const char*> {};

TEST_P(FieldOrder, EachFormsFieldsAreReachedInIdOrderWrappingFromTheLastToTheFirst) {
    const std::string key = GetParam();
    for (const Named& n : AllForms) {
        SCOPED_TRACE(std::string(n.name) + " by " + key);
        Fresh();
        std::vector<std::string> keys, lines;
        for (int id = 1; id <= n.form->FieldCount; ++id) {
            std::string typed = "=";
            typed += std::to_string(id);
            keys.push_back(typed);
            keys.push_back(key);
            lines.push_back(std::to_string(id));
        }
        keys.push_back("=x");
        keys.push_back("F10");
        lines[0] = "1x";
        Run(*n.form, keys);
        std::string file = "1x" + std::string(n.form->Suffix);
        EXPECT_EQ(Contents(file), Crlf_Lines(lines));
    }
    EXPECT_EQ(Contents("1x-dis.zor"), Contents("1x-hq.zor"));
}

INSTANTIATE_TEST_SUITE_P(TabAndDown, FieldOrder, ::testing::Values("Tab", "Down"));

TEST_F(FormRuns, UpInTheFirstFieldGoesToTheLastAndShiftTabBackAgain) {
    for (const Named& n : AllForms) {
        SCOPED_TRACE(n.name);
        Fresh();
        Run(*n.form, {"=H", "Up", "=last", "Tab", "=i", "Shift-Tab", "=!", "F10"});
        std::vector<std::string> lines(n.form->FieldCount);
        lines.front() = "Hi";
        lines.back() = "last!";
        EXPECT_EQ(Contents("Hi" + std::string(n.form->Suffix)), Crlf_Lines(lines));
    }
}

// A save that fails (here a read-only file of the name) tells why on the
// prompt row with the engine's beep, takes any key, and hands the form back
// as it was: the answers, the field and the place of the cursor in it.
TEST_F(FormRuns, AFailedSaveSaysWhyOnThePromptRowAndGoesBackToTheFormAsItWas) {
    const std::string earlier = "The Dark Lord\r\nsaved yesterday\r\n";
    Put("TheD-cod.zor", earlier);
    fs::permissions(folder_ / "TheD-cod.zor", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Fe().Text_At(10, "The Dark Lord");
    Fe().Key_At(30, "Tab");
    Fe().Text_At(40, "answer two");
    Fe().Keys_At(60, {"Left", "Left"});
    Fe().Key_At(100, "F10");
    std::string during;
    Fe().Call_At(500, [&](platform::Machine&) { during = Contents("TheD-cod.zor"); });
    Fe().Key_At(1000, "x");  // any key: taken by the message, not typed
    Fe().Call_At(1100, [&](platform::Machine&) { fs::permissions(folder_ / "TheD-cod.zor", fs::perms::owner_all); });
    Fe().Text_At(1200, "Z");
    Fe().Key_At(1300, "F10");
    auto result = Run(CoderForm, {});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(last_key_, 196);

    const platform::ScreenSnapshot &before = Fe().Screen_At(99), &message = Fe().Screen_At(500),
                                   &after = Fe().Screen_At(1150);
    EXPECT_EQ(
        message.Row(24),
        screen::Centre_In_Width(ByteString("Can't save TheD-cod.zor: the file is read-only. Any key"), 80, ' ').Str());
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(message.Attr(x, 24), 0x03) << "cyan on black, column " << x;
    EXPECT_EQ(message.Row(10), before.Row(10)) << "the form stays under the message";
    EXPECT_EQ(during, earlier);
    ASSERT_FALSE(Fe().Tones().empty());
    EXPECT_EQ(Fe().Tones()[0].hz, 750u);
    EXPECT_GE(Fe().Tones()[0].time_us, 100000u);
    // The key took the message away: the screen and the cursor as at F10.
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.cursor_column, before.cursor_column);
    EXPECT_EQ(after.cursor_row, before.cursor_row);
    EXPECT_EQ(after.cursor_start, before.cursor_start);
    // The second F10 saved, with the Z where the cursor had been left.
    std::vector<std::string> lines(13);
    lines[0] = "The Dark Lord";
    lines[1] = "answer tZwo";
    EXPECT_EQ(Contents("TheD-cod.zor"), Crlf_Lines(lines));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"TheD-cod.zor"}));
}

TEST_F(FormRuns, EscAfterAFailedSaveLeavesTheFormAndTheEarlierFile) {
    fs::create_directory(folder_ / "Ace-cod.zor");
    Fe().Text_At(10, "Ace");
    Fe().Key_At(100, "F10");
    Fe().Key_At(1000, "Enter");
    Fe().Key_At(1100, "Esc");
    auto result = Run(CoderForm, {});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(last_key_, 27);
    EXPECT_NE(Fe().Screen_At(500).Row(24).find("Can't save Ace-cod.zor: it is a folder. Any key"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder_ / "Ace-cod.zor"));
    EXPECT_TRUE(fs::is_empty(folder_ / "Ace-cod.zor"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Ace-cod.zor"}));
}

TEST_F(FormRuns, EscWritesNothing) {
    Put("TheD-cod.zor", "kept\r\n");
    Run(CoderForm, {"=The Dark Lord", "Tab", "=answer", "Esc"});
    EXPECT_EQ(last_key_, 27);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"TheD-cod.zor"}));
    EXPECT_EQ(Contents("TheD-cod.zor"), "kept\r\n");
}

TEST_F(FormRuns, TheRightButtonWritesNothing) {
    Fresh({.mouse = true});
    Fe().Mouse_Buttons_At(30, false, true);
    Fe().Mouse_Buttons_At(40, false, false);
    Run(CourierForm, {"=Sky Runner", "Tab"});
    EXPECT_EQ(last_key_, 132);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FormRuns, EveryRunStartsWithEmptyAnswers) {
    // Two runs in one program: the second shows empty fields and saves
    // empty answers.
    Script({"=The Dark Lord", "Tab", "=C", "F10", "F10"});
    bool second_shown_empty = false;
    Run_With_Services(Fe(), [&] {
        Run_Form(CoderForm);
        Run_Form(CoderForm);
        second_shown_empty = Fe().Final_Screen().Text(15, 9, 21) == std::string(21, '\372');
    });
    EXPECT_EQ(Entries(), (std::vector<std::string>{"-cod.zor", "TheD-cod.zor"}));
    EXPECT_EQ(Contents("-cod.zor"), Crlf_Lines(std::vector<std::string>(13)));
    EXPECT_EQ(Contents("TheD-cod.zor"), Crlf_Lines({"The Dark Lord", "C", "", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(second_shown_empty);
}

TEST_F(FormRuns, F1ShowsNoHelpButTheEnginesBeep) {
    Run(MemberForm, {"F1", "Esc"});
    ASSERT_EQ(Fe().Tones().size(), 2u);
    EXPECT_EQ(Fe().Tones()[0].hz, 750u);
    EXPECT_EQ(Fe().Tones()[1].hz, 0u);
    EXPECT_EQ(Fe().Final_Screen().cells, Fe().Screen_At(9).cells);
}

// The hook the main menu installs before a form: here one that records
// the codes it sees and, on Alt-X, ends the program as the exit sequence
// does.
std::vector<KeyCode> HookSaw;
void Recording_Exit_Hook(KeyCode& code) {
    HookSaw.push_back(code);
    if (code == 173) platform::Halt(0);
}

TEST_F(FormRuns, AltXDoesNothingInTheCoderForm) {
    HookSaw.clear();
    Script({"=Ace", "Alt-X", "=s", "F10"});
    bool returned = false;
    auto result = Run_With_Services(Fe(), [&] {
        screen::Set_Key_Hook(Recording_Exit_Hook);
        Run_Form(CoderForm);
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(HookSaw.empty());
    // Alt-X reached the engine as a key without a meaning (its beep) and
    // the form went on.
    EXPECT_EQ(Contents("Aces-cod.zor").substr(0, 6), "Aces\r\n");
}

TEST_F(FormRuns, AltXInTheOtherFormsReachesTheInstalledHookAndSavesNothing) {
    for (const Named& n : AllForms) {
        if (n.form->InstallsNullKeyHook) continue;
        SCOPED_TRACE(n.name);
        HookSaw.clear();
        Fresh();
        Script({"=Ace", "Alt-X", "F10"});
        bool returned = false;
        auto result = Run_With_Services(Fe(), [&] {
            screen::Set_Key_Hook(Recording_Exit_Hook);
            Run_Form(*n.form);
            returned = true;
        });
        EXPECT_FALSE(returned);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(HookSaw, (std::vector<KeyCode>{'A', 'c', 'e', 173}));
        EXPECT_TRUE(Entries().empty());
    }
}

}  // namespace
}  // namespace forms
