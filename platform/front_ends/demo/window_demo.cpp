// A small program for trying the window front end by hand and for its
// end-to-end tests: the 256 glyphs of the font in use, the 16 colours, a
// blinking word, the cursor in a field, and every key read written to
// standard output as its BIOS word (four hex digits a line), shown on
// screen too.
//
//   Esc  ends (exit status 0)           b  a 750 Hz tone for 150 ms
//   g    gives code 41h ('A') a glyph of our own (a box), as a program's
//        character set would
//   f    fades the screen out to half and back
//   h    a still screen (no cursor, the blinking word steady) or back
//
// Its own options (besides the window's --square-pixels, --full-screen):
//   --beep-and-end   plays the tone once, prints how long it was held and
//                    ends (status 0), for a display without input
//   --rest-beep-and-end  the same after two and a half silent seconds, in
//                    which the speaker's sound device rests
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/front_ends/demo/demo_screen.h"
#include "platform/front_ends/window/window_entry.h"
#include "platform/pc/machine.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace {

using platform::InterruptRegisters;
using platform::Machine;

using platform::testing::Put;
using platform::testing::Put_Text;
using platform::testing::Read_Bios_Key;

void Beep() {
    platform::Sound(750);
    platform::Delay(150);
    platform::No_Sound();
}

void Load_Box_Glyph() {
    Machine& m = platform::The_Machine();
    const std::uint8_t rows[16] = {0x00, 0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                                   0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF, 0x00};
    m.Disable_Interrupts();
    m.Port_Out_Word(0x3C4, 0x0402);
    m.Port_Out_Word(0x3C4, 0x0704);
    m.Port_Out_Word(0x3CE, 0x0204);
    m.Port_Out_Word(0x3CE, 0x0005);
    m.Port_Out_Word(0x3CE, 0x0006);
    for (int r = 0; r < 16; ++r) m.Poke(0xA000, std::uint16_t('A' * 32 + r), rows[r]);
    m.Port_Out_Word(0x3C4, 0x0302);
    m.Port_Out_Word(0x3C4, 0x0304);
    m.Port_Out_Word(0x3CE, 0x0004);
    m.Port_Out_Word(0x3CE, 0x1005);
    m.Port_Out_Word(0x3CE, 0x0E06);
    m.Enable_Interrupts();
}

void Set_Dac(const std::uint8_t* table) {
    Machine& m = platform::The_Machine();
    for (int i = 0; i < 768; ++i) m.Poke(Machine::TransferSegment, std::uint16_t(i), table[i]);
    InterruptRegisters r;
    r.AX = 0x1012;
    r.BX = 0;
    r.CX = 256;
    r.ES = Machine::TransferSegment;
    r.DX = 0;
    m.Call_Interrupt(0x10, r);
}

void Half_Fade() {
    Machine& m = platform::The_Machine();
    std::uint8_t original[768], step[768];
    for (int i = 0; i < 768; ++i) original[i] = m.Display().dac.rgb[std::size_t(i)];
    for (int level = 63; level >= 32; --level) {
        for (int i = 0; i < 768; ++i) step[i] = std::uint8_t(original[i] * level / 63);
        Set_Dac(step);
        platform::Delay(10);
    }
    for (int level = 32; level <= 63; ++level) {
        for (int i = 0; i < 768; ++i) step[i] = std::uint8_t(original[i] * level / 63);
        Set_Dac(step);
        platform::Delay(10);
    }
}

void Toggle_Still_Screen() {
    static bool hidden = false;
    hidden = !hidden;
    InterruptRegisters r;
    r.Set_AH(0x01);
    r.CX = hidden ? 0x2000 : 0x0607;
    platform::The_Machine().Call_Interrupt(0x10, r);
    Put_Text(30, 14, "BLINK", hidden ? 0x0E : 0x8E);
}

void Draw() {
    platform::Set_Text_Attribute(0x07);
    platform::Clear_Screen();
    Put_Text(1, 1, std::string(80, ' '), 0x1E);
    Put_Text(3, 1, "Window demo   Esc ends   b beeps   g loads a glyph   f fades   h still", 0x1E);
    for (int code = 0; code < 256; ++code) Put(8 + (code % 32) * 2, 3 + code / 32, std::uint8_t(code), 0x0F);
    // The 16 colours as foregrounds, the 8 backgrounds (bit 7 blinks).
    for (int colour = 0; colour < 16; ++colour) {
        char label[4];
        std::snprintf(label, sizeof label, "%2d", colour);
        Put_Text(8 + colour * 4, 11, label, 0x07);
        Put_Text(8 + colour * 4, 12, "\xDB\xDB\xDB", std::uint8_t(colour));
    }
    for (int colour = 0; colour < 8; ++colour) Put_Text(8 + colour * 8, 13, "  bg  ", std::uint8_t(colour << 4 | 0x0F));
    Put_Text(8, 14, "\xC9\xCD\xCD\xCD\xBB \xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB", 0x0B);
    Put_Text(30, 14, "BLINK", 0x8E);
    Put_Text(8, 17, "Field:", 0x07);
    Put_Text(15, 17, std::string(30, ' '), 0x1F);
    platform::Go_To_XY(15, 17);
}

int Field_X = 15;

void Demo(bool beep_and_end, bool rest_first) {
    Draw();
    if (beep_and_end) {
        if (rest_first) platform::Delay(2500);
        // How long the tone was held by the program's clock, for comparing
        // with the samples the sound device got.
        Machine& m = platform::The_Machine();
        const std::uint64_t on = m.Now_Us();
        Beep();
        std::printf("tone held %llu us\n", static_cast<unsigned long long>(m.Now_Us() - on));
        std::fflush(stdout);
        return;
    }
    for (;;) {
        const std::uint16_t key = Read_Bios_Key();
        std::printf("%04X\n", key);
        std::fflush(stdout);
        char line[32];
        std::snprintf(line, sizeof line, "key %04X   ", key);
        Put_Text(8, 20, line, 0x0A);
        const std::uint8_t c = key & 0xFF;
        if (c == 0x1B) return;
        if (c == 'b') Beep();
        if (c == 'g') Load_Box_Glyph();
        if (c == 'f') Half_Fade();
        if (c == 'h') Toggle_Still_Screen();
        if (c >= 0x20 && c != 'h' && Field_X < 45) {
            Put(Field_X++, 17, c, 0x1F);
            platform::Go_To_XY(Field_X, 17);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> window_args;
    bool beep_and_end = false, rest_first = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--beep-and-end") == 0)
            beep_and_end = true;
        else if (std::strcmp(argv[i], "--rest-beep-and-end") == 0)
            beep_and_end = rest_first = true;
        else
            window_args.push_back(argv[i]);
    }
    std::string error;
    auto options = platform::window::Parse_Window_Options(window_args, error);
    if (!options) {
        std::fprintf(stderr, "window_demo: %s\n", error.c_str());
        return 2;
    }
    return platform::window::Run_In_Window([beep_and_end, rest_first] { Demo(beep_and_end, rest_first); }, *options,
                                           "window demo");
}
