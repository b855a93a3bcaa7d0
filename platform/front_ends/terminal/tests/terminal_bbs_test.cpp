// The door's telnet framing, the drop file, SyncTERM's keys and answers.
#include <gtest/gtest.h>

#include "platform/front_ends/terminal/frame_renderer.h"
#include "platform/front_ends/terminal/key_decoder.h"
#include "platform/front_ends/terminal/telnet_codec.h"
#include "platform/front_ends/terminal/terminal_bbs.h"
#include "platform/pc/vga.h"
#include "platform/run_time/door.h"
#include "test_support/cp437_screen_model.h"

namespace platform::terminal {
namespace {

std::string Decode(TelnetCodec& codec, const std::string& in) {
    std::vector<std::uint8_t> out;
    codec.Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()), out);
    return std::string(out.begin(), out.end());
}

TEST(TelnetCodec, DoublesFfOutAndTakesCommandsOutOfTheInput) {
    EXPECT_EQ(TelnetCodec::Encode(std::string("a\xff"
                                              "b",
                                              3)),
              std::string("a\xff\xff"
                          "b",
                          4));
    struct Case {
        std::string in, out;
    } cases[] = {
        {std::string("a\xff\xff"
                     "b",
                     4),
         std::string("a\xff"
                     "b",
                     3)},
        {std::string("\xff\xfb\x01x", 4), "x"},  // WILL ECHO
        {std::string("\xff\xfa\x18\x00"
                     "ANSI\xff\xf0y",
                     11),
         "y"},                               // a subnegotiation
        {std::string("\xff\xf1z", 3), "z"},  // NOP
        {std::string("\r\x00q", 3), "\rq"},  // CR NUL
        {"\r\nq", "\rq"},                    // CR LF
    };
    for (const Case& c : cases) {
        TelnetCodec whole;
        EXPECT_EQ(Decode(whole, c.in), c.out);
        // Cut anywhere: the same.
        for (std::size_t cut = 1; cut < c.in.size(); ++cut) {
            TelnetCodec parts;
            std::string first = Decode(parts, c.in.substr(0, cut));
            EXPECT_EQ(first + Decode(parts, c.in.substr(cut)), c.out) << cut;
        }
    }
}

TEST(DropFile, ReadsDoor32SysAndRefusesWhatIsNotOne) {
    std::string error;
    auto d = Parse_Drop_File("2\r\n7\r\n115200\r\nBoard 1\r\n5\r\nAda L\r\nAda\r\n20\r\n42\r\n1\r\n3\r\n", error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->connection, DropFile::Connection::Telnet);
    EXPECT_EQ(d->handle, 7);
    EXPECT_EQ(d->minutes_left, 42);
    EXPECT_TRUE(d->ansi);
    EXPECT_EQ(d->alias, "Ada");
    // A name is kept up to its first control character, with no blank left
    // at either end.
    d = Parse_Drop_File("0\n-1\n0\n Board \t9\n1\nAda L \x01x\nAda\n1\n5\n0\n1\n", error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->board, "Board");
    EXPECT_EQ(d->real_name, "Ada L");
    EXPECT_EQ(d->connection, DropFile::Connection::Local);
    EXPECT_FALSE(d->ansi);
    for (const char* bad : {"2\r\n7\r\n", "2\r\n-1\r\n0\r\nB\r\n1\r\nA\r\nA\r\n1\r\n5\r\n1\r\n1\r\n",
                            "3\r\n7\r\n0\r\nB\r\n1\r\nA\r\nA\r\n1\r\n5\r\n1\r\n1\r\n",
                            "2\r\n7x\r\n0\r\nB\r\n1\r\nA\r\nA\r\n1\r\n5\r\n1\r\n1\r\n"})
        EXPECT_FALSE(Parse_Drop_File(bad, error)) << bad;
}

TEST(NumberedName, KeepsTheEnding) {
    EXPECT_EQ(Numbered_Name("TheD-cod.zor", 1), "TheD-cod.1.zor");
    EXPECT_EQ(Numbered_Name("./a.b/name", 2), "./a.b/name.2");
}

TEST(SynctermKeys, ItsOwnBytesForEndPgUpPgDnInsDel) {
    KeyDecoder d;
    d.Use_Key_Strings(Syncterm_Key_Strings());
    std::string keys = "\x1b[K\x1b[V\x1b[U\x1b[@\x7f\x08\x1b[H";
    d.Feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(keys.data()), keys.size()), 0);
    std::vector<std::uint16_t> words;
    for (const InputEvent& e : d.Take(0)) words.push_back(e.Bios_Word());
    EXPECT_EQ(words, (std::vector<std::uint16_t>{0x4F00, 0x4900, 0x5100, 0x5200, 0x5300, 0x0E08, 0x4700}));
}

