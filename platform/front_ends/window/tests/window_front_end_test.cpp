// The window front end without a display: SDL's dummy video driver, input
// pushed as SDL events, the speaker written to a file by SDL's disk audio
// driver.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/front_ends/repaint_schedule.h"
#include "platform/front_ends/window/window_front_end.h"
#include "platform/pc/machine.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace platform::window {
namespace {

// Desktops from small to large, each windowed and full screen, in both
// shapes: the window the picture opens in, and the picture's place.
TEST(PictureLayout, TheWindowOpensAtTheLargestWholeMultipleThatFitsAndThePictureFillsIt) {
    const struct {
        Size desktop;
        Size four_by_three, square;  // the window opened on it
    } cases[] = {
        {{800, 600}, {720, 540}, {720, 400}},       {{1024, 768}, {720, 540}, {720, 400}},
        {{1280, 720}, {720, 540}, {720, 400}},      {{1280, 1024}, {1067, 800}, {720, 400}},
        {{1366, 768}, {720, 540}, {720, 400}},      {{1440, 900}, {1067, 800}, {720, 400}},
        {{1600, 900}, {1067, 800}, {1440, 800}},    {{1920, 1080}, {1067, 800}, {1440, 800}},
        {{1920, 1200}, {1440, 1080}, {1440, 800}},  {{2560, 1440}, {1600, 1200}, {2160, 1200}},
        {{3440, 1440}, {1600, 1200}, {2160, 1200}}, {{3840, 2160}, {2160, 1620}, {2880, 1600}},
    };
    const Size picture{720, 400};
    for (const auto& c : cases) {
        for (const bool square : {false, true}) {
            SCOPED_TRACE(std::to_string(c.desktop.w) + "x" + std::to_string(c.desktop.h) +
                         (square ? " square" : " 4:3"));
            // Windowed: the expected size, inside the desktop, one side a
            // whole multiple, and the picture filling the whole window.
            const Size window = Window_Size(picture, c.desktop, square);
            const Size want = square ? c.square : c.four_by_three;
            EXPECT_EQ(window.w, want.w);
            EXPECT_EQ(window.h, want.h);
            EXPECT_TRUE(window.w % 720 == 0 || window.h % 400 == 0);
            EXPECT_EQ(Picture_Box(picture, window, square), (Box{0, 0, window.w, window.h}));
            // Full screen: the largest picture of its shape, touching two
            // edges, centred, its shape kept to the rounding.
            const Box full = Picture_Box(picture, c.desktop, square);
            EXPECT_TRUE(full.w == c.desktop.w || full.h == c.desktop.h);
            EXPECT_LE(full.w, c.desktop.w);
            EXPECT_LE(full.h, c.desktop.h);
            EXPECT_EQ(full.x, (c.desktop.w - full.w) / 2);
            EXPECT_EQ(full.y, (c.desktop.h - full.h) / 2);
            const int aw = square ? 720 : 4, ah = square ? 400 : 3;
            EXPECT_LE(std::abs(full.w * ah - full.h * aw), aw + ah);
        }
    }
    // On 1366x768 full screen the 4:3 picture is 1024x768, not 533x400.
    EXPECT_EQ(Picture_Box(picture, {1366, 768}, false), (Box{171, 0, 1024, 768}));
    // A window of another shape: bars only on one side, as wide as needed.
    EXPECT_EQ(Picture_Box(picture, {1500, 900}, true), (Box{0, 33, 1500, 833}));
    EXPECT_EQ(Picture_Box(picture, {720, 540}, false), (Box{0, 0, 720, 540}));
    // A desktop smaller than any whole multiple: what fits.
    EXPECT_EQ(Window_Size(picture, {640, 480}, false), (Size{533, 400}));
    EXPECT_EQ(Window_Size(picture, {500, 400}, false), (Size{450, 338}));
}

VgaPicture Test_Picture(int w, int h, std::uint32_t seed) {
    VgaPicture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
    for (std::size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = std::uint8_t((i * 2654435761u + seed) >> 13);
    return p;
}

std::vector<std::uint32_t> Scaled(const VgaPicture& p, Size out) {
    const AxisMap xs = Map_Axis(p.width, out.w), ys = Map_Axis(p.height, out.h);
    std::vector<std::uint32_t> pixels(std::size_t(out.w) * std::size_t(out.h));
    Scale_Picture(p, xs, ys, {0, 0, out.w, out.h}, pixels.data(), std::size_t(out.w));
    return pixels;
}

TEST(PictureLayout, WholeStepsAreDotForDotAndTheSmoothStepOnlyMixesNeighbours) {
    const VgaPicture p = Test_Picture(720, 400, 1);
    auto dot = [&](int x, int y) {
        const Rgb c = p.Pixel(x, y);
        return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
    };
    // Twice both ways: every dot a block of 2x2 pixels.
    const std::vector<std::uint32_t> twice = Scaled(p, {1440, 800});
    for (int y = 0; y < 800; y += 7)
        for (int x = 0; x < 1440; x += 3) ASSERT_EQ(twice[std::size_t(y) * 1440 + std::size_t(x)], dot(x / 2, y / 2));
    // 4:3 at 1067x800: rows dot for dot; across, two steps (1440) smoothed
    // down, so a pixel mixes at most the two dots beside each other, and
    // most pixels are one dot's colour.
    const AxisMap xs = Map_Axis(720, 1067), ys = Map_Axis(400, 800);
    int pure = 0;
    for (int x = 0; x < 1067; ++x) {
        ASSERT_LE(xs.second[std::size_t(x)] - xs.first[std::size_t(x)], 1);
        if (xs.weight[std::size_t(x)] == 0) ++pure;
    }
    EXPECT_GT(pure, 1067 / 3);
    for (int y = 0; y < 800; ++y) ASSERT_EQ(ys.weight[std::size_t(y)], 0);
    // A smaller window than the picture still shows all of it.
    const AxisMap small = Map_Axis(720, 533);
    EXPECT_EQ(small.first.front(), 0);
    EXPECT_GE(small.second.back(), 718);
}

// Every pixel, whole or in parts, is what the axis maps say it is: the
// two dots across mixed in each channel, rounded, then the two rows mixed
// the same way.
TEST(PictureLayout, EveryPixelIsItsDotsMixedByTheAxisMaps) {
    const VgaPicture p = Test_Picture(720, 400, 7);
    auto mix = [](std::uint32_t a, std::uint32_t b, std::uint32_t w) {
        std::uint32_t r = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            r |= ((ca * (256 - w) + cb * w + 128) >> 8) << shift;
        }
        return r;
    };
    auto dot = [&](int x, int y) {
        const Rgb c = p.Pixel(x, y);
        return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
    };
    for (const Size out : {Size{720, 540}, Size{1067, 800}, Size{1440, 800}, Size{533, 400}, Size{1024, 768},
                           Size{1500, 833}, Size{360, 200}, Size{2160, 1620}}) {
        SCOPED_TRACE(std::to_string(out.w) + "x" + std::to_string(out.h));
        const AxisMap xs = Map_Axis(720, out.w), ys = Map_Axis(400, out.h);
        auto want = [&](int x, int y) {
            const std::size_t px = std::size_t(x), py = std::size_t(y);
            auto across = [&](int row) { return mix(dot(xs.first[px], row), dot(xs.second[px], row), xs.weight[px]); };
            return mix(across(ys.first[py]), across(ys.second[py]), ys.weight[py]);
        };
        const std::vector<std::uint32_t> whole = Scaled(p, out);
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x)
                ASSERT_EQ(whole[std::size_t(y) * std::size_t(out.w) + std::size_t(x)], want(x, y))
                    << "pixel " << x << "," << y;
        // Parts starting anywhere, one row or column among them.
        for (const Box part : {Box{0, 0, 1, 1}, Box{3, 5, 17, 1}, Box{out.w / 3, out.h / 2, 1, 29},
                               Box{out.w - 11, out.h - 13, 11, 13}}) {
            std::vector<std::uint32_t> pixels(std::size_t(part.w) * std::size_t(part.h));
            Scale_Picture(p, xs, ys, part, pixels.data(), std::size_t(part.w));
            for (int y = 0; y < part.h; ++y)
                for (int x = 0; x < part.w; ++x)
                    ASSERT_EQ(pixels[std::size_t(y) * std::size_t(part.w) + std::size_t(x)],
                              want(part.x + x, part.y + y));
        }
    }
}

