/*
 * Drives the emulated display adapter the way a DOS program would, with port writes, stores to
 * video memory and int 10h calls, and then checks the planes, the registers and the drawn text
 * frame. Apart from the pure DAC conversion check, each test builds its own HeadlessFrontEnd and
 * puts its body inside Run, where The_Machine gives the machine under test. Adapter kind and start
 * mode come from a MachineConfig passed to Run. What the front end itself recorded, such as
 * palette writes, is read after Run.
 */
#include <gtest/gtest.h>

#include "platform/pc/font/standard_font.h"
#include "platform/pc/text_frame.h"
#include "test_support/headless_helpers.h"

namespace platform {
namespace {

using testing::Raise;

// The register sequence with which a program writes one glyph into font
// block 0, and puts colour text addressing back afterwards.
void Load_Glyph_By_Registers(Machine& m, std::uint8_t code, const std::uint8_t* rows) {
    m.Disable_Interrupts();
    // In a word written to an index port the low byte is the index and the high byte the data:
    // register 02h becomes 04h, so stores reach plane 2 alone.
    m.Port_Out_Word(0x3C4, 0x0402);
    // Register 04h with bit 2 set turns odd/even addressing off; with it on, the glyph rows would
    // be split between planes by address.
    m.Port_Out_Word(0x3C4, 0x0704);
    m.Port_Out_Word(0x3CE, 0x0204);
    m.Port_Out_Word(0x3CE, 0x0005);
    // Memory map 0 puts the window at A0000h, without which the pokes below would fall outside it.
    m.Port_Out_Word(0x3CE, 0x0006);
    // A glyph slot is 32 bytes though 16 are used: 'A' (41h) starts at 820h.
    for (int r = 0; r < 16; ++r) m.Poke(0xA000, std::uint16_t(code * 32 + r), rows[r]);
    // From here the text settings return: planes 0 and 1 writable, odd/even on for writes and
    // reads, window at B8000h. Text stores made before this would not land as characters and
    // attributes.
    m.Port_Out_Word(0x3C4, 0x0302);
    m.Port_Out_Word(0x3C4, 0x0304);
    m.Port_Out_Word(0x3CE, 0x0004);
    m.Port_Out_Word(0x3CE, 0x1005);
    m.Port_Out_Word(0x3CE, 0x0E06);
    m.Enable_Interrupts();
}

TEST(Vga, FontSequenceWritesPlaneTwoAndTextStillLandsInPlanesZeroAndOne) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Machine& m = The_Machine();
        std::uint8_t rows[16];
        // Rows run 00h, 11h up to FFh, all different, so a swapped or shifted row shows up.
        for (int r = 0; r < 16; ++r) rows[r] = std::uint8_t(0x11 * r);
        Load_Glyph_By_Registers(m, 'A', rows);
        // Text written afterwards is characters and attributes again.
        m.Poke_Word(0xB800, 0, 0x1F41);
        m.Poke_Word(0xB800, 2, 0x4E42);
        const Vga& v = m.Display();
        for (int r = 0; r < 16; ++r) EXPECT_EQ(v.Glyph_Row('A', r), 0x11 * r) << r;
        // The rest of the slot and the neighbours are untouched.
        EXPECT_EQ(v.planes[2]['A' * 32 + 16], 0);
        // The font table packs 16 bytes a glyph while the plane keeps 32, hence the different
        // strides.
        EXPECT_EQ(v.Glyph_Row('B', 3), StandardFont8x16['B' * 16 + 3]);
        EXPECT_EQ(v.Cell_Character(0), 'A');
        EXPECT_EQ(v.Cell_Attribute(0), 0x1F);
        EXPECT_EQ(v.Cell_Character(1), 'B');
        EXPECT_EQ(v.Cell_Attribute(1), 0x4E);
        // The font writes reached neither plane 0 nor plane 1.
        EXPECT_EQ(v.planes[0]['A' * 32 + 2], ' ');
        // Odd address 1 selects plane 1 and reads its byte 0, the attribute of the first cell.
        EXPECT_EQ(m.Peek(0xB800, 1), 0x1F);  // reads back through odd/even
    });
}

