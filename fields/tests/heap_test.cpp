#include <gtest/gtest.h>

#include <string>

#include "fields/fields.h"
#include "fields/tests/fields_test_support.h"
#include "platform/run_time/heap.h"

namespace fields {
namespace {

using platform::HeadlessFrontEnd;

// A form's run: its records, colours, fields bound to its variables, and a
// loop in which one character is typed and F10 pressed.
void Run_A_Form(std::uint8_t count, ByteString* variables) {
    Create_Fields(count);
    Set_Field_Colours(15, 1, 11, 0, 3, 0);
    for (std::uint8_t id = 1; id <= count; ++id) {
        Add_Field(id, 0, 0, 0, std::uint8_t(id % count + 1), 2, std::uint8_t(id % 25 + 1));
        Attach_String(id, variables[id], "********************");
    }
    Run_Fields(1);
}

TEST(FieldHeap, AThousandFormRunsLeaveTheLargestFreeBlockWhereItWas) {
    constexpr int Runs = 1000;
    // Forms of different sizes, as the menu's forms are, in turn.
    constexpr std::uint8_t Counts[] = {13, 5, 40, 1, 9};
    constexpr int Kinds = 5;
    HeadlessFrontEnd fe;
    // A form run takes some 130 ms of the virtual clock (its drawing): the
    // keys come no faster, so that none waits behind the BIOS buffer for long.
    for (int i = 0; i < Runs; ++i) testing::Script_Keys(fe, 10 + i * 200, {"x", "F10"});
    // The largest free block and all free bytes after the first run of each
    // size and after its last.
    std::size_t first_largest[Kinds], first_free[Kinds], last_largest[Kinds], last_free[Kinds];
    std::size_t before_any = 0;
    int saved = 0;
    testing::Run_Engine(fe, [&] {
        before_any = platform::Max_Avail();
        ByteString variables[MaxInputFields + 1];
        for (int i = 0; i < Runs; ++i) {
            Run_A_Form(Counts[i % Kinds], variables);
            if (LastFieldKey == 196) ++saved;
            std::size_t* largest = i < Kinds ? first_largest : last_largest;
            std::size_t* free = i < Kinds ? first_free : last_free;
            largest[i % Kinds] = platform::Max_Avail();
            free[i % Kinds] = platform::Mem_Avail();
        }
    });
    EXPECT_EQ(saved, Runs);
    for (int k = 0; k < Kinds; ++k) {
        SCOPED_TRACE(int(Counts[k]));
        EXPECT_EQ(last_largest[k], first_largest[k]);
        EXPECT_EQ(last_free[k], first_free[k]);
        // What a run holds is the table and its own records, no more.
        EXPECT_EQ(first_largest[k],
                  before_any - (sizeof(FieldTable) + 7) / 8 * 8 - Counts[k] * ((sizeof(FieldRecord) + 7) / 8 * 8));
    }
}

// A heap with room for the table and 40 records, no more: without the
// records of each run going back, the second run would end with error 2.
TEST(FieldHeap, CreateFieldsReleasesThePreviousRecords) {
    constexpr std::size_t Table = (sizeof(FieldTable) + 7) / 8 * 8;
    constexpr std::size_t Record = (sizeof(FieldRecord) + 7) / 8 * 8;
    platform::MachineConfig config;
    config.heap_capacity = Table + 40 * Record;
    testing::Run_Engine(
        [] {
            std::size_t start = platform::Max_Avail();
            for (int i = 0; i < 10; ++i) Create_Fields(40);
            EXPECT_EQ(platform::Max_Avail(), 0u);
            Create_Fields(1);
            EXPECT_EQ(platform::Max_Avail(), start - Table - Record);
            EXPECT_EQ(Field_At(2), nullptr);
        },
        config);
}

}  // namespace
}  // namespace fields