TEST(PictureLayout, AChangedCellRedrawsOnlyThePixelsThatShowIt) {
    for (const Size out : {Size{1440, 800}, Size{1067, 800}, Size{720, 540}, Size{2160, 1620}}) {
        SCOPED_TRACE(std::to_string(out.w) + "x" + std::to_string(out.h));
        VgaPicture a = Test_Picture(720, 400, 1), b = a;
        // One cell (9x16 dots at column 40, row 12) changes.
        const Box cell{40 * 9, 12 * 16, 9, 16};
        for (int y = cell.y; y < cell.y + cell.h; ++y)
            for (int x = cell.x; x < cell.x + cell.w; ++x) b.rgb[(std::size_t(y) * 720 + std::size_t(x)) * 3] ^= 0xFF;
        const std::vector<std::uint32_t> before = Scaled(a, out), after = Scaled(b, out);
        const AxisMap xs = Map_Axis(720, out.w), ys = Map_Axis(400, out.h);
        const Box redraw = Pixels_Of_Dots(xs, ys, cell);
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x)
                if (before[std::size_t(y) * std::size_t(out.w) + std::size_t(x)] !=
                    after[std::size_t(y) * std::size_t(out.w) + std::size_t(x)]) {
                    ASSERT_TRUE(x >= redraw.x && x < redraw.x + redraw.w && y >= redraw.y && y < redraw.y + redraw.h)
                        << "pixel " << x << "," << y << " changed outside the redrawn part";
                }
        // Not much more than the cell's own pixels.
        EXPECT_LE(redraw.w, 9 * out.w / 720 + 3);
        EXPECT_LE(redraw.h, 16 * out.h / 400 + 3);
        // Drawn alone, that part is what the whole picture has there.
        std::vector<std::uint32_t> part(std::size_t(redraw.w) * std::size_t(redraw.h));
        Scale_Picture(b, xs, ys, redraw, part.data(), std::size_t(redraw.w));
        for (int y = 0; y < redraw.h; ++y)
            for (int x = 0; x < redraw.w; ++x)
                ASSERT_EQ(part[std::size_t(y) * std::size_t(redraw.w) + std::size_t(x)],
                          after[std::size_t(redraw.y + y) * std::size_t(out.w) + std::size_t(redraw.x + x)]);
    }
}

