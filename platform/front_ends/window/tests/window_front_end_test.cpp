// The window front end without a display: SDL's dummy video driver, input
// pushed as SDL events, the speaker written to a file by SDL's disk audio
// driver.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/front_ends/repaint_schedule.h"
#include "platform/front_ends/window/window_front_end.h"
#include "platform/pc/machine.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace platform::window {
namespace {

TEST(PictureRect, WholeStepsForSquarePixelsAndFourByThreeOtherwise) {
    const struct {
        int w, h;
        bool square;
        SDL_Rect rect;
    } cases[] = {
        {720, 400, true, {0, 0, 720, 400}},
        {1440, 800, true, {0, 0, 1440, 800}},
        {1500, 900, true, {30, 50, 1440, 800}},   // two whole steps, centred
        {1439, 900, true, {359, 250, 720, 400}},  // one step short of two
        {360, 400, true, {0, 100, 360, 200}},     // smaller than the picture: its shape kept
        {1067, 800, false, {0, 0, 1067, 800}},    // 4:3 with twice the height
        {1280, 1024, false, {106, 112, 1067, 800}},  // height snapped to a whole multiple
        {720, 540, false, {93, 70, 533, 400}},
        {400, 300, false, {0, 0, 400, 300}},      // below one step: 4:3 as it comes
    };
    for (const auto& c : cases) {
        const SDL_Rect r = Picture_Rect(720, 400, c.w, c.h, c.square);
        EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({c.rect.x, c.rect.y, c.rect.w, c.rect.h}))
            << c.w << "x" << c.h << " square " << c.square;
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
        Push_Text("a");                               // the letter comes with the text input
        Push_Key(SDL_SCANCODE_A, KMOD_LSHIFT);
        Push_Text("A");
        Push_Key(SDL_SCANCODE_X, KMOD_LALT);
        Push_Text("x");                               // Alt-X: the text that follows is not typed
        Push_Key(SDL_SCANCODE_TAB, KMOD_LSHIFT);
        Push_Key(SDL_SCANCODE_LEFT, KMOD_LCTRL);
        Push_Key(SDL_SCANCODE_RIGHT, KMOD_RCTRL);
        Push_Key(SDL_SCANCODE_F10, KMOD_NONE);
        Push_Key(SDL_SCANCODE_F12, KMOD_LALT);
        Push_Key(SDL_SCANCODE_E, KMOD_NONE);
        Push_Text("\xC3\xA9");                        // e acute through a dead key: CP437 82h
        Push_Key(SDL_SCANCODE_KP_1, KMOD_LALT);       // Alt with keypad 1, 9, 6: 196
        Push_Key(SDL_SCANCODE_KP_9, KMOD_LALT);
        Push_Key(SDL_SCANCODE_KP_6, KMOD_LALT);
        Push_Key(SDL_SCANCODE_LALT, KMOD_NONE, false);
        Push_Key(SDL_SCANCODE_KP_7, KMOD_NUM);        // Num Lock on: the digit with the text input
        Push_Text("7");
        Push_Key(SDL_SCANCODE_KP_7, KMOD_NONE);       // off: Home
        Push_Key(SDL_SCANCODE_RETURN, KMOD_LALT);     // full screen: not a key for the program
        Push_Key(SDL_SCANCODE_ESCAPE, KMOD_NONE);
        for (;;) {
            std::uint16_t w = Read_Bios_Key();
            words.push_back(w);
            if (w == 0x011B) break;
        }
    });
    front_end.Close();
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<std::uint16_t> expected = {0x1E61, 0x1E41, 0x2D00, 0x0F00, 0x7300, 0x7400, 0x4400, 0x8C00,
                                                 0x1282, 0x00C4, 0x4737, 0x4700, 0x011B};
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
        const SDL_Rect rect = Picture_Rect(720, 400, w, h, true);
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
    EXPECT_FALSE(still.Due(5, 3600000000ull));  // an hour later: nothing to draw
    EXPECT_EQ(still.Next_Change_Us(1000), ~0ull);  // so the front end sleeps until input
    EXPECT_TRUE(still.Due(6, 10));   // the screen changed
    still.Invalidate();
    EXPECT_TRUE(still.Due(5, 10));   // the window lost its picture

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

// The samples SDL's disk audio driver wrote: signed 16-bit, mono, 48 kHz.
std::vector<std::int16_t> Read_Samples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST(WindowSpeaker, TheBeepIsA750HzSquareWaveFor150Ms) {
    char dir[] = "/tmp/window_audio_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/speaker.raw";
    const std::string command = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=") + file +
                                " '" WINDOW_DEMO_PATH "' --beep-and-end 2>/dev/null";
    std::string output;
    FILE* demo = popen(command.c_str(), "r");
    ASSERT_NE(demo, nullptr);
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, demo)) output += buffer;
    const int status = pclose(demo);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    unsigned long long held_us = 0;
    ASSERT_EQ(std::sscanf(output.c_str(), "tone held %llu us", &held_us), 1) << output;
    // The program held the tone for its 150 ms delay; a busy machine can
    // wake it late, and the sound must then last as long as it was held.
    EXPECT_GE(held_us, 150000u);
    const std::vector<std::int16_t> samples = Read_Samples(file);
    std::remove(file.c_str());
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
    // Only the two levels of a square wave, a period of 64 samples (750 Hz),
    // high and low halves alike.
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

TEST(WindowSpeaker, WithoutASoundDeviceTheProgramRunsSilently) {
    const std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=no_such_driver '" WINDOW_DEMO_PATH "' --beep-and-end 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform::window
