#include "platform/pc/font/standard_font.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint8_t> glyph(int code)
{
    auto begin = platform::StandardFont8x16.begin() + code * 16;
    return std::vector<std::uint8_t>(begin, begin + 16);
}

struct KnownGlyph {
    int code;
    std::vector<std::uint8_t> rows;
};

// Shapes of the VGA ROM font that pin down row order, bit order and the
// position of each code in the table.
TEST(StandardFont8x16, MatchesKnownRomGlyphs)
{
    std::vector<std::uint8_t> boxHorizontal(16, 0x00);
    boxHorizontal[7] = 0xFF;
    const KnownGlyph known[] = {
        {0x41, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00,
                0x00, 0x00, 0x00}},
        {0xB3, std::vector<std::uint8_t>(16, 0x18)},
        {0xC4, boxHorizontal},
        {0xDB, std::vector<std::uint8_t>(16, 0xFF)},
        {0x00, std::vector<std::uint8_t>(16, 0x00)},
        {0x20, std::vector<std::uint8_t>(16, 0x00)},
    };
    for (const KnownGlyph& k : known) {
        EXPECT_EQ(glyph(k.code), k.rows) << "code " << k.code;
    }
}

}  // namespace