// SDL reads its drivers from the environment when it starts.
struct DummyDisplay {
    DummyDisplay() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

void Push_Key(SDL_Scancode code, std::uint16_t mod, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void Push_Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    SDL_PushEvent(&e);
}

std::uint16_t Read_Bios_Key() {
    InterruptRegisters r;
    r.AX = 0x0000;
    The_Machine().Call_Interrupt(0x16, r);
    return r.AX;
}

TEST(WindowInput, KeysBecomeBiosWordsByThePhysicalKeyTable) {
    DummyDisplay display;
    WindowOptions options;
    options.wait_at_end = false;
    WindowFrontEnd front_end(options);
    std::string error;
    ASSERT_TRUE(front_end.Open("test", error)) << error;
    std::vector<std::uint16_t> words;
    ProgramResult result = Run_Program(front_end, {}, [&] {
        Push_Key(SDL_SCANCODE_A, KMOD_NONE);
        Push_Text("a");  // the letter comes with the text input
        Push_Key(SDL_SCANCODE_A, KMOD_LSHIFT);
        Push_Text("A");
        Push_Key(SDL_SCANCODE_X, KMOD_LALT);
        Push_Text("x");  // Alt-X: the text that follows is not typed
        Push_Key(SDL_SCANCODE_TAB, KMOD_LSHIFT);
        Push_Key(SDL_SCANCODE_LEFT, KMOD_LCTRL);
        Push_Key(SDL_SCANCODE_RIGHT, KMOD_RCTRL);
        Push_Key(SDL_SCANCODE_F10, KMOD_NONE);
        Push_Key(SDL_SCANCODE_F12, KMOD_LALT);
        Push_Key(SDL_SCANCODE_E, KMOD_NONE);
        Push_Text("\xC3\xA9");                   // e acute through a dead key: CP437 82h
        Push_Key(SDL_SCANCODE_KP_1, KMOD_LALT);  // Alt with keypad 1, 9, 6: 196
        Push_Key(SDL_SCANCODE_KP_9, KMOD_LALT);
        Push_Key(SDL_SCANCODE_KP_6, KMOD_LALT);
        Push_Key(SDL_SCANCODE_LALT, KMOD_NONE, false);
        Push_Key(SDL_SCANCODE_KP_7, KMOD_NUM);  // Num Lock on: the digit with the text input
        Push_Text("7");
        Push_Key(SDL_SCANCODE_KP_7, KMOD_NONE);    // off: Home
        Push_Key(SDL_SCANCODE_RETURN, KMOD_LALT);  // full screen: not a key for the program
        Push_Key(SDL_SCANCODE_ESCAPE, KMOD_NONE);
        for (;;) {
            std::uint16_t w = Read_Bios_Key();
            words.push_back(w);
            if (w == 0x011B) break;
        }
    });
    front_end.Close();
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<std::uint16_t> expected = {0x1E61, 0x1E41, 0x2D00, 0x0F00, 0x7300, 0x7400, 0x4400,
                                                 0x8C00, 0x1282, 0x00C4, 0x4737, 0x4700, 0x011B};
    EXPECT_EQ(words, expected);
}

TEST(WindowInput, MouseMovesInMousePixelsAndButtonsAreHeld) {
    DummyDisplay display;
    WindowOptions options;
    options.square_pixels = true;
    options.wait_at_end = false;
    WindowFrontEnd front_end(options);
    std::string error;
    ASSERT_TRUE(front_end.Open("test", error)) << error;
    ProgramResult result = Run_Program(front_end, {}, [&] {
        Machine& m = The_Machine();
        // Draw once so that the picture's place in the window is known.
        Delay(20);
        int w = 0, h = 0;
        SDL_GetWindowSize(SDL_GetWindowFromID(1), &w, &h);
        const Box rect = Picture_Box({720, 400}, {w, h}, true);
        // Not the program's until a click on the picture takes it; that
        // click is not the program's either.
        SDL_Event take{};
        take.type = SDL_MOUSEBUTTONDOWN;
        take.button.button = SDL_BUTTON_LEFT;
        take.button.x = rect.x + rect.w / 2;
        take.button.y = rect.y + rect.h / 2;
        SDL_PushEvent(&take);
        take.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&take);
        Delay(20);
        EXPECT_TRUE(front_end.Mouse_Taken());
        m.Mouse_Move_To(100, 100);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = rect.w / 80;  // one text cell: 8 mouse pixels
        e.motion.yrel = rect.h / 25;
        SDL_PushEvent(&e);
        SDL_Event b{};
        b.type = SDL_MOUSEBUTTONDOWN;
        b.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&b);
        Delay(20);
        EXPECT_EQ(m.Mouse_X(), 108);
        EXPECT_EQ(m.Mouse_Y(), 108);
        InterruptRegisters r;
        r.AX = 0x0003;
        m.Call_Interrupt(0x33, r);
        EXPECT_EQ(r.BX, 1);  // held
        b.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&b);
        Delay(20);
        r = {};
        r.AX = 0x0003;
        m.Call_Interrupt(0x33, r);
        EXPECT_EQ(r.BX, 0);
    });
    front_end.Close();
    EXPECT_EQ(result.exit_status, 0);
}

