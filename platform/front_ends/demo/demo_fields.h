// The two fields of the front end's demo that its 'g' key moves between,
// shared with the benchmark that measures the bytes of a move.
#pragma once

#include <cstdint>

namespace platform::terminal::testing {

struct DemoField {
    int x, y;  // 1-based column and row of the first character
    const char* text;
};
constexpr int DemoFieldWidth = 30;
constexpr DemoField DemoFields[2] = {{10, 21, "TheDarkLordOfCoders"}, {10, 22, "Somewhere Over The Rainbow BBS"}};
// Light grey on blue; the highlight white on red.
constexpr std::uint8_t DemoFieldNormal = 0x17, DemoFieldHighlight = 0x4F;

}  // namespace platform::terminal::testing
