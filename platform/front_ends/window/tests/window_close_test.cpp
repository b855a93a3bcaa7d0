// Closing apply's window, on SDL's dummy display: during the closing fades
// (they finish, the credits stay, status 0), in a form with typed answers
// (asked first) and in an empty form (not asked).  Input is pushed as SDL
// events when the program waits at the screen it is meant for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/front_ends/window/window_front_end.h"
#include "platform/pc/machine.h"
#include "platform/run_time/program.h"
#include "shell/apply.h"

namespace platform::window {
namespace {

std::string Row_Text(const Machine& m, int row) {
    std::string text;
    for (int c = 0; c < 80; ++c) text += char(m.Read_Byte(0xB8000 + std::uint32_t(row * 80 + c) * 2));
    return text;
}

bool Screen_Shows(const Machine& m, const std::string& what) {
    for (int row = 0; row < 25; ++row)
        if (Row_Text(m, row).find(what) != std::string::npos) return true;
    return false;
}

void Push_Key(SDL_Scancode code, std::uint16_t mod, const char* text = nullptr) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        std::snprintf(t.text.text, sizeof t.text.text, "%s", text);
        SDL_PushEvent(&t);
    }
}

void Push_Close() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// The window front end, with a script step run whenever the program waits
// for input and one at every palette write.
class ScriptedWindow : public WindowFrontEnd {
public:
    using WindowFrontEnd::WindowFrontEnd;
    std::function<void(Machine&)> on_idle, on_palette, on_end;
    void Idle(Machine& m) override {
        if (on_idle) on_idle(m);
        WindowFrontEnd::Idle(m);
    }
    void Palette_Written(Machine& m) override {
        if (on_palette) on_palette(m);
        WindowFrontEnd::Palette_Written(m);
    }
    void Program_Ended(Machine& m, int status) override {
        if (on_end) on_end(m);
        WindowFrontEnd::Program_Ended(m, status);
    }
};

class WindowClose : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

constexpr const char* MenuStatus = "[ALT-X] = EXiT";

TEST_F(WindowClose, DuringTheClosingFadesTheyFinishAndTheCreditsShowWithStatusZero) {
    WindowOptions options;
    options.wait_at_end = false;
    ScriptedWindow window(options);
    std::string error;
    ASSERT_TRUE(window.Open("apply", error)) << error;
    bool alt_x = false, closed = false, credits = false;
    std::uint32_t palette_sum = 0;
    window.on_idle = [&](Machine& m) {
        if (!alt_x && Screen_Shows(m, MenuStatus)) {
            Push_Key(SDL_SCANCODE_X, KMOD_LALT, "x");
            alt_x = true;
        }
    };
    window.on_palette = [&](Machine&) {
        // The first step of the fade-out: the window is closed.
        if (alt_x && !closed) {
            Push_Close();
            closed = true;
        }
    };
    window.on_end = [&](Machine& m) {
        credits = Screen_Shows(m, "ZEALOTS OF RENAiSSANCE");
        for (std::uint8_t v : m.Display().dac.rgb) palette_sum += v;
    };
    const ProgramResult result = Run_Program(window, {}, shell::Apply_Main);
    window.Close();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(window.Closed_By_User());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(credits) << "the credits are not on the screen at the end";
    EXPECT_GT(palette_sum, 0u) << "the fade-in did not run";
}

// Apply's coder form, reached from the menu; Typed is typed into its first
// field, then the window is closed (twice if the first is refused).
struct FormClose {
    int asked = 0;
    int status = -1;
    bool form_left_open = false;
};

FormClose Close_In_Form(const char* typed, std::function<bool(int)> answer) {
    WindowOptions options;
    options.wait_at_end = false;
    FormClose out;
    options.confirm_close = [&] { return answer(++out.asked); };
    ScriptedWindow window(options);
    std::string error;
    if (!window.Open("apply", error)) {
        ADD_FAILURE() << error;
        return out;
    }
    enum { Menu, Form, Typed, Closed, ClosedAgain } step = Menu;
    window.on_idle = [&](Machine& m) {
        switch (step) {
            case Menu:
                if (Screen_Shows(m, MenuStatus)) {
                    Push_Key(SDL_SCANCODE_RETURN, KMOD_NONE);
                    step = Form;
                }
                break;
            case Form:
                if (Screen_Shows(m, "[F10] SAVE")) {
                    for (const char* c = typed; *c; ++c) {
                        const char s[2] = {*c, 0};
                        Push_Key(SDL_Scancode(SDL_SCANCODE_A + (*c | 0x20) - 'a'), KMOD_NONE, s);
                    }
                    step = Typed;
                }
                break;
            case Typed:
                Push_Close();
                step = Closed;
                break;
            case Closed:
                // Still running after the first close: the user kept the form.
                out.form_left_open = true;
                Push_Close();
                step = ClosedAgain;
                break;
            case ClosedAgain:
                break;
        }
    };
    out.status = Run_Program(window, {}, shell::Apply_Main).exit_status;
    window.Close();
    return out;
}

TEST_F(WindowClose, WithTypedAnswersItAsksFirstAndKeepsTheFormWhenTold) {
    const FormClose kept = Close_In_Form("zor", [](int asked) { return asked >= 2; });
    EXPECT_EQ(kept.asked, 2);
    EXPECT_TRUE(kept.form_left_open);
    EXPECT_EQ(kept.status, 255);
}

TEST_F(WindowClose, AnEmptyFormClosesWithoutAQuestion) {
    const FormClose empty = Close_In_Form("", [](int) { return false; });
    EXPECT_EQ(empty.asked, 0);
    EXPECT_FALSE(empty.form_left_open);
    EXPECT_EQ(empty.status, 255);
}

}  // namespace
}  // namespace platform::window
