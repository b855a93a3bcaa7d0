#include <gtest/gtest.h>

#include <cstdint>

#include "platform/run_time/heap.h"
#include "test_support/headless_helpers.h"

namespace platform {
namespace {

TEST(Heap, LargestFreeBlockFollowsAllocationsAndCoalescedFrees) {
    HeadlessFrontEnd fe;
    MachineConfig config;
    config.heap_capacity = 1000;
    fe.Run(
        [] {
            EXPECT_EQ(Max_Avail(), 1000u);
            void* a = Get_Mem(100);
            void* b = Get_Mem(300);
            void* c = Get_Mem(100);
            EXPECT_EQ(Max_Avail(), 488u);  // blocks are kept in 8-byte granules: 104 + 304 + 104 used
            Free_Mem(b, 300);
            EXPECT_EQ(Max_Avail(), 488u);
            EXPECT_EQ(Mem_Avail(), 488u + 304u);
            Free_Mem(a, 100);
            EXPECT_EQ(Mem_Avail(), 488u + 408u);
            void* d = Get_Mem(400);  // fits only in the freed a + b, merged
            EXPECT_EQ(d, a);
            Free_Mem(d, 400);
            Free_Mem(c, 100);
            EXPECT_EQ(Max_Avail(), 1000u);
        },
        config);
}

TEST(Heap, AReleaseOverlappingFreeSpaceIsRefused) {
    // Freed twice, freed after merging with a neighbour, or freed with a
    // size that runs into a free block: the heap keeps its free space as it
    // was.
    struct Case {
        const char* name;
        std::size_t again_block, again_size;  // block index (0..2) and size of the faulty release
        bool free_a_first;
    };
    const Case cases[] = {
        {"b twice", 1, 100, false},
        {"b twice after a merged with it", 1, 100, true},
        {"a twice after b merged with it", 0, 100, true},
        {"a with a size running into free b", 0, 200, false},
        {"c with a size running past the end", 2, 2000, false},
    };
    for (const Case& c : cases) {
        HeadlessFrontEnd fe;
        MachineConfig config;
        config.heap_capacity = 1000;
        fe.Run(
            [&] {
                void* blocks[3] = {Get_Mem(100), Get_Mem(100), Get_Mem(100)};
                if (c.free_a_first) Free_Mem(blocks[0], 100);
                Free_Mem(blocks[1], 100);
                if (c.again_block == 2) Free_Mem(blocks[2], 100);
                std::size_t free_before = Mem_Avail(), largest_before = Max_Avail();
                if (c.again_block == 2) {
                    // c is free and merged with the rest: freeing it again with
                    // any size is refused too.
                    Free_Mem(blocks[2], c.again_size);
                } else {
                    Free_Mem(blocks[c.again_block], c.again_size);
                }
                EXPECT_EQ(Mem_Avail(), free_before) << c.name;
                EXPECT_EQ(Max_Avail(), largest_before) << c.name;
                EXPECT_LE(Mem_Avail(), 1000u) << c.name;
                // Two fresh blocks never overlap.
                auto* x = static_cast<std::uint8_t*>(Get_Mem(100));
                auto* y = static_cast<std::uint8_t*>(Get_Mem(100));
                EXPECT_TRUE(x + 104 <= y || y + 104 <= x) << c.name;
            },
            config);
    }
}

TEST(Heap, AHugeRequestIsAHeapOverflowNotAnEmptyBlock) {
    HeadlessFrontEnd fe;
    auto result = fe.Run([] { Get_Mem(SIZE_MAX); });
    EXPECT_EQ(result.exit_status, 203);
}

TEST(Heap, AnAllocationThatDoesNotFitEndsWithHeapOverflow) {
    HeadlessFrontEnd fe;
    MachineConfig config;
    config.heap_capacity = 64;
    auto result = fe.Run(
        [] {
            Clear_Screen();
            Get_Mem(40);
            Get_Mem(40);
        },
        config);
    EXPECT_EQ(result.exit_status, 203);
    EXPECT_EQ(testing::Trim_Right(fe.Final_Screen().Row(1)), "Runtime error 203 at 0001:0D3B.");
}

}  // namespace
}  // namespace platform
