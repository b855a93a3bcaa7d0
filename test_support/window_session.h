#pragma once
// What the window's end-to-end tests share, the demo's and the programs':
// a private X server (Xvfb) and a scratch folder for each test, skipped
// when Xvfb, xdotool or xwd is missing; text looked for in pictures of the
// window, glyph by glyph, and a machine's picture dot for dot.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/vga_draw.h"
#include "test_support/x_session.h"
#include "tools/picture/font.h"

namespace platform::window::testing {

// Every wait ends on what the window shows or its title says; the limits
// in seconds only end a failure, and are long, as a loaded machine may be
// slow.
class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("Xvfb") || !Have("xdotool") || !Have("xwd")) GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
        if (!x_.Start()) GTEST_SKIP() << "Xvfb did not start";
        char dir[] = "/tmp/window_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    Xvfb x_;
    fs::path dir_;
};

// Text drawn in the window: Text from cell (Column, Row) on, 0-based, on a
// background of one colour.
struct TextOnScreen {
    int column, row;
    std::string text;
    std::uint32_t background;
};

// The cells of Line in Shot that do not show Font's glyphs.
inline std::vector<std::string> Cells_Not_In(const Shot& shot, const TextOnScreen& line, const picture::Font& font) {
    std::vector<std::string> wrong;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
        const std::uint8_t code = std::uint8_t(line.text[i]);
        if (code == ' ') continue;
        const int column = line.column + int(i);
        const std::array<std::uint8_t, 16> seen = Cell_Rows(shot, column, line.row, 2, line.background);
        if (!std::equal(seen.begin(), seen.end(), font.Glyph(code)))
            wrong.push_back("'" + std::string(1, char(code)) + "' at " + std::to_string(column) + "," +
                            std::to_string(line.row));
    }
    return wrong;
}

// Which of the two phases of the cursor's blink Shot shows of State's
// picture, dot for dot: 0 or 1, or -1 for neither.
inline int Phase_Shown(const Shot& shot, const platform::Vga& state) {
    for (int phase : {0, 1}) {
        const platform::VgaPicture picture = platform::Draw_Frame(state, phase * platform::CursorPhaseFrames);
        if (shot.width != picture.width * 2 || shot.height != picture.height * 2) continue;
        bool same = true;
        for (int y = 0; y < shot.height && same; ++y)
            for (int x = 0; x < shot.width && same; ++x) {
                const platform::Rgb p = picture.Pixel(x / 2, y / 2);
                same = shot.At(x, y) == (std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
            }
        if (same) return phase;
    }
    return -1;
}

// Pictures of the window are taken again until Right(picture) holds or
// Seconds pass (a limit that only ends a failure); Last keeps the last
// picture.  True when Right held.
template <class Test>
bool Wait_For_Picture(const Program& program, const std::string& window, const fs::path& file, double seconds,
                      Test right, std::optional<Shot>* last = nullptr) {
    const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    for (;;) {
        std::optional<Shot> shot = Take_Shot(program, window, file);
        const bool ok = shot && right(*shot);
        if (last) *last = std::move(shot);
        if (ok) return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// True when Shot shows Lines in Font, in a window of 1440 by 800 (two
// whole steps of the picture on the test's screen).
inline bool Shows_Text(const Shot& shot, const std::vector<TextOnScreen>& lines, const picture::Font& font) {
    if (shot.width != 1440 || shot.height != 800) return false;
    for (const TextOnScreen& line : lines)
        if (!Cells_Not_In(shot, line, font).empty()) return false;
    return true;
}

}  // namespace platform::window::testing
