/*
 * Drives the field engine into its fatal errors on a headless machine and checks what is left on
 * the screen and in the keyboard queue. A table of cases gives the call that fails, what has to
 * run before it and the message expected, and one loop runs them all, each on its own front end.
 * Inside a run the screen is filled with a known pattern and copied just before the failing call;
 * afterwards the snapshots are compared with that copy. Two smaller tests cover the wait when no
 * key comes and the largest field count accepted.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "fields/fields.h"
#include "fields/tests/fields_test_support.h"
#include "platform/run_time/heap.h"
#include "platform/run_time/program.h"

namespace fields {
namespace {

using platform::HeadlessFrontEnd;
using platform::Machine;
using platform::MachineConfig;

// Records how many keys still wait when the program ends.
class KeyCountingFrontEnd : public HeadlessFrontEnd {
public:
    // A key that has arrived may sit in the BIOS buffer or still be queued outside it, so both
    // places are added up.
    void Program_Ended(Machine& machine, int status) override {
        keys_left = machine.Keys_In_Bios_Buffer() + int(machine.Keys_Queued());
        HeadlessFrontEnd::Program_Ended(machine, status);
    }
    // Stays -1 if the end of the program is not reported, a value no real count can have.
    int keys_left = -1;
};

// The sizes the heap hands out, in its 8-byte granules.
constexpr std::size_t Granules(std::size_t size) { return (size + 7) / 8 * 8; }
// Rounding up to a multiple of 8 turns 13 into (13 + 7) / 8 * 8 = 16 and leaves 16 alone. Heap
// capacities built from these blocks leave a known number of bytes for the request that fails.
constexpr std::size_t TableBlock = Granules(sizeof(FieldTable));
constexpr std::size_t RecordBlock = Granules(sizeof(FieldRecord));

std::string Number(std::size_t n) { return std::to_string(n); }

struct FatalCase {
    const char* name;
    std::function<void()> prepare;  // what runs before, and succeeds
    std::function<void()> fail;     // the call that is fatal
    std::string message;
    // Rows that stop at the message get this 256 KB; the heap rows give a capacity of their own.
    std::size_t heap_capacity = 256 * 1024;
};

// At file scope because the attaching cases run after Fatal_Cases has returned and their lambdas
// capture nothing; a local would be gone by then.
ByteString variable;

// The heap rows follow the order of requests: the table first, then one record after another. With
// room for the table, two records and 104 bytes, Create_Fields(5) fails on its third record and
// reports 104 available. The required size in the message is the plain sizeof, not the rounded
// block.
std::vector<FatalCase> Fatal_Cases() {
    // Makes IDs 1 to 4 valid, so 0 and 5 lie just outside, and ID 3 gets past the ID check to fail
    // on its coordinates.
    auto four_fields = [] { Create_Fields(4); };
    auto nothing = [] {};
    const std::string error4 = "Error 4 : Field ID: ";
    const std::string error6 = "Error 6 : Invalid X or Y value defined in Add_Field ID: 3";
    const std::string error14 = "Error 14 : call Create_Tables or Create_Fields first";
    return {
        {"CreateFieldsWith0", nothing, [] { Create_Fields(0); },
         "Error 1: Invalid value of 0 in Create_Fields with a MaxInputFields of 40"},
        {"CreateFieldsWith41", nothing, [] { Create_Fields(41); },
         "Error 1: Invalid value of 41 in Create_Fields with a MaxInputFields of 40"},
        {"CreateFieldsWith255OnAnExistingTable", four_fields, [] { Create_Fields(255); },
         "Error 1: Invalid value of 255 in Create_Fields with a MaxInputFields of 40"},
        {"HeapTooShortForTheTable", nothing, [] { Create_Fields(3); },
         "Error 2 : Insufficient Memory on Heap. Available 200. Required " + Number(sizeof(FieldTable)), 200},
        {"HeapTooShortForTheThirdRecord", nothing, [] { Create_Fields(5); },
         "Error 2 : Insufficient Memory on Heap. Available 104. Required " + Number(sizeof(FieldRecord)),
         TableBlock + 2 * RecordBlock + 104},
        {"HeapTooShortForTheFirstRecord", nothing, [] { Create_Fields(1); },
         "Error 2 : Insufficient Memory on Heap. Available 0. Required " + Number(sizeof(FieldRecord)), TableBlock},
        {"AddFieldId0", four_fields, [] { Add_Field(0, 1, 1, 1, 1, 10, 10); }, error4 + "0 out of range"},
        {"AddFieldIdCountPlus1", four_fields, [] { Add_Field(5, 1, 1, 1, 1, 10, 10); }, error4 + "5 out of range"},
        {"AttachStringIdCountPlus1", four_fields, [] { Attach_String(5, variable, "***"); }, error4 + "5 out of range"},
        {"AttachStringId0", four_fields, [] { Attach_String(0, variable, "***"); }, error4 + "0 out of range"},
        {"AddFieldColumn0", four_fields, [] { Add_Field(3, 1, 1, 1, 1, 0, 10); }, error6},
        {"AddFieldColumn81", four_fields, [] { Add_Field(3, 1, 1, 1, 1, 81, 10); }, error6},
        {"AddFieldRow0", four_fields, [] { Add_Field(3, 1, 1, 1, 1, 10, 0); }, error6},
        {"AddFieldRow26", four_fields, [] { Add_Field(3, 1, 1, 1, 1, 10, 26); }, error6},
        {"SetFieldColoursWithNoTable", nothing, [] { Set_Field_Colours(15, 1, 11, 0, 3, 0); }, error14},
        {"ShowAllFieldsWithNoTable", nothing, [] { Show_All_Fields(); }, error14},
        {"RunFieldsWithNoTable", nothing, [] { Run_Fields(1); }, error14},
        {"AddFieldWithNoTable", nothing, [] { Add_Field(1, 0, 0, 0, 0, 1, 1); }, error14},
        // The messages of the codes no operation raises, as the engine has
        // them; the one longer than a row is cut at column 80.
        {"Code3", nothing, [] { Field_Fatal_Error(3, 0); },
         "Error 3 : Field operation not allowed before before Create_Fields"},
        {"Code5", nothing, [] { Field_Fatal_Error(5, 17); },
         "Error 5 : cannot change fields, invalid target field ID: 17"},
        {"Code7", nothing, [] { Field_Fatal_Error(7, 0); }, "Error 7 : Cannot Add_message before calling Add_Field"},
        {"Code8", nothing, [] { Field_Fatal_Error(8, 9); }, "Error 8 : Cannot Add_Message, invalid Field ID: 9"},
        {"Code9", nothing, [] { Field_Fatal_Error(9, 12); },
         "Error 9 : Invalid X or Y coordinate defined in Add_Message ID: 12"},
        {"Code10", nothing, [] { Field_Fatal_Error(10, 0); }, "Error 10 : Cannot Dispose_fields, no fields exist"},
        {"Code11", nothing, [] { Field_Fatal_Error(11, 0); },
         std::string("Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields")
             .substr(0, 80)},
        {"Code12", nothing, [] { Field_Fatal_Error(12, 0); }, "Error 12 : Use Create_Tables before Activate_Table"},
        {"Code13", nothing, [] { Field_Fatal_Error(13, 0); }, "Error 13 : Cannot Activate_Table - Table outside range"},
        {"Code15", nothing, [] { Field_Fatal_Error(15, 0); }, "Aborting"},
        {"Code0", nothing, [] { Field_Fatal_Error(0, 0); }, "Aborting"},
    };
}

// Every cell its own character and attribute, so that a stray write shows.
void Fill_With_Pattern() {
    Machine& m = platform::The_Machine();
    // Cell 0 gets 0x1221: character 33 in the low byte, attribute 0x12 in the high one.
    // Backgrounds run from 1 to 6, so no pattern cell already has the message's attribute 0x70,
    // and characters start at 33, so none is a blank.
    for (int i = 0; i < 2000; ++i)
        m.Poke_Word(0xB800, std::uint16_t(i * 2),
                    std::uint16_t(((i % 6 + 1) << 12) | ((i % 13 + 2) << 8) | (33 + i % 200)));
}

// Covers 80 * 25 cells of two bytes, the character at the even offset and the attribute at the odd
// one. It reads the running machine, so call it inside a run.
std::array<std::uint8_t, 4000> Screen_Cells() {
    std::array<std::uint8_t, 4000> cells;
    for (int i = 0; i < 4000; ++i) cells[i] = platform::The_Machine().Peek(0xB800, std::uint16_t(i));
    return cells;
}

TEST(FieldFatalError, EachErrorShowsItsMessageOnRow12WaitsForAKeyUnreadAndEndsWithStatus10) {
    constexpr double KeyMs = 5000;
    for (const FatalCase& c : Fatal_Cases()) {
        SCOPED_TRACE(c.name);
        KeyCountingFrontEnd fe;
        fe.Key_At(KeyMs, "a");
        MachineConfig config;
        config.heap_capacity = c.heap_capacity;
        std::array<std::uint8_t, 4000> before{};
        bool returned = false;
        platform::ProgramResult result = testing::Run_Engine(
            fe,
            [&] {
                // Preparation comes before the pattern, so anything it draws is covered and the
                // copy differs from the later screens by the failing call alone.
                c.prepare();
                Fill_With_Pattern();
                before = Screen_Cells();
                c.fail();
                returned = true;
            },
            config);

        EXPECT_FALSE(returned);
        EXPECT_EQ(result.exit_status, 10);
        // The wait ended because a key came, not because the scripted input ran out.
        EXPECT_FALSE(result.input_exhausted);
        EXPECT_EQ(fe.keys_left, 1) << "the key that ends the wait is not read";
        EXPECT_GE(fe.Now_Ms(), KeyMs);

        // The message is there before the key comes, and stays.
        for (const platform::ScreenSnapshot* screen : {&fe.Screen_At(KeyMs - 1), &fe.Final_Screen()}) {
            EXPECT_EQ(screen->Text(1, 12, int(c.message.size())), c.message);
            // Cell 880 is column 1 of row 12, as 880 / 80 + 1 = 12. Checking the rest of that row
            // too shows that the message is not padded to the full width.
            for (int i = 0; i < 2000; ++i) {
                int x = i % 80 + 1, y = i / 80 + 1;
                bool in_message = y == 12 && x <= int(c.message.size());
                if (in_message) {
                    // An ASSERT leaves the whole test at the first wrong cell, which avoids
                    // thousands of reports but also skips the remaining cases.
                    ASSERT_EQ(screen->Attr(x, y), 0x70) << x;
                } else {
                    ASSERT_EQ(screen->cells[i * 2], before[i * 2]) << x << "," << y;
                    ASSERT_EQ(screen->cells[i * 2 + 1], before[i * 2 + 1]) << x << "," << y;
                }
            }
        }
    }
}

TEST(FieldFatalError, WithoutAKeyTheProgramWaitsForEver) {
    HeadlessFrontEnd fe;
    // This overload does not demand that the body completes, which it cannot do here. No key is
    // scripted, so the run ends with the input exhausted.
    platform::ProgramResult result = testing::Run_Engine(fe, [] { Create_Fields(0); });
    EXPECT_TRUE(result.input_exhausted);
    EXPECT_EQ(fe.Final_Screen().Text(1, 12, 26), "Error 1: Invalid value of ");
}

TEST(FieldFatalError, CreateFieldsWith40Succeeds) {
    testing::Run_Engine([] {
        Create_Fields(40);
        EXPECT_EQ(Table->Count, 40);
        EXPECT_NE(Field_At(40), nullptr);
    });
}

}  // namespace
}  // namespace fields
