// headless_pictures: runs apply or history on the headless front end with
// keys and text at given moments and writes the screen as a PNG at other
// moments, drawn by the platform's frame function exactly as the window
// shows it.  With --raw it also writes, beside each PNG, the state the
// picture was drawn from, for comparing with other VGA renderers:
//
//   <name>.cells   the 4000 bytes of the 80x25 text screen, (character,
//                  attribute) pairs row by row
//   <name>.font    plane 2 as the character generator reads it: 256 codes
//                  of 32 bytes, rows 0..15 used, bit 7 the leftmost dot
//   <name>.dac     the 768 DAC bytes, red, green, blue for entries 0..255,
//                  6-bit values 0..63
//   <name>.cursor  one line: column row start end shown (0-based cell,
//                  CRTC start and end lines, 1 when a cursor is drawn)
//
//   headless_pictures apply|history [--key MS:NAME]... [--text MS:TEXT]...
//                     [--at MS[:NAME]]... [--raw] [--frame N] [--scale N]
//                     [-o DIR] [--last-screen FILE]
//
// MS are milliseconds of the program's virtual clock; NAME in --key is a
// key name ("Enter", "F10", "Alt-X", "a"), TEXT in --text is typed a key a
// character, NAME in --at is the picture's file name (default: the
// program's name and the moment).  A moment after the program ended gives
// its last screen.  --frame picks the display frame for the blink phases
// (default 0: cursor and blinking text shown).
//
// --last-screen writes the screen the run ends on to FILE as a 4000-byte
// screen image, for render_png to draw with a glyph table, and names on
// standard output the glyph set the character generator held then
// ("custom" or "system" for the program's two tables, "other" for any
// else), so that the picture is drawn with the right font.  The README's
// pictures are drawn so (scripts/make-pictures).  Saved applications land
// in the current folder, as in any run.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "history/history.h"
#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/vga_draw.h"
#include "shell/apply.h"
#include "tools/picture/draw.h"
#include "tools/picture/image.h"
#include "vga/char_set.h"

namespace {

int Usage() {
    std::cerr << "usage: headless_pictures apply|history [--key MS:NAME]... [--text MS:TEXT]... [--at MS[:NAME]]..."
                 " [--raw] [--frame N] [--scale N] [-o DIR] [--last-screen FILE]\n";
    return 2;
}

// The programs it runs, by name.
using ProgramMain = void (*)();
ProgramMain Program_Named(const std::string& name) {
    if (name == "apply") return shell::Apply_Main;
    if (name == "history") return history::History_Main;
    return nullptr;
}

bool Glyphs_Are(const platform::Vga& vga, const vga::GlyphTable& table) {
    for (int code = vga::FirstGlyphCode; code <= vga::LastGlyphCode; ++code) {
        const std::uint8_t* rows = vga::Glyph_Of(table, code);
        for (int r = 0; r < vga::GlyphBytes; ++r) {
            if (vga.Glyph_Row(std::uint8_t(code), r) != rows[r]) return false;
        }
    }
    return true;
}

struct Moment {
    double ms = 0;
    std::string name;
    bool taken = false;
    platform::Vga vga;
};

bool Write_Bytes(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& error) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

bool Write_Raw_State(const platform::Vga& vga, const std::string& base, std::string& error) {
    std::vector<std::uint8_t> cells(4000);
    const std::uint32_t start = vga.crtc.Start_Address();
    for (std::uint32_t i = 0; i < 2000; ++i) {
        cells[2 * i] = vga.Cell_Character(start + i);
        cells[2 * i + 1] = vga.Cell_Attribute(start + i);
    }
    const platform::TextFrame text = platform::Draw_Text_Frame(vga);
    char cursor[64];
    std::snprintf(cursor, sizeof cursor, "%d %d %d %d %d\n", text.cursor.column, text.cursor.row,
                  int(vga.crtc.Cursor_Start()), int(vga.crtc.Cursor_End()), text.cursor.visible ? 1 : 0);
    return Write_Bytes(base + ".cells", cells.data(), cells.size(), error) &&
           Write_Bytes(base + ".font", vga.planes[2].data(), 256 * 32, error) &&
           Write_Bytes(base + ".dac", vga.dac.rgb.data(), vga.dac.rgb.size(), error) &&
           Write_Bytes(base + ".cursor", reinterpret_cast<const std::uint8_t*>(cursor), std::string(cursor).size(),
                       error);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || !Program_Named(args[0])) return Usage();
    const std::string program = args[0];
    std::string last_screen;
    platform::HeadlessFrontEnd front_end;
    std::vector<Moment> moments;
    std::string dir = ".";
    bool raw = false;
    int scale = 1;
    std::uint64_t frame = 0;
    try {
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            const bool has_value = i + 1 < args.size();
            if (a == "--raw") {
                raw = true;
            } else if (a == "-o" && has_value) {
                dir = args[++i];
            } else if (a == "--scale" && has_value) {
                scale = std::stoi(args[++i]);
                if (scale < 1 || scale > 8) return Usage();
            } else if (a == "--last-screen" && has_value) {
                last_screen = args[++i];
            } else if (a == "--frame" && has_value) {
                frame = std::stoull(args[++i]);
            } else if ((a == "--key" || a == "--text" || a == "--at") && has_value) {
                const std::string v = args[++i];
                const std::size_t colon = v.find(':');
                const double ms = std::stod(v.substr(0, colon));
                const std::string name = colon == std::string::npos ? "" : v.substr(colon + 1);
                if (a == "--key") {
                    if (name.empty()) return Usage();
                    front_end.Key_At(ms, name);
                } else if (a == "--text") {
                    if (name.empty()) return Usage();
                    front_end.Text_At(ms, name);
                } else {
                    Moment m;
                    m.ms = ms;
                    m.name = name.empty() ? program + "-" + v.substr(0, colon) + "ms" : name;
                    moments.push_back(m);
                }
            } else {
                return Usage();
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "headless_pictures: " << e.what() << "\n";
        return Usage();
    }
    if (moments.empty() && last_screen.empty()) return Usage();
    for (Moment& m : moments) {
        Moment* target = &m;
        front_end.Call_At(m.ms, [target](platform::Machine& machine) {
            target->vga = machine.Display();
            target->taken = true;
        });
    }
    const platform::ProgramResult result = front_end.Run(Program_Named(program));
    std::cerr << program << " ran " << front_end.Now_Ms() << " ms, exit status " << result.exit_status << "\n";

    for (Moment& m : moments) {
        if (!m.taken) {
            m.vga = front_end.Final_Display();
            std::cerr << m.name << ": the program had ended; its last screen\n";
        }
        picture::Image image = picture::From_Frame(platform::Draw_Frame(m.vga, frame));
        if (scale > 1) image = image.Scaled(scale);
        const std::string base = dir + "/" + m.name;
        std::string error;
        if (!picture::Write_Png(image, base + ".png", error) || (raw && !Write_Raw_State(m.vga, base, error))) {
            std::cerr << "headless_pictures: " << error << "\n";
            return 1;
        }
    }
    if (!last_screen.empty()) {
        const platform::ScreenSnapshot& screen = front_end.Final_Screen();
        std::string error;
        if (!Write_Bytes(last_screen, screen.cells.data(), screen.cells.size(), error)) {
            std::cerr << "headless_pictures: " << error << "\n";
            return 1;
        }
        const platform::Vga& display = front_end.Final_Display();
        std::cout << (Glyphs_Are(display, vga::CustomGlyphs)   ? "custom"
                      : Glyphs_Are(display, vga::SystemGlyphs) ? "system"
                                                               : "other")
                  << "\n";
    }
    return 0;
}
