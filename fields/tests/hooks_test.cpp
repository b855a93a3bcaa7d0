#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/fields.h"
#include "fields/tests/fields_test_support.h"

namespace fields {
namespace {

using platform::HeadlessFrontEnd;

// Three fields in a row, field 3 leaving the loop to the right.
ByteString vars[4];

void Define_Fields() {
    Create_Fields(3);
    Set_Field_Colours(15, 1, 11, 0, 3, 0);
    for (std::uint8_t id = 1; id <= 3; ++id) {
        Add_Field(id, 0, 0, std::uint8_t(id == 1 ? 3 : id - 1), std::uint8_t(id == 3 ? 0 : id + 1),
                  std::uint8_t(10 * id), 4);
        Attach_String(id, vars[id], "*****");
    }
}

// What the hooks of a test do, and what they saw.
struct HookScript {
    KeyCode key_from = 0, key_to = 0;  // OnFieldKey: this key becomes that one
    KeyCode refresh_key = 0;           // OnFieldKey: Refresh for this key
    std::uint8_t key_refresh = 0;
    KeyCode move_key = 0;  // OnFieldKey: this key sends to field_to
    std::uint8_t field_to = 0;
    std::uint8_t leave_from = 0, leave_to = 0, leave_refresh = 0;  // OnFieldLeave
    std::uint8_t enter_from = 0, enter_to = 0, enter_refresh = 0;  // OnFieldEnter
    std::vector<std::string> calls;
} script;

void Key_Hook(KeyCode& key, std::uint8_t& field_id, std::uint8_t& refresh) {
    script.calls.push_back("key " + std::to_string(key) + " in " + std::to_string(field_id));
    if (script.key_from && key == script.key_from) key = script.key_to;
    if (script.refresh_key && key == script.refresh_key) refresh = script.key_refresh;
    if (script.move_key && key == script.move_key) field_id = script.field_to;
}
void Leave_Hook(std::uint8_t& next_id, std::uint8_t& refresh) {
    script.calls.push_back("leave " + std::to_string(next_id));
    if (next_id == script.leave_from) {
        next_id = script.leave_to;
        refresh = script.leave_refresh;
    }
}
void Enter_Hook(std::uint8_t& next_id, std::uint8_t& refresh) {
    script.calls.push_back("enter " + std::to_string(next_id));
    if (next_id == script.enter_from) {
        next_id = script.enter_to;
        refresh = script.enter_refresh;
    }
}
void Toggle_Hook(std::uint8_t insert_on) { script.calls.push_back("insert " + std::to_string(insert_on)); }

bool Run_With_Hooks(HeadlessFrontEnd& fe, const std::vector<std::string>& keys, std::uint8_t start = 1) {
    testing::Script_Keys(fe, 10, keys);
    bool returned = false;
    testing::Run_Engine(fe, [&] {
        Define_Fields();
        Table->OnFieldKey = Key_Hook;
        Table->OnFieldLeave = Leave_Hook;
        Table->OnFieldEnter = Enter_Hook;
        Table->OnInsertToggle = Toggle_Hook;
        Run_Fields(start);
        returned = true;
    });
    return returned;
}

void Reset(std::vector<const char*> values = {"", "", ""}) {
    script = HookScript{};
    for (int id = 1; id <= 3; ++id) vars[id] = values[id - 1];
}

TEST(FieldHooks, EachHookIsCalledWhereTheLoopSaysWithTheCurrentField) {
    Reset();
    HeadlessFrontEnd fe;
    EXPECT_TRUE(Run_With_Hooks(fe, {"a", "Tab", "Ins", "F10"}, 2));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"enter 2", "insert 1", "key 97 in 2", "key 9 in 2", "leave 2",
                                                      "enter 3", "key 210 in 3", "insert 0", "key 196 in 3"}));
    EXPECT_EQ(vars[2].Str(), "a");
}

TEST(FieldHooks, TheKeyHookCanChangeTheKeyAndTheField) {
    Reset({"one", "", ""});
    HeadlessFrontEnd fe;
    script.key_from = 'x';
    script.key_to = 0;  // a key 0 does nothing
    script.move_key = 'm';
    script.field_to = 3;
    EXPECT_TRUE(Run_With_Hooks(fe, {"x", "m", "Esc"}));
    EXPECT_EQ(vars[1].Str(), "one");  // stored by the move, as it was
    EXPECT_EQ(Table->CurrentField, 3);
    EXPECT_EQ(Field_At(3)->EditText.Str(), "m");  // the key was then typed into field 3
    EXPECT_EQ(testing::Sounds(fe), testing::Beeps(0));

    Reset();
    HeadlessFrontEnd fe2;
    script.key_from = 187;  // F1 made the end key
    script.key_to = 196;
    EXPECT_TRUE(Run_With_Hooks(fe2, {"a", "F1"}));
    EXPECT_EQ(LastFieldKey, 196);
    EXPECT_EQ(vars[1].Str(), "a");
}