TEST(SynctermAnswers, DeviceAttributesAndCapabilitiesAreRead) {
    KeyDecoder d;
    std::string in = "\x1b[=67;84;101;114;109;1;332c\x1b[<0;1;2;3c";
    d.Feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()), 0);
    auto events = d.Take(0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(Is_Cterm_Attributes(events[0].numbers));
    auto can = Read_Cterm_Capabilities(events[1].numbers);
    EXPECT_TRUE(can.loadable_fonts && can.palette && can.bright_backgrounds);
    EXPECT_EQ(Alt_Stand_In(InputEvent::Key(0x2D, 0x18)).Bios_Word(), 0x2D00);
}

// SyncTERM's own palette entries, 0..15 in ANSI order: every attribute's
// foreground and background come as the entry of their colour, the bright
// foregrounds through bold (it has colors#8), the bright backgrounds as
// SGR 100-107.  Every pair of colours, on the modelled screen.
TEST(SynctermColours, EveryAttributeShowsInItsOwnPaletteEntryBrightByBold) {
    TerminalProfile profile = Door_Profile(true);
    profile.syncterm = true;
    profile.palette_by_osc = true;
    TextFrame frame;
    for (int i = 0; i < TextFrame::Columns * TextFrame::Rows; ++i) {
        FrameCell& c = frame.cells[std::size_t(i)];
        c.character = std::uint8_t('A' + i % 26);
        c.attribute = std::uint8_t(i & 0xFF);
        c.foreground = c.attribute & 0x0F;
        c.background = c.attribute >> 4;
        // Colours that would tell nothing: the entries carry them.
        c.fg = {std::uint8_t(c.foreground), 1, 2};
        c.bg = {std::uint8_t(c.background), 3, 4};
    }
    frame.cursor = {false, 0, 0, 14, 15};
    FrameRenderer renderer(profile);
    testing::Cp437ScreenModel screen;
    screen.Apply("\x1b[?7l");
    screen.Apply(renderer.Render(frame, {}));
    ASSERT_TRUE(screen.Unknown().empty()) << screen.Unknown().front();
    // (The last row is the note's; rows 0..23 hold every attribute.)
    for (int i = 0; i < TextFrame::Columns * 24; ++i) {
        const FrameCell& c = frame.cells[std::size_t(i)];
        const auto& shown = screen.At(i % 80, i / 80);
        ASSERT_EQ(shown.code, c.character) << i;
        ASSERT_EQ(shown.fg, Ansi_Index(c.foreground)) << "attribute " << int(c.attribute);
        ASSERT_EQ(shown.bg, Ansi_Index(c.background)) << "attribute " << int(c.attribute);
    }
}

// The palette SyncTERM is sent is the DAC's, entry for entry: each colour's
// three 6-bit DAC values as the two hex digits of their 8-bit reading, at
// the ANSI index of the attribute colour (VGA blue 1 is ANSI 4, brown 6 is
// ANSI 3), and after a change only the entries that changed.
TEST(SynctermColours, ThePaletteSentIsTheDacsByteForByte) {
    Vga vga;
    vga.Set_Mode_3_Registers();
    vga.Load_Standard_Dac();
    auto colours = [&] {
        std::array<Rgb, 16> c;
        for (int i = 0; i < 16; ++i) c[std::size_t(i)] = Attribute_Colour(vga, std::uint8_t(i));
        return c;
    };
    std::optional<std::array<Rgb, 16>> sent;
    testing::Cp437ScreenModel screen;
    screen.Apply(Palette_Sequences(colours(), sent));
    EXPECT_EQ(screen.Palette_Sets(), 16);
    // The standard DAC: 00h, 15h, 2Ah and 3Fh read 00, 55, aa and ff.
    const std::array<std::string, 16> standard = {"rgb:00/00/00", "rgb:aa/00/00", "rgb:00/aa/00", "rgb:aa/55/00",
                                                  "rgb:00/00/aa", "rgb:aa/00/aa", "rgb:00/aa/aa", "rgb:aa/aa/aa",
                                                  "rgb:55/55/55", "rgb:ff/55/55", "rgb:55/ff/55", "rgb:ff/ff/55",
                                                  "rgb:55/55/ff", "rgb:ff/55/ff", "rgb:55/ff/ff", "rgb:ff/ff/ff"};
    EXPECT_EQ(screen.Palette(), standard);
    // A fade step: brown's DAC entry (20, as the attribute palette maps
    // colour 6) and bright white's (63) set by hand.
    vga.dac.rgb[20 * 3 + 0] = 0x01;
    vga.dac.rgb[20 * 3 + 1] = 0x10;
    vga.dac.rgb[20 * 3 + 2] = 0x3E;
    vga.dac.rgb[63 * 3 + 0] = vga.dac.rgb[63 * 3 + 1] = vga.dac.rgb[63 * 3 + 2] = 0x20;
    screen.Apply(Palette_Sequences(colours(), sent));
    EXPECT_EQ(screen.Palette_Sets(), 18) << "only the two entries that changed";
    EXPECT_EQ(screen.Palette()[3], "rgb:04/41/fb");
    EXPECT_EQ(screen.Palette()[15], "rgb:82/82/82");
    EXPECT_EQ(screen.Palette()[4], "rgb:00/00/aa");
}

}  // namespace
}  // namespace platform::terminal
