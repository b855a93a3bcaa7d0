// headless_pictures: apply's screens at four moments, and the raw state
// written beside each picture draws the same picture again; the last screen
// of either program, typed text in it, and the glyph set it ends with.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "history/history.h"
#include "platform/pc/vga_draw.h"
#include "tools/picture/draw.h"
#include "tools/picture/font.h"
#include "tools/picture/image.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The adapter again from the raw files, as another renderer would read them.
platform::Vga From_Raw(const fs::path& base) {
    platform::Vga vga;
    vga.Set_Mode_3_Registers();
    const std::string cells = Read(base.string() + ".cells"), font = Read(base.string() + ".font"),
                      dac = Read(base.string() + ".dac");
    for (std::size_t i = 0; i < 2000 && 2 * i + 1 < cells.size(); ++i) {
        vga.planes[0][2 * i] = std::uint8_t(cells[2 * i]);
        vga.planes[1][2 * i] = std::uint8_t(cells[2 * i + 1]);
    }
    for (std::size_t i = 0; i < font.size(); ++i) vga.planes[2][i] = std::uint8_t(font[i]);
    for (std::size_t i = 0; i < dac.size(); ++i) vga.dac.rgb[i] = std::uint8_t(dac[i]);
    std::istringstream cursor(Read(base.string() + ".cursor"));
    int column = 0, row = 0, start = 0, end = 0, shown = 0;
    cursor >> column >> row >> start >> end >> shown;
    const int address = row * 80 + column;
    vga.crtc.reg[0x0E] = std::uint8_t(address >> 8);
    vga.crtc.reg[0x0F] = std::uint8_t(address & 0xFF);
    vga.crtc.reg[0x0A] = std::uint8_t(start | (shown ? 0 : 0x20));
    vga.crtc.reg[0x0B] = std::uint8_t(end);
    return vga;
}

TEST(HeadlessPictures, WritesPicturesAndTheRawStateTheyWereDrawnFrom) {
    char dir[] = "/tmp/headless_pictures_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const fs::path out = dir;
    // Early in the intro, its second line, the main menu, and the coder form
    // with its cursor shown.
    const std::string command = std::string("'") + HEADLESS_PICTURES +
                                "' apply --at 100:early --at 1200:intro --at 3000:menu --key 4000:Enter --at 6000:form"
                                " --raw -o '" +
                                out.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    for (const char* name : {"early", "intro", "menu", "form"}) {
        const fs::path base = out / name;
        EXPECT_EQ(fs::file_size(base.string() + ".cells"), 4000u) << name;
        EXPECT_EQ(fs::file_size(base.string() + ".font"), 8192u) << name;
        EXPECT_EQ(fs::file_size(base.string() + ".dac"), 768u) << name;
        picture::Image png;
        std::string error;
        ASSERT_TRUE(picture::Read_Png(base.string() + ".png", png, error)) << error;
        const picture::Image again = picture::From_Frame(platform::Draw_Frame(From_Raw(base), 0));
        ASSERT_EQ(png.width, 720);
        ASSERT_EQ(png.height, 400);
        EXPECT_TRUE(png.rgb == again.rgb) << name << ": the raw state draws another picture";
    }

    // During the intro the font plane holds the glyphs of the mode set (the
    // 9-dot alternates among them: 'Z'); once the menu is up, the program's
    // own, laid over the standard font.
    picture::Font standard = picture::Standard_Font(), bios = picture::Bios_Font(), custom;
    std::string error;
    ASSERT_TRUE(picture::Load_Glyph_Art(CUSTOM_GLYPHS_PATH, standard, custom, error)) << error;
    const std::string early = Read(out / "early.font"), intro = Read(out / "intro.font"),
                      menu = Read(out / "menu.font");
    for (int code : {int('A'), int('Z'), int('e'), 0xC4}) {
        for (int r = 0; r < 16; ++r) {
            EXPECT_EQ(std::uint8_t(early[std::size_t(code * 32 + r)]), bios.Glyph(code)[r]) << code << " " << r;
            EXPECT_EQ(std::uint8_t(intro[std::size_t(code * 32 + r)]), bios.Glyph(code)[r]) << code << " " << r;
            EXPECT_EQ(std::uint8_t(menu[std::size_t(code * 32 + r)]), custom.Glyph(code)[r]) << code << " " << r;
        }
    }
    // The intro's second line with the hidden cursor after it; the menu's
    // status line in light cyan on cyan; the form's cursor shown.
    EXPECT_EQ(Read(out / "intro.cells").substr(8 * 160, 2), std::string("E\x07", 2));
    EXPECT_EQ(Read(out / "intro.cursor"), "25 8 6 7 0\n");
    EXPECT_EQ(Read(out / "menu.cells").substr(24 * 160, 4), std::string("[\x3B"
                                                                        "A\x3B",
                                                                        4));
    const std::string form_cursor = Read(out / "form.cursor");
    EXPECT_EQ(form_cursor.substr(form_cursor.size() - 2), "1\n") << form_cursor;
    fs::remove_all(out);
}

// Runs the tool in a folder of its own with Arguments; its standard output,
// and its exit status in Status.
std::string Run_Tool(const fs::path& dir, const std::string& arguments, int& status) {
    const std::string command =
        "cd '" + dir.string() + "' && '" + HEADLESS_PICTURES + "' " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int raw = pipe ? pclose(pipe) : -1;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string Row_Text(const std::string& cells, int row) {
    std::string text;
    for (int x = 0; x < 80; ++x) text += cells[std::size_t((row * 80 + x) * 2)];
    return text;
}

TEST(HeadlessPictures, WritesTheLastScreenOfEitherProgramAndNamesItsGlyphs) {
    char dir[] = "/tmp/headless_pictures_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const fs::path out = dir;
    int status = 0;

    // history ends with its screen image whole on the screen.
    Run_Tool(out, "history --last-screen history.bin", status);
    ASSERT_EQ(status, 0);
    const std::string history_cells = Read(out / "history.bin");
    ASSERT_EQ(history_cells.size(), 4000u);
    EXPECT_TRUE(std::equal(history_cells.begin(), history_cells.end(), history::HistoryScreen.begin(),
                           [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));

    // apply's coder form with the typed handle and group, in the program's
    // own glyphs.
    const std::string glyphs = Run_Tool(out,
                                        "apply --key 2000:Enter --text '2100:The Dark Lord' --key 2200:Tab"
                                        " --text 2300:NyXoR --last-screen coder.bin",
                                        status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(glyphs, "custom\n");
    const std::string coder_cells = Read(out / "coder.bin");
    ASSERT_EQ(coder_cells.size(), 4000u);
    int handle_rows = 0, group_rows = 0;
    for (int row = 0; row < 25; ++row) {
        handle_rows += Row_Text(coder_cells, row).find("The Dark Lord") != std::string::npos;
        group_rows += Row_Text(coder_cells, row).find("NyXoR") != std::string::npos;
    }
    EXPECT_EQ(handle_rows, 1);
    EXPECT_EQ(group_rows, 1);

    // A program it does not know, or nothing asked of it.
    Run_Tool(out, "edit --last-screen x.bin", status);
    EXPECT_EQ(status, 2);
    Run_Tool(out, "apply", status);
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(fs::exists(out / "x.bin"));
    fs::remove_all(out);
}

}  // namespace
