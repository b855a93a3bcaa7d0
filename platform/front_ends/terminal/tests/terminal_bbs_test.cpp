// The door's telnet framing, the drop file, SyncTERM's keys and answers.
#include <gtest/gtest.h>

#include "platform/front_ends/terminal/key_decoder.h"
#include "platform/front_ends/terminal/telnet_codec.h"
#include "platform/front_ends/terminal/terminal_bbs.h"
#include "platform/run_time/door.h"

namespace platform::terminal {
namespace {

std::string Decode(TelnetCodec& codec, const std::string& in) {
    std::vector<std::uint8_t> out;
    codec.Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()), out);
    return std::string(out.begin(), out.end());
}

TEST(TelnetCodec, DoublesFfOutAndTakesCommandsOutOfTheInput) {
    EXPECT_EQ(TelnetCodec::Encode(std::string("a\xff" "b", 3)), std::string("a\xff\xff" "b", 4));
    struct Case { std::string in, out; } cases[] = {
        {std::string("a\xff\xff" "b", 4), std::string("a\xff" "b", 3)},
        {std::string("\xff\xfb\x01x", 4), "x"},                          // WILL ECHO
        {std::string("\xff\xfa\x18\x00" "ANSI\xff\xf0y", 11), "y"},      // a subnegotiation
        {std::string("\xff\xf1z", 3), "z"},                              // NOP
        {std::string("\r\x00q", 3), "\rq"},                              // CR NUL
        {"\r\nq", "\rq"},                                                // CR LF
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

}  // namespace
}  // namespace platform::terminal