void Push_Window_Event(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = std::uint8_t(what);
    e.window.windowID = 1;
    SDL_PushEvent(&e);
}

void Push_Click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
}

TEST(WindowInput, ThePointerIsTakenOnlyByAClickOnThePictureAndCtrlAltOrLeavingLetsItGo) {
    DummyDisplay display;
    WindowOptions options;
    options.wait_at_end = false;
    WindowFrontEnd front_end(options);
    std::string error;
    ASSERT_TRUE(front_end.Open("test", error)) << error;
    ProgramResult result = Run_Program(front_end, {}, [&] {
        Machine& m = The_Machine();
        SDL_Window* window = SDL_GetWindowFromID(1);
        Delay(20);
        // A window of another shape than the picture: bars above and below.
        SDL_SetWindowSize(window, 800, 900);
        Delay(40);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const Box picture = Picture_Box({720, 400}, {w, h}, false);
        ASSERT_GT(picture.y, 0);
        // Focus by keyboard (Alt-Tab): the pointer stays free, and moving
        // it over the window is nothing to the program.
        Push_Window_Event(SDL_WINDOWEVENT_FOCUS_GAINED);
        m.Mouse_Move_To(100, 100);
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.xrel = 50;
        move.motion.yrel = 50;
        SDL_PushEvent(&move);
        Delay(20);
        EXPECT_FALSE(front_end.Mouse_Taken());
        EXPECT_FALSE(SDL_GetRelativeMouseMode());
        EXPECT_EQ(m.Mouse_X(), 100);
        // A click on a bar: still free.
        Push_Click(w / 2, picture.y / 2);
        Delay(20);
        EXPECT_FALSE(front_end.Mouse_Taken());
        // On the picture: taken, and the click is not a button for the program.
        Push_Click(w / 2, h / 2);
        Delay(20);
        EXPECT_TRUE(front_end.Mouse_Taken());
        InterruptRegisters r;
        r.AX = 0x0005;  // button presses of the left button
        r.BX = 0;
        m.Call_Interrupt(0x33, r);
        EXPECT_EQ(r.BX, 0);
        std::string title = SDL_GetWindowTitle(window);
        EXPECT_NE(title.find("Ctrl-Alt"), std::string::npos) << title;
        // Ctrl and Alt together let it go, and type nothing.
        Push_Key(SDL_SCANCODE_LCTRL, KMOD_LCTRL);
        Push_Key(SDL_SCANCODE_LALT, KMOD_LCTRL | KMOD_LALT);
        Delay(20);
        EXPECT_FALSE(front_end.Mouse_Taken());
        EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), "test");
        // Taken again, then another window gets the focus: free.
        Push_Click(w / 2, h / 2);
        Delay(20);
        EXPECT_TRUE(front_end.Mouse_Taken());
        Push_Window_Event(SDL_WINDOWEVENT_FOCUS_LOST);
        Delay(20);
        EXPECT_FALSE(front_end.Mouse_Taken());
        EXPECT_FALSE(Key_Pressed());
    });
    front_end.Close();
    EXPECT_EQ(result.exit_status, 0);
}