TEST(FieldHooks, RefreshValuesReloadRedrawOrEndTheLoop) {
    // 1: the current field is loaded again from its variable and drawn; the
    // key then does what it does (F2 beeps).
    {
        Reset({"abc", "", ""});
        HeadlessFrontEnd fe;
        script.refresh_key = 188;  // F2
        script.key_refresh = 1;
        EXPECT_TRUE(Run_With_Hooks(fe, {"Home", "x", "F2", "Esc"}));
        EXPECT_EQ(Field_At(1)->EditText.Str(), "abc");
        EXPECT_EQ(Field_At(1)->EditPos, 4);
        EXPECT_EQ(testing::Sounds(fe), testing::Beeps(1));
    }
    // 2: every field from its variable.
    {
        Reset({"abc", "def", ""});
        HeadlessFrontEnd fe;
        script.refresh_key = 188;
        script.key_refresh = 2;
        EXPECT_TRUE(Run_With_Hooks(fe, {"x", "Tab", "y", "F2", "Esc"}));
        EXPECT_EQ(Field_At(1)->EditText.Str(), "abcx");  // stored when left
        EXPECT_EQ(Field_At(2)->EditText.Str(), "def");
        EXPECT_EQ(Table->CurrentField, 2);
    }
    // 99: every field from its variable, and the loop ends; the key is not
    // acted on.
    {
        Reset({"abc", "", ""});
        HeadlessFrontEnd fe;
        script.refresh_key = 'q';
        script.key_refresh = 99;
        EXPECT_TRUE(Run_With_Hooks(fe, {"x", "q", "z"}));
        EXPECT_EQ(LastFieldKey, 'q');
        EXPECT_EQ(Field_At(1)->EditText.Str(), "abc");
        EXPECT_EQ(vars[1].Str(), "abc");
    }
    // Other values change nothing.
    {
        Reset({"abc", "", ""});
        HeadlessFrontEnd fe;
        script.refresh_key = 'q';
        script.key_refresh = 7;
        EXPECT_TRUE(Run_With_Hooks(fe, {"q", "F10"}));
        EXPECT_EQ(vars[1].Str(), "abcq");
    }
}

TEST(FieldHooks, TheLeaveHookRedirectsOrRefusesTheMoveAndTheEnterHookPassesItOn) {
    // Leaving field 1 towards 2 sent to 3.
    {
        Reset();
        HeadlessFrontEnd fe;
        script.leave_from = 1;
        script.leave_to = 3;
        EXPECT_TRUE(Run_With_Hooks(fe, {"Tab", "Esc"}));
        EXPECT_EQ(Table->CurrentField, 3);
    }
    // A leave hook handing back 0 keeps the cursor in the field, even on a
    // move to neighbour 0.
    {
        Reset();
        HeadlessFrontEnd fe;
        script.leave_from = 3;
        script.leave_to = 0;
        EXPECT_TRUE(Run_With_Hooks(fe, {"a", "Tab", "b", "Esc"}, 3));
        EXPECT_EQ(LastFieldKey, 27);
        EXPECT_EQ(Table->CurrentField, 3);
        EXPECT_EQ(vars[3].Str(), "a");
        EXPECT_EQ(Field_At(3)->EditText.Str(), "ab");
    }
    // Entering field 2 goes on to field 3; the enter hook runs again there.
    {
        Reset();
        HeadlessFrontEnd fe;
        script.enter_from = 2;
        script.enter_to = 3;
        EXPECT_TRUE(Run_With_Hooks(fe, {"Tab", "Esc"}));
        EXPECT_EQ(Table->CurrentField, 3);
        EXPECT_EQ(script.calls, (std::vector<std::string>{"enter 1", "insert 1", "key 9 in 1", "leave 1", "enter 2",
                                                          "enter 3", "key 27 in 3"}));
        EXPECT_EQ(fe.Final_Screen().Attr(30, 4), 0x1F);
        EXPECT_EQ(fe.Final_Screen().Attr(20, 4), 0x0B);
    }
    // A Refresh of 99 from the enter hook of the start field ends the loop
    // before any key.
    {
        Reset();
        HeadlessFrontEnd fe;
        script.enter_from = 1;
        script.enter_to = 1;
        script.enter_refresh = 99;
        EXPECT_TRUE(Run_With_Hooks(fe, {}));
        EXPECT_EQ(script.calls, (std::vector<std::string>{"enter 1"}));
    }
}

}  // namespace
}  // namespace fields