TEST(Vga, ModeSetLeavesStandardFontPaletteAndDac) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        const Vga& v = The_Machine().Display();
        // The shape is spelled out here and not taken from the font table, so that a wrong table
        // fails too.
        static constexpr std::uint8_t kA[16] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                                0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
        for (int r = 0; r < 16; ++r) EXPECT_EQ(v.Glyph_Row(0x41, r), kA[r]);
        // Colour 6 goes to entry 14h, not 06h, which is what makes it brown and not dark yellow.
        EXPECT_EQ(v.attr.reg[6], 0x14);
        EXPECT_EQ(v.attr.reg[15], 0x3F);
        // Entry 14h is brown, 3Fh white, 38h dark grey; 64 and above black.
        EXPECT_EQ(v.dac.rgb[0x14 * 3 + 0], 0x2A);
        // 14h has bits 2 and 4 set: bit 2 gives red 2Ah, bit 4 gives green 15h, and blue has
        // neither of its bits.
        EXPECT_EQ(v.dac.rgb[0x14 * 3 + 1], 0x15);
        EXPECT_EQ(v.dac.rgb[0x14 * 3 + 2], 0x00);
        EXPECT_EQ(v.dac.rgb[0x3F * 3 + 1], 0x3F);
        EXPECT_EQ(v.dac.rgb[0x38 * 3 + 2], 0x15);
        EXPECT_EQ(v.dac.rgb[64 * 3], 0);
        TextFrame frame = Draw_Text_Frame(v);
        EXPECT_EQ(frame.cells[0].character, ' ');
        // Light grey: colour 7 goes to DAC entry 07h, 2Ah in each channel, which widens to AAh.
        EXPECT_EQ(frame.cells[0].fg, (Rgb{0xAA, 0xAA, 0xAA}));
    });
}

// A text-mode set loads the 8x16 set and then the shapes redrawn for 9-dot
// cells over it, whatever the font plane held.
TEST(Vga, TextModeSetLoadsTheNineDotAlternates) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Machine& m = The_Machine();
        std::uint8_t rows[16] = {};
        // Blanks some glyphs first, so that a mode set which left the font plane alone would fail
        // below.
        for (std::uint8_t code : {std::uint8_t('M'), std::uint8_t('A'), std::uint8_t(0x1D)})
            Load_Glyph_By_Registers(m, code, rows);
        InterruptRegisters r;
        // AH=00h sets a mode, AL=03h is 80x25 colour text.
        r.AX = 0x0003;
        Raise(0x10, r);
        const Vga& v = m.Display();
        for (int code = 0; code < 256; ++code) {
            for (int row = 0; row < 16; ++row)
                ASSERT_EQ(v.Glyph_Row(std::uint8_t(code), row), NineDotFont8x16[std::size_t(code * 16 + row)])
                    << "code " << code << " row " << row;
            // The unused half of each 32-byte slot must be zero as well.
            for (int row = 16; row < 32; ++row) ASSERT_EQ(v.planes[2][std::size_t(code * 32 + row)], 0);
        }
    });
}

TEST(Vga, SixBitDacValuesWidenByBitReplication) {
    EXPECT_EQ(Dac_To_8_Bit(0), 0);
    // 15h is 010101b: shifted left by two it is 54h, and its top two bits, 01b, fill the low end
    // to give 55h.
    EXPECT_EQ(Dac_To_8_Bit(0x15), 0x55);
    EXPECT_EQ(Dac_To_8_Bit(0x2A), 0xAA);
    EXPECT_EQ(Dac_To_8_Bit(0x3F), 0xFF);
    // c * 255 / 63 rounded would give 49 and 53 here: replication is what
    // the front ends show.
    EXPECT_EQ(Dac_To_8_Bit(12), 48);
    // 13 * 4 is 52, and as 13 is below 16 its top two bits add nothing.
    EXPECT_EQ(Dac_To_8_Bit(13), 52);
}

TEST(Vga, FrameColoursFollowPaletteDacAndBlink) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Machine& m = The_Machine();
        m.Poke_Word(0xB800, 0, 0x9E41);  // blinking yellow on blue
        // Reading the status port resets the flip-flop at 3C0h, so the next write there is taken
        // as an index and not as data.
        m.Port_In(0x3DA);
        m.Port_Out(0x3C0, 0x0E);  // palette entry 14 ...
        m.Port_Out(0x3C0, 0x3C);  // ... to light red
        // An index with bit 5 set hands the palette back to the display once the entry is changed.
        m.Port_Out(0x3C0, 0x20);
        TextFrame frame = Draw_Text_Frame(m.Display());
        EXPECT_TRUE(frame.cells[0].blink);
        // Attribute 9Eh: with blink on, bit 7 is the blink flag and bits 4 to 6 leave background
        // 1, not 9.
        EXPECT_EQ(frame.cells[0].background, 1);
        // 3Ch has bits 2 to 5 set: red gets both its bits, 3Fh, while green and blue get 15h each,
        // which widen to FFh, 55h and 55h.
        EXPECT_EQ(frame.cells[0].fg, (Rgb{0xFF, 0x55, 0x55}));
        EXPECT_EQ(frame.cells[0].bg, (Rgb{0, 0, 0xAA}));
    });
}