TEST(WindowInput, ClosingTheWindowIsTheBreak) {
    DummyDisplay display;
    WindowOptions options;
    options.wait_at_end = false;
    WindowFrontEnd front_end(options);
    std::string error;
    ASSERT_TRUE(front_end.Open("test", error)) << error;
    bool returned = false;
    ProgramResult result = Run_Program(front_end, {}, [&] {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        Read_Bios_Key();  // a program waiting for a key, not writing to the console
        returned = true;
    });
    front_end.Close();
    EXPECT_FALSE(returned);
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_TRUE(front_end.Closed_By_User());
}

TEST(WindowInput, CtrlCIsTheBreakAtTheNextConsoleRead) {
    DummyDisplay display;
    WindowOptions options;
    options.wait_at_end = false;
    WindowFrontEnd front_end(options);
    std::string error;
    ASSERT_TRUE(front_end.Open("test", error)) << error;
    bool returned = false;
    ProgramResult result = Run_Program(front_end, {}, [&] {
        Push_Key(SDL_SCANCODE_C, KMOD_LCTRL);
        Push_Text("c");  // not typed: the key is the break
        Read_Key();
        returned = true;
    });
    front_end.Close();
    EXPECT_FALSE(returned);
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_FALSE(front_end.Closed_By_User());
}

