#include <gtest/gtest.h>

#include "platform/run_time/heap.h"
#include "platform/tests/test_support.h"

namespace platform {
namespace {

TEST(Heap, LargestFreeBlockFollowsAllocationsAndCoalescedFrees) {
    HeadlessFrontEnd fe;
    MachineConfig config;
    config.heap_capacity = 1000;
    fe.Run([] {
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
    }, config);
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
    auto result = fe.Run([] {
        Clear_Screen();
        Get_Mem(40);
        Get_Mem(40);
    }, config);
    EXPECT_EQ(result.exit_status, 203);
    EXPECT_EQ(testing::Trim_Right(fe.Final_Screen().Row(1)), "Runtime error 203 at 0001:0D3B.");
}

}  // namespace
}  // namespace platform