TEST(Vga, DacBlockWriteAndReadRoundTrip) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Machine& m = The_Machine();
        // The values stay below 64, what a 6-bit DAC register can hold, and neighbours differ.
        for (int i = 0; i < 768; ++i) m.Poke(Machine::TransferSegment, std::uint16_t(i), std::uint8_t((i * 7) % 64));
        InterruptRegisters r;
        // Function 1012h sets a block of DAC registers: BX is the first, CX the count and ES:DX
        // the table, three bytes a register, so 256 take 768 bytes.
        r.AX = 0x1012;
        r.BX = 0;
        r.CX = 256;
        r.ES = Machine::TransferSegment;
        r.DX = 0;
        Raise(0x10, r);
        // EEh is above any 6-bit value, so a byte the read service fails to write cannot pass for
        // a right one.
        for (int i = 0; i < 768; ++i) m.Poke(Machine::TransferSegment, std::uint16_t(0x400 + i), 0xEE);
        // Function 1017h reads the block back. First register, count and segment stay as set
        // above; the new offset keeps the result clear of the source table.
        r.AX = 0x1017;
        r.DX = 0x400;
        Raise(0x10, r);
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ(m.Peek(Machine::TransferSegment, std::uint16_t(0x400 + i)), (i * 7) % 64) << i;
        EXPECT_EQ(m.Display().dac.rgb[767], (767 * 7) % 64);
    });
    // The whole block must reach the front end as one palette write, and the read must add none.
    // The assertion also guards the index below.
    ASSERT_EQ(fe.Palette_Writes().size(), 1u);
    EXPECT_EQ(fe.Palette_Writes()[0].dac[5], 35);
}

// One adapter with the answers expected from it. The flags say whether a probe gets the reply that
// marks the service as present, not what the reply holds.
struct ProbeCase {
    AdapterKind adapter;
    bool vga_state_answer;  // 1C00h: AL = 1Ch
    bool enable_answer;     // 1200h BL=32h: AL = 12h
    bool ega_info_answer;   // 12h BL=10h: CX changed from FFFFh
    std::uint8_t mode;      // int 10h function 0Fh
};

class AdapterProbe : public ::testing::TestWithParam<ProbeCase> {};

// Sends the int 10h calls by which programs tell adapters apart, and compares each reply with the
// case's row.
TEST_P(AdapterProbe, AnswersAsTheRealAdapter) {
    ProbeCase c = GetParam();
    HeadlessFrontEnd fe;
    fe.Run(
        [&] {
            InterruptRegisters r;
            r.AX = 0x1C00;
            r.CX = 0x0007;
            EXPECT_EQ(Raise(0x10, r).AL() == 0x1C, c.vga_state_answer);
            // Registers are cleared between probes so that nothing left from one can look like an
            // answer to the next.
            r = {};
            r.AX = 0x1200;
            r.BX = 0x0032;
            EXPECT_EQ(Raise(0x10, r).AL() == 0x12, c.enable_answer);
            r = {};
            r.AX = 0x1200;
            r.BX = 0x0010;
            // A BIOS without this service leaves CX alone, so the FFFFh put in here is what tells
            // a missing answer from a real one.
            r.CX = 0xFFFF;
            EXPECT_EQ(Raise(0x10, r).CX != 0xFFFF, c.ega_info_answer);
            r = {};
            r.AX = 0x0F00;
            r = Raise(0x10, r);
            EXPECT_EQ(r.AL(), c.mode);
            // AH is the number of columns and BH the active page.
            EXPECT_EQ(r.AH(), 80);
            EXPECT_EQ(r.BH(), 0);
        },
        MachineConfig{c.adapter});
}

// The VGA answers all three presence probes, the EGA just the BL=10h one, the others none; the
// monochrome adapter differs from the CGA in reporting mode 7.
INSTANTIATE_TEST_SUITE_P(Kinds, AdapterProbe,
                         ::testing::Values(ProbeCase{AdapterKind::Vga, true, true, true, 3},
                                           ProbeCase{AdapterKind::Ega, false, false, true, 3},
                                           ProbeCase{AdapterKind::Cga, false, false, false, 3},
                                           ProbeCase{AdapterKind::Monochrome, false, false, false, 7}));

