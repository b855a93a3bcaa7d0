#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "test_support/headless_helpers.h"

namespace platform {
namespace {

using Store = std::pair<std::uint32_t, std::uint8_t>;

// The stores a block move makes are those of a Poke a byte, in order: in
// conventional memory, across the end of a segment (the offset wraps), and
// in the adapter's window, where odd/even text addressing and the font's
// plane-2 addressing decide where each byte lands.
TEST(Bus, ABlockMoveStoresAndReadsWhatAPokeAndAPeekAByteDo) {
    struct Case {
        const char* what;
        std::uint16_t segment, offset;
        std::size_t count;
        bool font_addressing;
    };
    const Case cases[] = {
        {"conventional memory", 0x9000, 0x0010, 40, false},
        {"across a segment's end", 0x9000, 0xFFFC, 9, false},
        {"text memory", 0xB800, 0x0F9A, 12, false},
        {"the font plane", 0xA000, 0x0820, 16, true},
        {"nothing", 0xB800, 0, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> data(c.count);
        for (std::size_t i = 0; i < c.count; ++i) data[i] = std::uint8_t(0x31 + 7 * i);
        // The same stores in a fresh machine each way; what each saw and
        // read back.
        struct Seen {
            std::vector<Store> stores;
            std::vector<std::uint8_t> read;
            std::array<std::uint8_t, 3> planes_at_offset{};
        };
        auto run = [&](bool block) {
            Seen seen;
            HeadlessFrontEnd fe;
            fe.Run([&] {
                Machine& m = The_Machine();
                if (c.font_addressing) {
                    m.Port_Out_Word(0x3C4, 0x0402);
                    m.Port_Out_Word(0x3C4, 0x0704);
                    m.Port_Out_Word(0x3CE, 0x0204);
                    m.Port_Out_Word(0x3CE, 0x0005);
                    m.Port_Out_Word(0x3CE, 0x0006);
                }
                m.on_memory_write = [&](std::uint32_t linear, std::uint8_t value) {
                    seen.stores.push_back({linear, value});
                };
                if (block) {
                    m.Poke_Block(c.segment, c.offset, data.data(), data.size());
                } else {
                    for (std::size_t i = 0; i < c.count; ++i) m.Poke(c.segment, std::uint16_t(c.offset + i), data[i]);
                }
                m.on_memory_write = nullptr;
                seen.read.resize(c.count + 2);
                if (block) {
                    m.Peek_Block(c.segment, c.offset, seen.read.data(), seen.read.size());
                } else {
                    for (std::size_t i = 0; i < seen.read.size(); ++i)
                        seen.read[i] = m.Peek(c.segment, std::uint16_t(c.offset + i));
                }
                for (int p = 0; p < 3; ++p) seen.planes_at_offset[std::size_t(p)] = m.Display().planes[p][c.offset];
            });
            return seen;
        };
        const Seen by_bytes = run(false), by_block = run(true);
        EXPECT_EQ(by_block.stores, by_bytes.stores) << c.what;
        EXPECT_EQ(by_block.read, by_bytes.read) << c.what;
        EXPECT_EQ(by_block.planes_at_offset, by_bytes.planes_at_offset) << c.what;
        ASSERT_EQ(by_bytes.stores.size(), c.count) << c.what;
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(by_bytes.stores[i].first, Linear(c.segment, std::uint16_t(c.offset + i))) << c.what << " " << i;
            EXPECT_EQ(by_bytes.stores[i].second, data[i]) << c.what << " " << i;
        }
        // What was stored reads back (the two bytes after it as they were).
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(by_block.read[i], data[i]) << c.what << " " << i;
    }
}

}  // namespace
}  // namespace platform
