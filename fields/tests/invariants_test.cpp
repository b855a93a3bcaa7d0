#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "fields/fields.h"
#include "fields/tests/fields_test_support.h"
#include "platform/run_time/program.h"

namespace fields {
namespace {

using platform::HeadlessFrontEnd;

// Six fields with every picture character, literals at the ends, in the
// middle and between input positions, and a field of one position; the
// neighbours form rings, so no move ends the loop.
struct FieldSpec {
    const char* picture;
    std::uint8_t column, row;
};
constexpr std::array<FieldSpec, 6> Specs = {{
    {"(***)", 5, 3},
    {"!!-!!", 20, 3},
    {"#!@*", 40, 3},
    {"##.##", 5, 6},
    {"@@@ @@", 20, 6},
    {"*", 40, 6},
}};
constexpr std::uint8_t FieldCount = 6;

std::array<ByteString, FieldCount + 1> vars;
std::vector<std::string> failures;
std::string when;  // the seed and key being checked

bool Input(char p) { return p == '*' || p == '!' || p == '#' || p == '@'; }

void Fail(const std::string& what) {
    if (failures.size() < 20) failures.push_back(when + ": " + what);
}

// The invariants of every record, and what the screen and the variables
// show, worked out from the pictures alone.
void Check_All_Fields(bool current_stored) {
    platform::Machine& m = platform::The_Machine();
    for (std::uint8_t id = 1; id <= FieldCount; ++id) {
        const FieldRecord& f = *Field_At(id);
        std::string picture = Specs[id - 1].picture, text = f.EditText.Str();
        std::string field = "field " + std::to_string(id) + " '" + text + "' ";
        std::vector<int> inputs;  // 0-based picture indexes of the input positions
        for (int i = 0; i < int(picture.size()); ++i)
            if (Input(picture[i])) inputs.push_back(i);
        if (f.InputLength != inputs.size() || f.InputLength > 80) Fail(field + "InputLength");
        if (text.size() > inputs.size()) Fail(field + "text longer than its input positions");
        std::size_t last = std::min(text.size() + 1, inputs.size());
        if (f.EditPos < 1 || f.EditPos > last) {
            Fail(field + "EditPos " + std::to_string(f.EditPos));
            continue;
        }
        if (f.CursorColumn != Specs[id - 1].column + inputs[f.EditPos - 1])
            Fail(field + "CursorColumn " + std::to_string(f.CursorColumn) + " at EditPos " + std::to_string(f.EditPos));

        std::string shown = picture;
        for (std::size_t k = 0; k < inputs.size(); ++k) shown[inputs[k]] = k < text.size() ? text[k] : char(250);
        bool current = id == Table->CurrentField;
        std::uint8_t attr = current ? 0x1F : 0x0B;
        for (int i = 0; i < int(shown.size()); ++i) {
            std::uint16_t offset = std::uint16_t(((Specs[id - 1].row - 1) * 80 + Specs[id - 1].column - 1 + i) * 2);
            if (m.Peek(0xB800, offset) != std::uint8_t(shown[i]) || m.Peek(0xB800, offset + 1) != attr) {
                Fail(field + "shown wrongly at " + std::to_string(i));
                break;
            }
        }
        // The fields not current were stored when they were left.
        if ((!current || current_stored) && vars[id] != f.EditText) Fail(field + "not in its variable");
        if (current) {
            std::uint8_t x, y, top, bottom;
            screen::Read_Cursor(x, y, top, bottom);
            if (x != f.CursorColumn || y != Specs[id - 1].row) Fail(field + "screen cursor elsewhere");
        }
    }
}

std::size_t key_number = 0;
std::uint32_t seed_now = 0;

// Runs after each key is read: the state is what the key before left.
void Check_Before_Key(KeyCode&, std::uint8_t&, std::uint8_t&) {
    when = "seed " + std::to_string(seed_now) + " after key " + std::to_string(key_number++);
    Check_All_Fields(false);
}

// Keys a user might press, ordinary and extended, refused and silent.
const std::vector<std::string> KeyPool = {
    "a",         "Q",          "z",     "1",         "7",    "-",    ".",    "E",         "e",         "Space", ",",
    ":",         ";",          "#129",  "#225",      "#128", "!",    "~",    "#",         "#1",        "#31",   "Left",
    "Right",     "Home",       "End",   "Backspace", "Del",  "Ins",  "Tab",  "Shift-Tab", "Up",        "Down",  "Enter",
    "Ctrl-Left", "Ctrl-Right", "Alt-D", "F1",        "#146", "#160", "Left", "Right",     "Backspace", "a",     "5",
};

TEST(FieldInvariants, HoldAfterEveryKeyOfLongRandomSequences) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        seed_now = seed;
        std::mt19937 random(seed);
        std::vector<std::string> keys;
        std::size_t answers = 0;
        for (int i = 0; i < 400; ++i) {
            if (random() % 40 == 0) {
                // The erase question, answered either way.
                keys.push_back(random() % 2 ? "Alt-E" : "Alt-F12");
                keys.push_back(random() % 3 ? "n" : "y");
                ++answers;
                continue;
            }
            keys.push_back(KeyPool[random() % KeyPool.size()]);
        }
        keys.push_back("F10");

        HeadlessFrontEnd fe;
        testing::Script_Keys(fe, 10, keys);
        key_number = 0;
        for (auto& v : vars) v = ByteString();
        vars[1] = "ab";
        vars[4] = "12";
        testing::Run_Engine(fe, [] {
            Create_Fields(FieldCount);
            Set_Field_Colours(15, 1, 11, 0, 3, 0);
            for (std::uint8_t id = 1; id <= FieldCount; ++id) {
                std::uint8_t next = std::uint8_t(id % FieldCount + 1),
                             previous = std::uint8_t((id + 4) % FieldCount + 1);
                Add_Field(id, previous, next, previous, next, Specs[id - 1].column, Specs[id - 1].row);
                Attach_String(id, vars[id], Specs[id - 1].picture);
            }
            Table->OnFieldKey = Check_Before_Key;
            Run_Fields(1);
            when = "seed " + std::to_string(seed_now) + " at the end";
            Check_All_Fields(true);
        });
        EXPECT_EQ(LastFieldKey, 196);
        // Every key reached the loop, but the answers, which the question
        // read.
        EXPECT_EQ(key_number, keys.size() - answers);
    }
    EXPECT_EQ(failures, std::vector<std::string>{});
}

}  // namespace
}  // namespace fields
