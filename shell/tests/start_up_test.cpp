#include <gtest/gtest.h>

#include "fields/fields.h"
#include "platform/front_ends/headless/headless_front_end.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/apply.h"

namespace shell {
namespace {

// The start-up sets each service's state afresh: the video addresses from
// the mode, the keyboard's mouse detection and its flags, the window
// stack and the screen rows.
TEST(StartUp, StartsTheVideoKeyboardAndWindowServicesAfresh) {
    platform::HeadlessFrontEnd fe(platform::HeadlessFrontEnd::Options{.mouse = true});
    bool mouse = false, special = true;
    screen::FarAddress base{};
    int windows = -1, rows = 0, error = -1;
    fe.Run([&] {
        screen::LastKeyWasSpecial = true;
        screen::VideoBase = {};
        screen::WindowCount = 3;
        screen::WindowError = 1;
        screen::ScreenRows = 0;
        Start_Up_Services();
        windows = screen::WindowCount;
        rows = screen::ScreenRows;
        error = screen::WindowError;
        mouse = screen::MousePresent;
        special = screen::LastKeyWasSpecial;
        base = screen::VideoBase;
    });
    EXPECT_TRUE(mouse);
    EXPECT_FALSE(special);
    EXPECT_EQ(base, (screen::FarAddress{0xB800, 0}));
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(rows, 25);
    EXPECT_EQ(error, 0);
}

// The field engine starts without a table, after the window service whose
// screen rows it lays its fields out in.
TEST(StartUp, StartsTheFieldEngineWithoutATable) {
    platform::HeadlessFrontEnd fe;
    bool ready = true;
    fields::FieldTable* table = nullptr;
    fe.Run([&] {
        Start_Up_Services();
        fields::Create_Fields(2);
        Start_Up_Services();
        ready = fields::EngineReady;
        table = fields::Table;
    });
    EXPECT_FALSE(ready);
    EXPECT_EQ(table, nullptr);
}

}  // namespace
}  // namespace shell
