#pragma once
// What the window's end-to-end tests share, the demo's and the programs':
// a private X server (Xvfb) and a scratch folder for each test, skipped
// when Xvfb, xdotool or xwd is missing, and the check that a picture of the
// window shows a machine's picture dot for dot.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>

#include "platform/pc/vga_draw.h"
#include "test_support/x_session.h"

namespace platform::window::testing {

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

// True when Shot (square pixels, two whole steps) shows State's picture
// in one of the two phases of the cursor's blink, dot for dot.
inline bool Shows_State(const Shot& shot, const platform::Vga& state) {
    for (std::uint64_t frame : {std::uint64_t(0), platform::CursorPhaseFrames}) {
        const platform::VgaPicture picture = platform::Draw_Frame(state, frame);
        if (shot.width != picture.width * 2 || shot.height != picture.height * 2) return false;
        bool same = true;
        for (int y = 0; y < shot.height && same; ++y)
            for (int x = 0; x < shot.width && same; ++x) {
                const platform::Rgb p = picture.Pixel(x / 2, y / 2);
                same = shot.At(x, y) == (std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
            }
        if (same) return true;
    }
    return false;
}

}  // namespace platform::window::testing
