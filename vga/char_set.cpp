// The character-set loader.  The glyphs go straight into plane 2 of the
// display memory: the sequencer and graphics controller are switched to
// planar font access at A000:0000 for one glyph at a time, and back to the
// colour text-mode values after it.
#include "vga/char_set.h"

#include <algorithm>

#include "platform/run_time/program.h"

namespace vga {

GlyphTable GlyphBuffer{};

namespace {

constexpr std::uint16_t SequencerIndexPort = 0x3C4;
constexpr std::uint16_t GraphicsIndexPort = 0x3CE;
constexpr std::uint16_t FontSegment = 0xA000;
constexpr std::uint16_t FontSlotBytes = 32;

const platform::ByteString CustomSetName("ZEPHROKS");
const platform::ByteString SystemSetName("SYSTEM");

// Index and value as one word to the index port: value to the data port.
void Write_Register(std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    platform::The_Bus().Port_Out_Word(index_port, static_cast<std::uint16_t>(value * 256 + index));
}

void Load_Table(const GlyphTable& table) {
    std::copy(table.begin(), table.end(), GlyphBuffer.begin());
    for (int code = FirstGlyphCode; code <= LastGlyphCode; ++code) {
        Load_Glyph(static_cast<std::uint8_t>(code), Glyph_Of(GlyphBuffer, code));
    }
}

}  // namespace

void Load_Glyph(std::uint8_t code, const std::uint8_t* bitmap16) {
    platform::Bus& bus = platform::The_Bus();
    bus.Disable_Interrupts();
    Write_Register(SequencerIndexPort, 0x02, 0x04);  // map mask: plane 2 only
    Write_Register(SequencerIndexPort, 0x04, 0x07);  // memory mode: sequential, odd/even off
    Write_Register(GraphicsIndexPort, 0x04, 0x02);   // read map select: plane 2
    Write_Register(GraphicsIndexPort, 0x05, 0x00);   // graphics mode: no odd/even
    Write_Register(GraphicsIndexPort, 0x06, 0x00);   // miscellaneous: memory at A000:0000
    const std::uint16_t slot = static_cast<std::uint16_t>(code * FontSlotBytes);
    bus.Poke_Block(FontSegment, slot, bitmap16, GlyphBytes);
    Write_Register(SequencerIndexPort, 0x02, 0x03);  // map mask: planes 0 and 1
    Write_Register(SequencerIndexPort, 0x04, 0x03);  // memory mode: odd/even on
    Write_Register(GraphicsIndexPort, 0x04, 0x00);   // read map select: plane 0
    Write_Register(GraphicsIndexPort, 0x05, 0x10);   // graphics mode: odd/even
    Write_Register(GraphicsIndexPort, 0x06, 0x0E);   // miscellaneous: B800:0000, chained, text
    bus.Enable_Interrupts();
}

void Load_Char_Set(const platform::ByteString& name) {
    const platform::ByteString wanted = platform::Up_Case(name);
    if (wanted == CustomSetName) {
        Load_Table(CustomGlyphs);
    }
    if (wanted == SystemSetName) {
        Load_Table(SystemGlyphs);
    }
}

}  // namespace vga
