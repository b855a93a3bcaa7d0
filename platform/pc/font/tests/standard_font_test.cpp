#include "platform/pc/font/standard_font.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint8_t> glyph(const std::array<std::uint8_t, 256 * 16>& font, int code) {
    auto begin = font.begin() + code * 16;
    return std::vector<std::uint8_t>(begin, begin + 16);
}

std::vector<std::uint8_t> glyph(int code) { return glyph(platform::StandardFont8x16, code); }

struct KnownGlyph {
    int code;
    std::vector<std::uint8_t> rows;
};

// Shapes of the VGA ROM font that pin down row order, bit order and the
// position of each code in the table.
TEST(StandardFont8x16, MatchesKnownRomGlyphs) {
    std::vector<std::uint8_t> boxHorizontal(16, 0x00);
    boxHorizontal[7] = 0xFF;
    const KnownGlyph known[] = {
        {0x41, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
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

// The 9-dot set is the 8x16 set but for the nineteen shapes redrawn for
// 9-dot cells.
TEST(NineDotFont8x16, DiffersFromThe8x16SetAtTheNineteenAlternatesOnly) {
    const std::vector<int> alternates = {0x1D, '0', 'M', 'T',  'V',  'W',  'X',  'Y',  'Z', 'm',
                                         'v',  'w', 'x', 0x91, 0x9B, 0x9D, 0x9E, 0xAB, 0xAC};
    std::vector<int> differing;
    for (int code = 0; code < 256; ++code) {
        if (glyph(platform::NineDotFont8x16, code) != glyph(code)) differing.push_back(code);
    }
    EXPECT_EQ(differing, alternates);
}

// The alternate 'M': the 8x16 glyph leaves its eighth column blank and has
// a middle stroke one pixel wide; the 9-dot one fills all eight columns (the
// ninth dot is the gap) with a middle stroke two pixels wide.
TEST(NineDotFont8x16, HoldsTheAlternateShapes) {
    const std::vector<std::uint8_t> plainM = {0x00, 0x00, 0xC6, 0xEE, 0xFE, 0xFE, 0xD6, 0xC6,
                                              0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
    const std::vector<std::uint8_t> nineDotM = {0x00, 0x00, 0xC3, 0xE7, 0xFF, 0xFF, 0xDB, 0xC3,
                                                0xC3, 0xC3, 0xC3, 0xC3, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(glyph('M'), plainM);
    EXPECT_EQ(glyph(platform::NineDotFont8x16, 'M'), nineDotM);
}

}  // namespace