TEST(WindowDisplay, AltEnterSwitchesFullScreenBothWays) {
    DummyDisplay display;
    WindowOptions options;
    options.wait_at_end = false;
    WindowFrontEnd front_end(options);
    std::string error;
    ASSERT_TRUE(front_end.Open("test", error)) << error;
    Uint32 during = 0, after = 0;
    Run_Program(front_end, {}, [&] {
        SDL_Window* window = SDL_GetWindowFromID(1);
        Push_Key(SDL_SCANCODE_RETURN, KMOD_LALT);
        Delay(20);
        during = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        Push_Key(SDL_SCANCODE_RETURN, KMOD_RALT);
        Delay(20);
        after = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        EXPECT_FALSE(Key_Pressed());  // the program never sees the key
    });
    front_end.Close();
    EXPECT_EQ(during, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_EQ(after, 0u);
}

TEST(RepaintSchedule, DrawsAgainOnlyForChangesAndBlinkPhasesThatShow) {
    // Frames of 1/70 s: the cursor turns every 8 (114286 us), blinking
    // text every 16 (228572 us).
    RepaintSchedule still;
    EXPECT_TRUE(still.Due(0, 0));  // nothing shown yet
    still.Shown(5, 0, {});
    EXPECT_FALSE(still.Due(5, 0));
    EXPECT_FALSE(still.Due(5, 3600000000ull));     // an hour later: nothing to draw
    EXPECT_EQ(still.Next_Change_Us(1000), ~0ull);  // so the front end sleeps until input
    EXPECT_TRUE(still.Due(6, 10));                 // the screen changed
    still.Invalidate();
    EXPECT_TRUE(still.Due(5, 10));  // the window lost its picture

    RepaintSchedule cursor;
    cursor.Shown(5, 0, {.cursor = true});
    EXPECT_EQ(cursor.Next_Change_Us(0), 114286u);
    EXPECT_FALSE(cursor.Due(5, 114285));
    EXPECT_TRUE(cursor.Due(5, 114286));
    cursor.Shown(5, 114286, {.cursor = true});
    EXPECT_EQ(cursor.Next_Change_Us(114286), 228572u);

    RepaintSchedule text;
    text.Shown(5, 0, {.text = true});
    EXPECT_FALSE(text.Due(5, 114286));  // a cursor phase, not one of the text's
    EXPECT_EQ(text.Next_Change_Us(0), 228572u);
    EXPECT_TRUE(text.Due(5, 228572));

    RepaintSchedule both;
    both.Shown(5, 120000, {.cursor = true, .text = true});
    EXPECT_EQ(both.Next_Change_Us(120000), 228572u);  // both turn at frame 16
}

// What a shell command wrote to its output, and how it ended.
struct CommandRun {
    std::string output;
    int status = -1;
};
CommandRun Run_Command(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    run.status = pclose(pipe);
    return run;
}

// The samples SDL's disk audio driver wrote: signed 16-bit, mono, 48 kHz.
std::vector<std::int16_t> Read_Samples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The beep at once, and after a silence long enough for the sound device
// to rest (closed, its thread stopped): the tone opens it again and still
// sounds whole.  (SDL's disk driver starts its file afresh at every
// opening, so the file holds the last opening's samples.)
TEST(WindowSpeaker, TheBeepIsA750HzSquareWaveFor150MsAlsoAfterTheDeviceRested) {
    const struct {
        const char* option;
        unsigned long long openings;
    } cases[] = {{"--beep-and-end", 1}, {"--rest-beep-and-end", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        char dir[] = "/tmp/window_audio_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string file = std::string(dir) + "/speaker.raw";
        const std::string figures = std::string(dir) + "/figures.txt";
        const std::string command = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=") +
                                    file + " WINDOW_BENCH_FIGURES=" + figures + " '" WINDOW_DEMO_PATH "' " + c.option +
                                    " 2>/dev/null";
        const CommandRun demo = Run_Command(command);
        const std::string& output = demo.output;
        ASSERT_TRUE(WIFEXITED(demo.status));
        EXPECT_EQ(WEXITSTATUS(demo.status), 0);
        unsigned long long held_us = 0;
        ASSERT_EQ(std::sscanf(output.c_str(), "tone held %llu us", &held_us), 1) << output;
        std::ifstream figures_in(figures);
        const std::string said((std::istreambuf_iterator<char>(figures_in)), std::istreambuf_iterator<char>());
        const std::size_t at = said.find("the speaker opened ");
        unsigned long long openings = 0;
        ASSERT_NE(at, std::string::npos) << said;
        ASSERT_EQ(std::sscanf(said.c_str() + at, "the speaker opened %llu times", &openings), 1) << said;
        EXPECT_EQ(openings, c.openings);
        // The program held the tone for its 150 ms delay; a busy machine
        // can wake it late, and the sound must then last as long as it was
        // held.
        EXPECT_GE(held_us, 150000u);
        const std::vector<std::int16_t> samples = Read_Samples(file);
        std::remove(file.c_str());
        std::remove(figures.c_str());
        rmdir(dir);
        ASSERT_FALSE(samples.empty());
        std::size_t first = 0;
        while (first < samples.size() && samples[first] == 0) ++first;
        std::size_t last = samples.size();
        while (last > first && samples[last - 1] == 0) --last;
        ASSERT_LT(first, last) << "no tone in " << samples.size() << " samples";
        // As long as the program held it (150 ms is 7200 samples at 48 kHz),
        // give or take a millisecond.
        EXPECT_NEAR(double(last - first), double(held_us) * 48000.0 / 1e6, 48.0);
        EXPECT_NEAR(double(last - first), 7200.0, 48.0 + (double(held_us) - 150000.0) * 0.048);
        // Only the two levels of a square wave, a period of 64 samples
        // (750 Hz), high and low halves alike.
        std::size_t high = 0, edges = 0;
        for (std::size_t i = first; i < last; ++i) {
            ASSERT_TRUE(samples[i] == 6000 || samples[i] == -6000) << i << ": " << samples[i];
            if (samples[i] > 0) ++high;
            if (i > first && samples[i] != samples[i - 1]) ++edges;
        }
        EXPECT_NEAR(double(high) / double(last - first), 0.5, 0.01);
        const double hz = double(edges) / 2.0 / (double(last - first) / 48000.0);
        EXPECT_NEAR(hz, 750.0, 8.0);
    }
}

// When the device rests and opens again, on the program's clock (here a
// clock of the test's own): SDL's dummy driver plays the buffers.
TEST(WindowSpeaker, TheDeviceRestsAfterTwoSilentSecondsAndAToneOpensItAgain) {
    DummyDisplay drivers;
    std::atomic<std::uint64_t> now{1000};
    SpeakerAudio speaker([&] { return now.load(); });
    ASSERT_TRUE(speaker.Open());
    ASSERT_TRUE(speaker.Is_Playing());
    EXPECT_EQ(speaker.Opens(), 1u);
    // Silent from the opening on.
    EXPECT_EQ(speaker.Rest_Due_Us(), 1000 + SpeakerAudio::RestAfterUs);
    EXPECT_FALSE(speaker.Rest_If_Due(1000 + SpeakerAudio::RestAfterUs - 1));
    EXPECT_TRUE(speaker.Is_Playing());
    // A tone never rests, however long it lasts; the silence after it
    // counts from its end.
    now = 500000;
    speaker.Set_Tone(now, 440);
    EXPECT_EQ(speaker.Rest_Due_Us(), ~0ull);
    EXPECT_FALSE(speaker.Rest_If_Due(1000000000));
    EXPECT_TRUE(speaker.Is_Playing());
    now = 650000;
    speaker.Set_Tone(now, 0);
    EXPECT_EQ(speaker.Rest_Due_Us(), 650000 + SpeakerAudio::RestAfterUs);
    // It rests once the sound thread has played both changes (it is asked
    // again a little later while they wait).
    now = 650000 + SpeakerAudio::RestAfterUs;
    bool rested = false;
    for (int i = 0; i < 1000 && !rested; ++i) {
        rested = speaker.Rest_If_Due(now);
        if (!rested) {
            now += 100000;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(rested);
    EXPECT_FALSE(speaker.Is_Playing());
    EXPECT_TRUE(speaker.Is_Open());
    EXPECT_EQ(speaker.Rest_Due_Us(), ~0ull);
    // Silence keeps it resting; a tone opens it.
    speaker.Set_Tone(now, 0);
    EXPECT_FALSE(speaker.Is_Playing());
    speaker.Set_Tone(now, 750);
    EXPECT_TRUE(speaker.Is_Playing());
    EXPECT_EQ(speaker.Opens(), 2u);
    speaker.Close();
    EXPECT_FALSE(speaker.Is_Open());
    speaker.Set_Tone(now, 440);  // closed for good: nothing opens
    EXPECT_FALSE(speaker.Is_Playing());
}

TEST(WindowSpeaker, WithoutASoundDeviceTheProgramRunsSilentlyAndWritesNothing) {
    // SDL's own choice of driver, and the system's sound library by name:
    // on a machine without a sound card both find none, and the library's
    // reports must not reach the terminal.
    for (const char* driver : {"", "alsa", "no_such_driver"}) {
        SCOPED_TRACE(std::string("SDL_AUDIODRIVER=") + driver);
        const std::string command =
            std::string("env -u SDL_AUDIODRIVER ") + (*driver ? std::string("SDL_AUDIODRIVER=") + driver + " " : "") +
            "SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" WINDOW_DEMO_PATH "' --beep-and-end 2>&1 >/dev/null";
        const CommandRun demo = Run_Command(command);
        ASSERT_TRUE(WIFEXITED(demo.status));
        EXPECT_EQ(WEXITSTATUS(demo.status), 0);
        EXPECT_EQ(demo.output, "");
    }
}

}  // namespace
}  // namespace platform::window
