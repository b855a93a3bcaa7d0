/*
 * Checks the two glyph tables and the loading of a character set by name into font plane 2. The
 * table tests compare bytes directly. The loading tests run their body on a headless machine,
 * because the machine must be current while the plane is seeded and Load_Char_Set runs, and then
 * inspect the display. Seeding comes before the load, so that bytes the load leaves alone can be
 * told from bytes it stores. Hooks on memory writes add what a final display cannot show, namely
 * the order of the stores and the interrupt state at each one.
 */
#include "vga/char_set.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/font/standard_font.h"
#include "platform/run_time/program.h"

namespace {

using platform::ByteString;
using platform::Vga;

// The codes the custom set redesigns.
const std::set<int>& Redesigned_Codes() {
    static const std::set<int> codes = [] {
        // The groups do not overlap and add up to 10 + 10 + 9 + 6 + 5 + 3 + 6 = 49 codes. J, Q and
        // W fall between the letter ranges and so count as unchanged.
        std::set<int> c = {35, 36, 42, 63, 107, 110, 111, 114, 115, 254};
        for (int code = '0'; code <= '9'; ++code) c.insert(code);
        for (int code = 'A'; code <= 'I'; ++code) c.insert(code);
        for (int code = 'K'; code <= 'P'; ++code) c.insert(code);
        for (int code = 'R'; code <= 'V'; ++code) c.insert(code);
        for (int code = 'X'; code <= 'Z'; ++code) c.insert(code);
        for (int code = 'a'; code <= 'f'; ++code) c.insert(code);
        return c;
    }();
    return codes;
}

// Copies the 16 rows into a vector, so that == compares contents and not pointers. The code must
// lie in 33 to 255, the range the tables cover.
std::vector<std::uint8_t> Table_Glyph(const vga::GlyphTable& table, int code) {
    const std::uint8_t* rows = vga::Glyph_Of(table, code);
    return std::vector<std::uint8_t>(rows, rows + 16);
}

// Reads the rows back from the display through Glyph_Row. The defaults take the 16 rows that a
// table glyph has, which makes the result directly comparable with Table_Glyph.
std::vector<std::uint8_t> Plane_Glyph(const Vga& vga, int code, int first = 0, int count = 16) {
    std::vector<std::uint8_t> rows;
    for (int r = first; r < first + count; ++r) rows.push_back(vga.Glyph_Row(std::uint8_t(code), r));
    return rows;
}

// XORed with both code and row, so the 32 bytes within one slot all differ from each other.
constexpr std::uint8_t Marker = 0x5A;

// Fills every 32-byte font slot of plane 2 with a marker pattern that no
// glyph table holds, so that any store (or any store missing) shows.
void Seed_Font_Plane() {
    auto& plane = platform::The_Machine().Display_Mutable().planes[2];
    for (int code = 0; code < 256; ++code) {
        // Slots lie 32 bytes apart: code 65, row 2 is offset 2082 and receives 0x5A ^ 0x41 ^ 0x02
        // = 0x19.
        for (int r = 0; r < 32; ++r) plane[code * 32 + r] = std::uint8_t(Marker ^ code ^ r);
    }
}

// Must stay the same formula as the fill in Seed_Font_Plane, since the checks for untouched bytes
// compare against it.
std::uint8_t Seeded(int code, int r) { return std::uint8_t(Marker ^ code ^ r); }

// Runs Body on a fresh headless machine and returns the display at the end.
Vga Run_Headless(const std::function<void()>& body) {
    platform::HeadlessFrontEnd front_end;
    platform::ProgramResult result = front_end.Run(body);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so need
    // a void function.
    EXPECT_EQ(result.exit_status, 0);
    return front_end.Final_Display();
}

// ----- the tables -----

TEST(GlyphTables, SystemGlyphsHoldTheStandardShapes) {
    std::vector<std::uint8_t> box_horizontal(16, 0x00);
    box_horizontal[7] = 0xFF;
    const struct {
        int code;
        std::vector<std::uint8_t> rows;
    } known[] = {
        {'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
        {179, std::vector<std::uint8_t>(16, 0x18)},
        {196, box_horizontal},
        {219, std::vector<std::uint8_t>(16, 0xFF)},
    };
    for (const auto& k : known) EXPECT_EQ(Table_Glyph(vga::SystemGlyphs, k.code), k.rows) << "code " << k.code;
    // 223 glyphs, for codes 33 to 255, of 16 bytes each: 223 * 16 = 3568.
    EXPECT_EQ(sizeof(vga::GlyphTable), 3568u);
}

TEST(GlyphTables, CustomGlyphsDifferFromSystemGlyphsAtExactlyTheRedesignedCodes) {
    // Collecting the codes first and comparing whole sets catches both a redesigned code that is
    // missing and a changed code that is not listed.
    std::set<int> differing;
    for (int code = 33; code <= 255; ++code) {
        if (Table_Glyph(vga::CustomGlyphs, code) != Table_Glyph(vga::SystemGlyphs, code)) differing.insert(code);
    }
    EXPECT_EQ(differing, Redesigned_Codes());
    // Guards the expected list itself: an edit made to both the table and the list would still
    // have to keep the count.
    EXPECT_EQ(differing.size(), 49u);
}

// Distance from the leftmost to the rightmost set pixel, holes included, and 0 for an empty row.
// Bit 0 of the loop is the left edge (0x80). For 0x6C the first set position is 1 and the last is
// 5, which gives 5.
int Width(std::uint8_t row) {
    int first = -1, last = -1;
    for (int bit = 0; bit < 8; ++bit) {
        if (row & (0x80 >> bit)) {
            if (first < 0) first = bit;
            last = bit;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

bool Solid(std::uint8_t row)  // one run of set pixels, no holes
{
    // A hole makes the span wider than the number of set bits: 0x6C spans 5 but has 4 bits set, so
    // it is not solid. An empty row is not solid either.
    int w = Width(row);
    return w > 0 && std::popcount(row) == w;
}

TEST(GlyphTables, CustomCode254IsAFilledCircleOnRows4To10) {
    std::vector<std::uint8_t> rows = Table_Glyph(vga::CustomGlyphs, 254);
    for (int r = 0; r < 16; ++r) {
        if (r >= 4 && r <= 10) {
            EXPECT_TRUE(Solid(rows[r])) << "row " << r;
        } else {
            EXPECT_EQ(rows[r], 0) << "row " << r;
        }
    }
    // Solid rows alone would also accept a rectangle; the middle row being wider than both ends
    // rules that out.
    EXPECT_GT(Width(rows[7]), Width(rows[4]));
    EXPECT_GT(Width(rows[7]), Width(rows[10]));
    EXPECT_EQ(rows[4], rows[10]);  // symmetric top to bottom
}

// ----- loading -----

TEST(LoadCharSet, CustomNameLoadsCustomGlyphsAndLeavesCodes0To32) {
    Vga display = Run_Headless([] {
        Seed_Font_Plane();
        vga::Load_Char_Set("ZEPHROKS");
    });
    for (int code = 33; code <= 255; ++code) {
        ASSERT_EQ(Plane_Glyph(display, code), Table_Glyph(vga::CustomGlyphs, code)) << "code " << code;
        // Codes outside the redesign must match the system table as well, so a wrong list of codes
        // fails here too.
        if (!Redesigned_Codes().count(code)) {
            ASSERT_EQ(Plane_Glyph(display, code), Table_Glyph(vga::SystemGlyphs, code)) << "code " << code;
        }
        // Only the first 16 bytes of a 32-byte slot are written.
        for (int r = 16; r < 32; ++r) ASSERT_EQ(display.planes[2][code * 32 + r], Seeded(code, r)) << code;
    }
    for (int code = 0; code <= 32; ++code) {
        for (int r = 0; r < 32; ++r) ASSERT_EQ(display.planes[2][code * 32 + r], Seeded(code, r)) << code;
    }
    // The buffer is a global outside the machine, so it can still be checked after the run has
    // ended.
    EXPECT_EQ(vga::GlyphBuffer, vga::CustomGlyphs);
}

TEST(LoadCharSet, SystemAfterCustomRestoresEveryStandardShape) {
    Vga display = Run_Headless([] {
        Seed_Font_Plane();
        // Loading the custom set first puts its shapes in both the plane and GlyphBuffer, so the
        // second load has to replace them.
        vga::Load_Char_Set("ZEPHROKS");
        vga::Load_Char_Set("system");
    });
    for (int code = 33; code <= 255; ++code) {
        ASSERT_EQ(Plane_Glyph(display, code), Table_Glyph(vga::SystemGlyphs, code)) << "code " << code;
    }
    for (int code = 0; code <= 32; ++code) {
        for (int r = 0; r < 16; ++r) ASSERT_EQ(display.planes[2][code * 32 + r], Seeded(code, r)) << code;
    }
    EXPECT_EQ(vga::GlyphBuffer, vga::SystemGlyphs);
}

TEST(LoadCharSet, NamesMatchInAnyLetterCase) {
    const struct {
        const char* name;
        const vga::GlyphTable* table;
    } cases[] = {
        {"ZEPHROKS", &vga::CustomGlyphs}, {"zephroks", &vga::CustomGlyphs}, {"ZePhRoKs", &vga::CustomGlyphs},
        {"SYSTEM", &vga::SystemGlyphs},   {"system", &vga::SystemGlyphs},   {"sYsTem", &vga::SystemGlyphs},
    };
    for (const auto& c : cases) {
        // Each spelling gets a fresh, newly seeded machine, so glyphs from the previous case
        // cannot make this one pass.
        Vga display = Run_Headless([&] {
            Seed_Font_Plane();
            vga::Load_Char_Set(c.name);
        });
        for (int code = 33; code <= 255; ++code) {
            ASSERT_EQ(Plane_Glyph(display, code), Table_Glyph(*c.table, code)) << c.name << " code " << code;
        }
    }
}

TEST(LoadCharSet, OtherNamesChangeNothing) {
    // Near misses: a trailing or leading space, one character more or
    // less, empty, and a code-page-437 letter that is not upper-cased.
    const std::string names[] = {"ZEPHROKS ", " ZEPHROKS", "ZEPHROKSX",
                                 "ZEPHROK",   "",          "SYSTEM ",
                                 "SYSTEMS",   "SYSTE",     std::string("Z\x82PHROKS")};
    for (const std::string& name : names) {
        bool interrupts_stayed_on = true;
        Vga before;
        Vga display = Run_Headless([&] {
            platform::Machine& machine = platform::The_Machine();
            Seed_Font_Plane();
            // Taken after the seeding, so the comparison below covers just what the call itself
            // changes.
            before = machine.Display();
            // Catches a store even when it rewrites the byte already there, which the comparison
            // of planes would miss.
            machine.on_memory_write = [&](std::uint32_t, std::uint8_t) {
                ADD_FAILURE() << "store for '" << name << "'";
            };
            vga::Load_Char_Set(ByteString(name));
            interrupts_stayed_on = machine.Interrupts_Enabled();
            // Cleared before the body returns, so that stores after the call are not counted as
            // failures.
            machine.on_memory_write = nullptr;
        });
        EXPECT_EQ(display.planes, before.planes) << "'" << name << "'";
        EXPECT_EQ(display.seq.reg, before.seq.reg) << "'" << name << "'";
        EXPECT_EQ(display.gc.reg, before.gc.reg) << "'" << name << "'";
        EXPECT_TRUE(interrupts_stayed_on);
    }
}

TEST(LoadCharSet, EveryFontStoreHappensWithInterruptsDisabled) {
    struct Store {
        std::uint32_t linear;
        bool interrupts;
    };
    std::vector<Store> stores;
    bool enabled_after = false;
    Run_Headless([&] {
        platform::Machine& machine = platform::The_Machine();
        // Records the interrupt flag at the moment of each store; a check after the call could not
        // tell whether interrupts were off during the copy.
        machine.on_memory_write = [&](std::uint32_t linear, std::uint8_t) {
            stores.push_back({linear, machine.Interrupts_Enabled()});
        };
        vga::Load_Char_Set("ZEPHROKS");
        machine.on_memory_write = nullptr;
        enabled_after = machine.Interrupts_Enabled();
    });
    // An ASSERT, since the loop derives the expected code and row from the index and means little
    // if the count is wrong.
    ASSERT_EQ(stores.size(), 223u * 16u);
    for (std::size_t i = 0; i < stores.size(); ++i) {
        // Stores are expected code by code and row by row from code 33. Store 35 is code 35, row
        // 3, at 0xA0000 + 35 * 32 + 3 = 0xA0463.
        int code = 33 + int(i / 16), row = int(i % 16);
        ASSERT_EQ(stores[i].linear, 0xA0000u + std::uint32_t(code * 32 + row)) << i;
        ASSERT_FALSE(stores[i].interrupts) << "store " << i;
    }
    EXPECT_TRUE(enabled_after);
}

TEST(LoadCharSet, LeavesTheAdapterInColourTextAddressing) {
    Vga display = Run_Headless([] {
        // Each word carries the register index in its low byte and the value in its high byte:
        // 0x0F02 puts 0x0F in sequencer register 2. All five values differ from those expected
        // after the load, so none can pass by being left alone.
        platform::Machine& machine = platform::The_Machine();
        // Whatever the registers held before, the text-mode values follow.
        machine.Port_Out_Word(0x3C4, 0x0F02);
        machine.Port_Out_Word(0x3C4, 0x0604);
        machine.Port_Out_Word(0x3CE, 0x0304);
        machine.Port_Out_Word(0x3CE, 0x4005);
        machine.Port_Out_Word(0x3CE, 0x0506);
        vga::Load_Char_Set("Zephroks");
        machine.Poke_Word(0xB800, 0, 0x1E41);       // 'A', yellow on blue
        // A cell takes two bytes, character first and then attribute. With 80 columns, cell 81 is
        // one full row plus one cell, at byte offset 162.
        machine.Poke_Word(0xB800, 2 * 81, 0x4F7A);  // 'z' at column 2 of row 2
    });
    EXPECT_EQ(display.seq.reg[2], 0x03);
    EXPECT_EQ(display.seq.reg[4], 0x03);
    EXPECT_EQ(display.gc.reg[4], 0x00);
    EXPECT_EQ(display.gc.reg[5], 0x10);
    EXPECT_EQ(display.gc.reg[6], 0x0E);
    EXPECT_EQ(display.Cell_Character(0), 0x41);
    EXPECT_EQ(display.Cell_Attribute(0), 0x1E);
    EXPECT_EQ(display.Cell_Character(81), 0x7A);
    EXPECT_EQ(display.Cell_Attribute(81), 0x4F);
    // The text went to planes 0/1 only; the font plane kept the glyphs.
    EXPECT_EQ(Plane_Glyph(display, 0x41), Table_Glyph(vga::CustomGlyphs, 0x41));
    // Offsets 0 and 162 are where the two pokes would land if they reached plane 2. This test does
    // not seed, and codes 0 and 5 are not loaded, so the standard font must still be there. Byte
    // 162 is code 5, row 2 (5 * 32 + 2), while the font array packs its glyphs 16 bytes apart.
    EXPECT_EQ(display.planes[2][0], platform::StandardFont8x16[0]);
    EXPECT_EQ(display.planes[2][162], platform::StandardFont8x16[5 * 16 + 2]);
}

}  // namespace