TEST(Vga, MonochromeTextLivesAtB000) {
    HeadlessFrontEnd fe;
    fe.Run(
        [] {
            Machine& m = The_Machine();
            m.Poke_Word(0xB000, 0, 0x0748);
            m.Poke_Word(0xB800, 2, 0x0749);  // nothing there on a monochrome adapter
            EXPECT_EQ(m.Display().Cell_Character(0), 'H');
            // Had the B800h store reached the planes, cell 1 would show 'I' (49h).
            EXPECT_EQ(m.Display().Cell_Character(1), ' ');
        },
        MachineConfig{AdapterKind::Monochrome});
}

TEST(Vga, StartFromGraphicsModeComesUpInTextMode) {
    HeadlessFrontEnd fe;
    fe.Run(
        [] {
            Machine& m = The_Machine();
            // The configuration asks for mode 12h, a graphics mode, yet the machine must report
            // mode 3.
            EXPECT_EQ(m.Video_Mode(), 3);
            // The store also proves that B8000h is mapped as text memory, not just that the mode
            // number is right.
            m.Poke_Word(0xB800, 0, 0x0758);
            EXPECT_EQ(m.Display().Cell_Character(0), 'X');
        },
        MachineConfig{AdapterKind::Vga, 0x12});
}

TEST(Vga, FlagsComeBackFromTheServiceNotFromTheCaller) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        InterruptRegisters r;
        r.AX = 0x0F00;
        // Both flags go in set, so a service that merely passed the caller's flags through would
        // fail.
        r.Flags = InterruptRegisters::ZeroFlag | InterruptRegisters::CarryFlag;
        r = Raise(0x10, r);
        EXPECT_FALSE(r.Zero());
        EXPECT_FALSE(r.Carry());
    });
}

TEST(Vga, CursorShapeAndPositionThroughTheBios) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Machine& m = The_Machine();
        InterruptRegisters r;
        r.AX = 0x0100;
        // Bit 5 of CH, the start line byte, hides the cursor.
        r.CX = 0x2000;  // hidden
        Raise(0x10, r);
        r = {};
        r.AX = 0x0300;
        r = Raise(0x10, r);
        EXPECT_EQ(r.CX, 0x2000);  // the BIOS keeps the value as given
        EXPECT_TRUE(m.Display().crtc.Cursor_Disabled());
        r = {};
        r.AX = 0x0100;
        r.CX = 0x0506;
        Raise(0x10, r);
        EXPECT_FALSE(m.Display().crtc.Cursor_Disabled());
        EXPECT_EQ(m.Display().crtc.Cursor_Start(), 13);
        EXPECT_EQ(m.Display().crtc.Cursor_End(), 14);
        r = {};
        r.AX = 0x0200;
        r.DX = 0x0509;  // row 5, column 9
        Raise(0x10, r);
        // The CRTC counts in cells, not bytes: 5 * 80 + 9 = 409.
        EXPECT_EQ(m.Display().crtc.Cursor_Address(), 5 * 80 + 9);
        r = {};
        r.AX = 0x0300;
        r = Raise(0x10, r);
        EXPECT_EQ(r.DX, 0x0509);
        // The BIOS reports the shape as requested, not the 13 and 14 now in the CRTC.
        EXPECT_EQ(r.CX, 0x0506);
    });
}

