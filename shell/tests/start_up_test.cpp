#include <gtest/gtest.h>

#include "platform/headless/headless_front_end.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "shell/apply.h"

namespace shell {
namespace {

// The start-up sets each service's state afresh: the video addresses from
// the mode, the keyboard's mouse detection and its flags.
TEST(StartUp, StartsTheVideoAndKeyboardServicesAfresh) {
    platform::HeadlessFrontEnd fe(platform::HeadlessFrontEnd::Options{.mouse = true});
    bool mouse = false, special = true;
    screen::FarAddress base{};
    fe.Run([&] {
        screen::LastKeyWasSpecial = true;
        screen::VideoBase = {};
        Start_Up_Services();
        mouse = screen::MousePresent;
        special = screen::LastKeyWasSpecial;
        base = screen::VideoBase;
    });
    EXPECT_TRUE(mouse);
    EXPECT_FALSE(special);
    EXPECT_EQ(base, (screen::FarAddress{0xB800, 0}));
}

}  // namespace
}  // namespace shell
