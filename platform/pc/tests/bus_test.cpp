#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "test_support/headless_helpers.h"

namespace platform {
namespace {

using Store = std::pair<std::uint32_t, std::uint8_t>;

// A block move leaves what a Poke a byte leaves, and reads what a Peek a
// byte reads: in conventional memory, across the end of a segment (the
// offset wraps), across the end of the adapter's window, and in it, where
// odd/even text addressing and the font's plane-2 addressing decide where
// each byte lands.  Watched, it makes the same stores in the same order;
// unwatched (where the machine may store it in one go) it leaves the same
// memory, planes and screen generation.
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
        {"a whole screen", 0xB800, 0, 4000, false},
        {"across the window's end", 0xB800, 0x7FF8, 16, false},
        {"the font plane", 0xA000, 0x0820, 16, true},
        {"nothing", 0xB800, 0, 0, false},
    };
    enum class Way { ByBytes, WatchedBlock, Block };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> data(c.count);
        for (std::size_t i = 0; i < c.count; ++i) data[i] = std::uint8_t(0x31 + 7 * i);
        // The same stores in a fresh machine each way; what each saw, read
        // back and left.
        struct Seen {
            std::vector<Store> stores;
            std::vector<std::uint8_t> read;
            std::vector<std::uint8_t> planes, memory;
            std::uint64_t generations = 0;
        };
        auto run = [&](Way way) {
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
                if (way != Way::Block) {
                    m.on_memory_write = [&](std::uint32_t linear, std::uint8_t value) {
                        seen.stores.push_back({linear, value});
                    };
                }
                const std::uint64_t generation = m.Screen_Generation();
                if (way == Way::ByBytes) {
                    for (std::size_t i = 0; i < c.count; ++i) m.Poke(c.segment, std::uint16_t(c.offset + i), data[i]);
                } else {
                    m.Poke_Block(c.segment, c.offset, data.data(), data.size());
                }
                seen.generations = m.Screen_Generation() - generation;
                m.on_memory_write = nullptr;
                seen.read.resize(c.count + 2);
                if (way == Way::ByBytes) {
                    for (std::size_t i = 0; i < seen.read.size(); ++i)
                        seen.read[i] = m.Peek(c.segment, std::uint16_t(c.offset + i));
                } else {
                    m.Peek_Block(c.segment, c.offset, seen.read.data(), seen.read.size());
                }
                for (int p = 0; p < 4; ++p)
                    seen.planes.insert(seen.planes.end(), m.Display().planes[p].begin(), m.Display().planes[p].end());
                for (std::uint32_t a = 0; a < 0xA0000; ++a) seen.memory.push_back(m.Read_Byte(a));
            });
            return seen;
        };
        const Seen by_bytes = run(Way::ByBytes), watched = run(Way::WatchedBlock), block = run(Way::Block);
        EXPECT_EQ(watched.stores, by_bytes.stores) << c.what;
        for (const Seen* s : {&watched, &block}) {
            EXPECT_EQ(s->read, by_bytes.read) << c.what;
            EXPECT_TRUE(s->planes == by_bytes.planes) << c.what;
            EXPECT_TRUE(s->memory == by_bytes.memory) << c.what;
            EXPECT_EQ(s->generations, by_bytes.generations) << c.what;
        }
        ASSERT_EQ(by_bytes.stores.size(), c.count) << c.what;
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(by_bytes.stores[i].first, Linear(c.segment, std::uint16_t(c.offset + i))) << c.what << " " << i;
            EXPECT_EQ(by_bytes.stores[i].second, data[i]) << c.what << " " << i;
        }
    }
}

}  // namespace
}  // namespace platform