// The CGA cursor emulation of int 10h AH=01h in mode 3 (16-line cells): the
// CRTC's start and end lines for each value, which the BIOS keeps as given.
TEST(Vga, CursorShapesAreEmulatedForTheSixteenLineCell) {
    // The expected CRTC values are whole register bytes, so a hidden cursor keeps its bit 5: 2607h
    // gives 26h, not 06h.
    const struct {
        std::uint16_t cx;
        std::uint8_t crtc_start, crtc_end;  // CRTC 0Ah, 0Bh
        const char* what;
    } cases[] = {
        {0x0506, 13, 14, "two lines low in the cell: the underline"},
        {0x0607, 13, 14, "the mode-set underline"},
        {0x0707, 14, 14, "one line: the underline's last line"},
        {0x0507, 12, 14, "three lines: still an underline"},
        {0x0007, 0, 15, "the block, to the cell's bottom"},
        {0x0207, 2, 15, "a long cursor from line 2"},
        {0x0307, 8, 15, "a long cursor from line 3: the bottom half"},
        {0x0000, 0, 0, "at the top of the cell: left as given"},
        {0x0003, 0, 3, "at the top of the cell: left as given"},
        {0x0E0F, 14, 15, "lines of the tall cell: left as given"},
        {0x000D, 0, 13, "lines of the tall cell: left as given"},
        {0x0F0E, 15, 14, "start after end, beyond 7: left as given"},
        {0x0700, 7, 0, "start after end: left as given"},
        {0x2000, 0x20, 0, "hidden: left as given"},
        {0x2607, 0x26, 7, "hidden: left as given"},
    };
    for (const auto& c : cases) {
        // A fresh machine for each case, so that no shape carries over from the one before.
        HeadlessFrontEnd fe;
        fe.Run([&c] {
            Machine& m = The_Machine();
            InterruptRegisters r;
            r.AX = 0x0100;
            r.CX = c.cx;
            Raise(0x10, r);
            // Reads the raw register, because Cursor_Start masks to five bits and would drop the
            // hidden bit.
            EXPECT_EQ(m.Display().crtc.reg[0x0A], c.crtc_start) << std::hex << c.cx << " " << c.what;
            EXPECT_EQ(m.Display().crtc.reg[0x0B], c.crtc_end) << std::hex << c.cx << " " << c.what;
            r = {};
            r.AX = 0x0300;
            r = Raise(0x10, r);
            EXPECT_EQ(r.CX, c.cx) << std::hex << c.cx;
        });
    }
}

// On 8-line cells (the CGA's) and in the graphics modes, no emulation.
TEST(Vga, CursorShapesAreNotEmulatedOnEightLineCells) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Machine& m = The_Machine();
        // The low five bits of 47h are 7, the last line of the cell, so the cell has 8 lines.
        m.Port_Out_Word(0x3D4, 0x4709);  // CRTC 09h: 8-line cells
        InterruptRegisters r;
        r.AX = 0x0100;
        r.CX = 0x0607;
        Raise(0x10, r);
        EXPECT_EQ(m.Display().crtc.Cursor_Start(), 6);
        EXPECT_EQ(m.Display().crtc.Cursor_End(), 7);
        r = {};
        r.AX = 0x0013;  // a graphics mode
        Raise(0x10, r);
        r = {};
        r.AX = 0x0100;
        r.CX = 0x0007;
        Raise(0x10, r);
        // In the 16-line text cell 0007h would become the block 0 to 15; here the end stays 7.
        EXPECT_EQ(m.Display().crtc.Cursor_Start(), 0);
        EXPECT_EQ(m.Display().crtc.Cursor_End(), 7);
    });
}

TEST(Vga, StatusPortRetraceBitsChangeOverTime) {
    HeadlessFrontEnd fe;
    fe.Run([] {
        Machine& m = The_Machine();
        int display_off = 0, retrace = 0, active = 0;
        // Each status read takes a microsecond of its own, so 20000 of them span at least 20 ms,
        // more than one 70 Hz frame of about 14.3 ms.
        for (int i = 0; i < 20000; ++i) {
            std::uint8_t s = m.Port_In(0x3DA);
            if (s & 0x08) ++retrace;
            if (s & 0x01)
                ++display_off;
            else
                ++active;
        }
        EXPECT_GT(retrace, 0);
        EXPECT_GT(display_off, 0);
        // Compares shares of time and not exact counts, which depend on where in the frame the
        // loop starts.
        EXPECT_GT(active, display_off);
    });
}

TEST(Vga, MouseVectorIsNilWithoutAMouseAndNotIretWithOne) {
    for (bool mouse : {false, true}) {
        HeadlessFrontEnd fe(HeadlessFrontEnd::Options{mouse});
        fe.Run([mouse] {
            Machine& m = The_Machine();
            // Vector 33h sits at 33h * 4 = CCh, offset first and segment after it.
            std::uint16_t offset = m.Peek_Word(0, 0xCC), segment = m.Peek_Word(0, 0xCE);
            if (!mouse) {
                EXPECT_EQ(offset | segment, 0);
            } else {
                EXPECT_NE(offset | segment, 0);
                // CFh is the IRET opcode. Programs take a nil vector or one that points at an IRET
                // to mean no mouse driver, so a present mouse must show neither.
                EXPECT_NE(m.Peek(segment, offset), 0xCF);
            }
        });
    }
}

}  // namespace
}  // namespace platform
