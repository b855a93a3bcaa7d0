/*
 * Fixes the string type's edge behaviour: the 255-character limit, positions counted from one,
 * ASCII-only capitals and numbers as text. The tests use plain values and start no machine.
 */
#include <gtest/gtest.h>

#include "platform/run_time/byte_string.h"

namespace platform {
namespace {

TEST(ByteString, NeverHoldsMoreThan255Characters) {
    ByteString long_text(std::string(300, 'x'));
    EXPECT_EQ(long_text.Length(), 255u);
    ByteString a(std::string(200, 'a'));
    // 200 + 100 passes the limit, so only the first 55 of the b's fit and position 255 holds one.
    a.Append(ByteString(std::string(100, 'b')));
    EXPECT_EQ(a.Length(), 255u);
    EXPECT_EQ(a.At(255), 'b');
    a.Append('c');
    EXPECT_EQ(a.Length(), 255u);
    ByteString full(std::string(255, 'f'));
    // Inserting at the front pushes the last two characters out instead of being refused.
    full.Insert("zz", 1);
    EXPECT_EQ(full.Length(), 255u);
    EXPECT_EQ(full.Copy(1, 3), ByteString("zzf"));
}

TEST(ByteString, CopyDeleteInsertAndPosCountFromOne) {
    ByteString s("The Dark Lord");
    EXPECT_EQ(s.Copy(5, 4), ByteString("Dark"));
    // The text has 13 characters, so a count of 10 from position 12 is cut to two.
    EXPECT_EQ(s.Copy(12, 10), ByteString("rd"));
    EXPECT_EQ(s.Copy(20, 2), ByteString(""));
    EXPECT_EQ(s.Pos(" "), 4u);
    EXPECT_EQ(s.Pos("Lord"), 10u);
    EXPECT_EQ(s.Pos("lord"), 0u);
    EXPECT_EQ(s.Pos(""), 0u);
    s.Delete(4, 1);
    EXPECT_EQ(s, ByteString("TheDark Lord"));
    s.Delete(8, 100);
    EXPECT_EQ(s, ByteString("TheDark"));
    s.Delete(0, 3);  // position 0 is "none"
    EXPECT_EQ(s, ByteString("TheDark"));
    s.Insert("-", 4);
    EXPECT_EQ(s, ByteString("The-Dark"));
    // A position past the end appends.
    s.Insert("!", 99);
    EXPECT_EQ(s, ByteString("The-Dark!"));
    EXPECT_EQ(s.At(0), 0);
    EXPECT_EQ(s.At(99), 0);
}

TEST(ByteString, UpCaseTouchesOnlyAsciiLetters) {
    ByteString s("zephroks \x84\x81 system");
    EXPECT_EQ(Up_Case(s), ByteString("ZEPHROKS \x84\x81 SYSTEM"));
}

TEST(ByteString, NumbersAsText) {
    EXPECT_EQ(Integer_As_Text(42), ByteString("42"));
    EXPECT_EQ(Integer_As_Text(-7, 4), ByteString("  -7"));
    EXPECT_EQ(Real_As_Text(3.14159, 0, 2), ByteString("3.14"));
    EXPECT_EQ(Real_As_Text(2.5, 6, 1), ByteString("   2.5"));
    // With -1 decimals the number comes in exponent form, with a leading blank even at width 0.
    EXPECT_EQ(Real_As_Text(1234.5, 0, -1), ByteString(" 1.234500000E+0003"));
}

}  // namespace
}  // namespace platform
