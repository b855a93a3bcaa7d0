#include <gtest/gtest.h>

#include "fields/fields.h"
#include "fields/tests/fields_test_support.h"

namespace fields {
namespace {

using testing::Run_Engine;

TEST(FieldTable, TheFirstCreateFieldsMakesTheTableWithItsDefaults) {
    Run_Engine([] {
        EXPECT_FALSE(EngineReady);
        EXPECT_EQ(Table, nullptr);
        Create_Fields(3);
        ASSERT_TRUE(EngineReady);
        ASSERT_NE(Table, nullptr);
        const FieldTable& t = *Table;
        EXPECT_EQ(t.ActiveFg, 15);
        EXPECT_EQ(t.ActiveBg, 1);
        EXPECT_EQ(t.InactiveFg, 1);
        EXPECT_EQ(t.InactiveBg, 7);
        EXPECT_EQ(t.MessageFg, 14);
        EXPECT_EQ(t.MessageBg, 4);
        EXPECT_EQ(t.Count, 3);
        EXPECT_EQ(t.CurrentField, 1);
        EXPECT_EQ(t.EscAllowed, 1);
        EXPECT_EQ(t.FieldsCreated, 1);
        EXPECT_EQ(t.Displayed, 0);
        EXPECT_EQ(t.BeepOn, 1);
        EXPECT_EQ(t.PadChar, 250);
        EXPECT_EQ(t.MessageRow, 24);
        EXPECT_EQ(t.InsertMode, 1);
        EXPECT_EQ(t.EndKey, 196);
        for (std::uint8_t id = 1; id <= 3; ++id) {
            const FieldRecord* f = Field_At(id);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->Kind, 0);
            EXPECT_EQ(f->Bound, nullptr);
            EXPECT_EQ(f->InputLength, 0);
            EXPECT_TRUE(f->EditText.Empty());
            EXPECT_TRUE(f->Picture.Empty());
        }
        EXPECT_EQ(Field_At(4), nullptr);
    });
}

}  // namespace
}  // namespace fields
