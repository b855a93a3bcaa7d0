// A small program for trying the terminal front end by hand and for its
// end-to-end tests: coloured text and the PC's glyphs, every key echoed as
// its BIOS word (scan code and character in hex), and keys that end it in
// each of the ways a program can end.
//
//   q  ends normally (exit status 0), the prompt following on row 24
//   e  ends with exit status 10          r  a run-time error (101)
//   k  crashes (SIGSEGV)                 Ctrl-C  Ctrl-Break (255)
//   f  fades the screen out and in       b  a tone (the bell)
//   m  shows the mouse                   t  types into a field until Enter
//   n  turns blinking off and on (attribute bit 7 then a bright background)
//   g  moves to the next of two fields on rows 21 and 22 as a form does:
//      the field left repainted in its normal colours, the field entered in
//      its highlight colours, the cursor at the start of the field entered
//      (not echoed in the key log)
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/front_ends/demo/demo_fields.h"
#include "platform/front_ends/demo/demo_screen.h"
#include "platform/front_ends/program_entry.h"
#include "platform/pc/machine.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"
#include "platform/run_time/run_time_error.h"

namespace {

using platform::InterruptRegisters;
using platform::Machine;
using namespace platform::terminal::testing;

using platform::testing::Put;
using platform::testing::Put_Text;
using platform::testing::Read_Bios_Key;

void Fade(bool out) {
    Machine& m = platform::The_Machine();
    static std::uint8_t original[768];
    InterruptRegisters r;
    if (out) {
        r.AX = 0x1017;
        r.BX = 0;
        r.CX = 256;
        r.ES = Machine::TransferSegment;
        r.DX = 0;
        m.Call_Interrupt(0x10, r);
        for (int i = 0; i < 768; ++i) original[i] = m.Peek(Machine::TransferSegment, std::uint16_t(i));
    }
    for (int step = 1; step <= 63; ++step) {
        int level = out ? 63 - step : step;
        for (int i = 0; i < 768; ++i)
            m.Poke(Machine::TransferSegment, std::uint16_t(i), std::uint8_t(original[i] * level / 63));
        r.AX = 0x1012;
        r.BX = 0;
        r.CX = 256;
        r.ES = Machine::TransferSegment;
        r.DX = 0;
        m.Call_Interrupt(0x10, r);
        platform::Delay(5);
    }
}

void Show_Mouse() {
    InterruptRegisters r;
    r.AX = 0x0003;
    platform::The_Machine().Call_Interrupt(0x33, r);
    char line[64];
    std::snprintf(line, sizeof line, "Mouse %3d,%3d buttons %d   ", r.CX, r.DX, r.BX);
    Put_Text(40, 4, line, 0x0E);
}

void Type_Into_Field() {
    Put_Text(10, 20, std::string(30, ' '), 0x1F);
    int x = 10;
    platform::Go_To_XY(x, 20);
    for (;;) {
        std::uint16_t key = Read_Bios_Key();
        std::uint8_t c = key & 0xFF;
        if (c == '\r') break;
        if (c >= 0x20 && x < 40) {
            Put(x++, 20, c, 0x1F);
            platform::Go_To_XY(x, 20);
        }
    }
}

void Paint_Field(const DemoField& field, std::uint8_t attribute) {
    std::string text = field.text;
    text.resize(DemoFieldWidth, ' ');
    Put_Text(field.x, field.y, text, attribute);
}

// From the field the cursor is in to the other, both repainted whole; the
// first move draws both.
void Next_Field() {
    static int current = -1;
    if (current < 0) {
        Paint_Field(DemoFields[1], DemoFieldNormal);
        current = 1;
    }
    int next = 1 - current;
    Paint_Field(DemoFields[current], DemoFieldNormal);
    Paint_Field(DemoFields[next], DemoFieldHighlight);
    current = next;
    platform::Go_To_XY(DemoFields[next].x, DemoFields[next].y);
}

void Demo() {
    InterruptRegisters r;
    r.AX = 0x0000;
    platform::The_Machine().Call_Interrupt(0x33, r);  // reset the mouse driver
    platform::Set_Text_Attribute(0x07);
    platform::Clear_Screen();
    Put_Text(1, 1, std::string(80, ' '), 0x1E);
    Put_Text(3, 1, "Terminal demo", 0x1E);
    Put_Text(1, 2, "Glyphs:", 0x0B);
    for (int c = 0; c < 32; ++c) Put(9 + c, 2, std::uint8_t(c), 0x0F);
    Put(42, 2, 0x7F, 0x0F);
    Put_Text(44, 2, "\xC9\xCD\xBB\xB0\xB1\xB2\xDB\xE1\xFB", 0x0F);
    Put_Text(1, 3, "Blinking", 0x8C);
    Put_Text(1, 25, std::string(80, ' '), 0x30);
    Put_Text(2, 25, "q quit  e exit 10  r error  k crash  f fade  b bell  m mouse  t type", 0x30);
    Put_Text(1, 5, "Keys:", 0x07);
    platform::Go_To_XY(1, 6);
    int log_x = 0, log_y = 0;
    for (;;) {
        std::uint16_t key = Read_Bios_Key();
        // Moves between the fields write nothing else; the key log goes on
        // where it stood once another key comes.
        if ((key & 0xFF) == 'g') {
            if (!log_x) log_x = platform::Where_X(), log_y = platform::Where_Y();
            Next_Field();
            continue;
        }
        if (log_x) platform::Go_To_XY(log_x, log_y), log_x = 0;
        char word[8];
        std::snprintf(word, sizeof word, "%04X ", key);
        platform::Write_Text(word);  // a Ctrl-Break ends the program here
        switch (key & 0xFF) {
            case 'q':
                platform::Go_To_XY(1, 23);
                platform::Write_Line("Bye.");
                return;
            case 'e':
                platform::Halt(10);
            case 'r':
                platform::Run_Time_Error(101, platform::CodeLocation::FileWrite);
            case 'k':
                std::raise(SIGSEGV);
                break;
            case 'f': {
                int x = platform::Where_X(), y = platform::Where_Y();
                Fade(true);
                Fade(false);
                platform::Go_To_XY(x, y);
                break;
            }
            case 'b':
                platform::Sound(880);
                platform::Delay(50);
                platform::No_Sound();
                break;
            case 'm':
                Show_Mouse();
                break;
            case 'n': {
                static bool blink = true;
                blink = !blink;
                InterruptRegisters b;
                b.AX = 0x1003;
                b.BX = blink ? 1 : 0;
                platform::The_Machine().Call_Interrupt(0x10, b);
                break;
            }
            case 'g':
                Next_Field();
                break;
            case 't': {
                int x = platform::Where_X(), y = platform::Where_Y();
                Type_Into_Field();
                platform::Go_To_XY(x, y);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

int main() { return platform::Program_Entry(Demo); }
