// Whole runs of apply on the headless front end: from the intro through the
// menu and the forms to the end, with the files they leave.
#include <gtest/gtest.h>

#include <string>

#include "forms/forms.h"
#include "shell/exit_sequence.h"
#include "shell/main_menu.h"
#include "shell/tests/shell_test_support.h"

namespace shell {
namespace {

using namespace shell::testing;

// A form's background shows: its labels and boxes on rows 9-23 (the fields
// over the boxes show dots while empty, as the boxes do).
bool Form_Shown(const ScreenSnapshot& s, const forms::FormDefinition& form) {
    const ScreenSnapshot background{.cells = *form.Background};
    for (int y = 9; y <= 8 + 3; ++y) {
        if (s.Text(1, y, 12) != background.Text(1, y, 12)) return false;
    }
    return s.Row(25).rfind("[ESC] QUiT TO MAiN", 0) == 0;
}

std::string Empty_Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\r\n";
    return s;
}

class WholeRuns : public WholeRun {
protected:
    // Keys from At on, Step ms apart; returns the time after the last.
    double Keys(double at, std::initializer_list<std::string_view> names, double step = 50) {
        for (auto name : names) {
            fe.Key_At(at, name);
            at += step;
        }
        return at;
    }
};

TEST_F(WholeRuns, TheTypicalRunWritesTheCoderApplicationAndEndsWithAltX) {
    double t = Keys(2000, {"Enter"});
    fe.Text_At(t, "The Dark Lord");
    t = Keys(t + 50, {"Tab"});
    fe.Text_At(t, "NyXoR");
    t = Keys(t + 50, {"Enter"});
    fe.Text_At(t, "Nowhere, NV");
    t = Keys(t + 50, {"Down"});
    fe.Text_At(t, "Dee Elle");
    t = Keys(t + 50, {"F10"});
    const double back_at_menu = t;
    t = Keys(t + 500, {"Alt-X"});

    platform::ProgramResult result = Run_Apply();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.input_exhausted);

    // The coder form came up with the cursor in the Handle field.
    const ScreenSnapshot& form = fe.Screen_At(2010);
    EXPECT_TRUE(Form_Shown(form, forms::CoderForm));
    EXPECT_TRUE(form.cursor_visible);
    EXPECT_EQ(form.cursor_row, forms::CoderForm.Fields[0].Y);
    EXPECT_EQ(form.cursor_column, forms::CoderForm.Fields[0].X);
    // After F10 the menu, the bar on item 1.
    const ScreenSnapshot& menu = fe.Screen_At(back_at_menu + 100);
    EXPECT_TRUE(Menu_Shown(menu));
    EXPECT_EQ(Bar_Item(menu), 1);

    ASSERT_EQ(Files(), std::vector<std::string>{"TheD-cod.zor"});
    EXPECT_EQ(Contents("TheD-cod.zor"), "The Dark Lord\r\nNyXoR\r\nNowhere, NV\r\nDee Elle\r\n" + Empty_Lines(9));
    EXPECT_TRUE(Shows(fe.Final_Screen(), ClosingScreen));
}

// Each item runs its own form (told by the file F10 saves) and the bar
// comes back on that item; Esc leaves a form without a file.
struct Dispatch {
    int item;
    const forms::FormDefinition* form;
    const char* file;  // saved with an empty handle
};

class Dispatching : public WholeRuns, public ::testing::WithParamInterface<Dispatch> {};

TEST_P(Dispatching, ItemRunsItsFormAndTheBarComesBackToIt) {
    const Dispatch& d = GetParam();
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "F10" : "Esc");
        fe = HeadlessFrontEnd();
        for (const auto& f : Files()) fs::remove(folder_ / f);
        double t = 2000;
        for (int i = 1; i < d.item; ++i) t = Keys(t, {"Down"});
        t = Keys(t, {"Enter"});
        const double form_at = t;
        t = Keys(t + 200, {save ? "F10" : "Esc"});
        const double menu_at = t;
        Run_Apply();
        EXPECT_TRUE(Form_Shown(fe.Screen_At(form_at), *d.form)) << fe.Screen_At(form_at).Row(9);
        EXPECT_TRUE(Menu_Shown(fe.Screen_At(menu_at))) << fe.Screen_At(menu_at).Row(1);
        EXPECT_EQ(Bar_Item(fe.Screen_At(menu_at)), d.item);
        if (save) {
            ASSERT_EQ(Files(), std::vector<std::string>{d.file});
            EXPECT_EQ(Contents(d.file), Empty_Lines(d.form->FieldCount));
        } else {
            EXPECT_TRUE(Files().empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, Dispatching,
    ::testing::Values(Dispatch{1, &forms::CoderForm, "-cod.zor"}, Dispatch{2, &forms::CourierForm, "-cou.zor"},
                      Dispatch{3, &forms::MemberForm, "-mem.zor"}, Dispatch{5, &forms::DistroForm, "-dis.zor"},
                      Dispatch{6, &forms::HqForm, "-hq.zor"}),
    [](const ::testing::TestParamInfo<Dispatch>& info) { return "Item" + std::to_string(info.param.item); });

TEST_F(WholeRuns, HotKeyCChoosesTheCourierFromItemTwoAndTheCoderOtherwise) {
    struct Case {
        int bar_on;
        const char* file;
    } cases[] = {{1, "-cod.zor"}, {2, "-cou.zor"}, {3, "-cod.zor"}, {6, "-cod.zor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bar on item " + std::to_string(c.bar_on));
        fe = HeadlessFrontEnd();
        for (const auto& f : Files()) fs::remove(folder_ / f);
        double t = 2000;
        for (int i = 1; i < c.bar_on; ++i) t = Keys(t, {"Down"});
        Keys(t, {"c", "F10"}, 200);
        Run_Apply();
        EXPECT_EQ(Files(), std::vector<std::string>{c.file});
    }
}

TEST_F(WholeRuns, F1BeepsInAFormAndDoesNothingAtTheMenu) {
    Keys(2000, {"F1", "Down", "Enter", "F1", "Esc", "F1"}, 300);
    Run_Apply();
    const auto& tones = fe.Tones();
    ASSERT_FALSE(tones.empty());
    // Every tone falls in the form's time (2600 .. 3200).
    for (const auto& tone : tones) {
        EXPECT_GE(tone.time_us, 2900000u);
        EXPECT_LT(tone.time_us, 3200000u);
    }
    EXPECT_NE(tones.front().hz, 0u);
    EXPECT_TRUE(Menu_Shown(fe.Final_Screen()));
    EXPECT_EQ(Bar_Item(fe.Final_Screen()), 2);
}

TEST_F(WholeRuns, AltXInTheKeptHookFormsEndsAtOnceSavingNothing) {
    for (int item : {2, 3, 5, 6}) {
        SCOPED_TRACE("item " + std::to_string(item));
        fe = HeadlessFrontEnd();
        double t = 2000;
        for (int i = 1; i < item; ++i) t = Keys(t, {"Down"});
        t = Keys(t, {"Enter"});
        fe.Text_At(t, "Somebody");
        Keys(t + 100, {"Alt-X"});
        platform::ProgramResult result = Run_Apply();
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_FALSE(result.input_exhausted);
        EXPECT_TRUE(Shows(fe.Final_Screen(), ClosingScreen));
        EXPECT_EQ(fe.Palette_Writes().size(), 127u);
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(WholeRuns, AltXInTheCoderFormDoesNothing) {
    double t = Keys(2000, {"Enter"});
    fe.Text_At(t, "ab");
    t = Keys(t + 100, {"Alt-X"});
    fe.Text_At(t + 100, "c");
    const double still_form = t + 300;
    t = Keys(t + 400, {"Esc", "Alt-X"}, 200);
    platform::ProgramResult result = Run_Apply();
    EXPECT_EQ(result.exit_status, 0);
    // Alt-X left the form and its text alone; the palette changed only at
    // the menu's Alt-X.
    const ScreenSnapshot& s = fe.Screen_At(still_form);
    EXPECT_TRUE(Form_Shown(s, forms::CoderForm));
    EXPECT_EQ(s.Text(forms::CoderForm.Fields[0].X, forms::CoderForm.Fields[0].Y, 3), "abc");
    ASSERT_FALSE(fe.Palette_Writes().empty());
    EXPECT_GE(fe.Palette_Writes().front().time_us, std::uint64_t((t - 200) * 1000));
    EXPECT_TRUE(Files().empty());
}

TEST_F(WholeRuns, CtrlBreakInAFormEndsWithCaretCAndStatus255) {
    double t = Keys(2000, {"Down", "Enter"});
    fe.Text_At(t, "xyz");
    fe.Ctrl_Break_At(t + 200);
    platform::ProgramResult result = Run_Apply();
    EXPECT_EQ(result.exit_status, 255);
    bool caret_c = false;
    for (int y = 1; y <= 25; ++y) caret_c |= fe.Final_Screen().Row(y).find("^C") != std::string::npos;
    EXPECT_TRUE(caret_c);
    EXPECT_TRUE(fe.Palette_Writes().empty());
    EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace shell
