#include "platform/run_time/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "platform/run_time/run_time_error.h"

namespace platform {

namespace {
// Blocks are handed out in 8-byte granules from one arena.
constexpr std::size_t Granule = 8;

struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

struct HeapState {
    // Zeros from calloc: the pages a program never uses are never touched.
    std::unique_ptr<std::uint8_t[], Free> arena;
    std::size_t capacity = 0;
    // How far from the arena's start blocks have reached: what a start-up
    // of the same capacity clears to zeros again, keeping the arena.
    std::size_t reached = 0;
    std::map<std::size_t, std::size_t> free_blocks;  // offset -> size
};
HeapState heap;

std::size_t Round_Up(std::size_t size) { return (size + Granule - 1) / Granule * Granule; }
}  // namespace

void Heap_Start_Up(std::size_t capacity) {
    const std::size_t rounded = capacity / Granule * Granule;
    if (heap.arena && rounded == heap.capacity) {
        std::memset(heap.arena.get(), 0, heap.reached);
    } else {
        heap.capacity = rounded;
        heap.arena.reset(static_cast<std::uint8_t*>(std::calloc(heap.capacity ? heap.capacity : 1, 1)));
        if (!heap.arena) throw std::bad_alloc();
    }
    heap.reached = 0;
    heap.free_blocks.clear();
    if (heap.capacity) heap.free_blocks[0] = heap.capacity;
}

void* Get_Mem(std::size_t size) {
    if (size > heap.capacity) Run_Time_Error(203, CodeLocation::HeapAllocate);
    std::size_t need = Round_Up(size ? size : 1);
    for (auto it = heap.free_blocks.begin(); it != heap.free_blocks.end(); ++it) {
        if (it->second < need) continue;
        std::size_t offset = it->first, left = it->second - need;
        heap.free_blocks.erase(it);
        if (left) heap.free_blocks[offset + need] = left;
        heap.reached = std::max(heap.reached, offset + need);
        return heap.arena.get() + offset;
    }
    Run_Time_Error(203, CodeLocation::HeapAllocate);
}

void Free_Mem(void* block, std::size_t size) {
    if (!block) return;
    std::size_t offset =
        std::size_t(reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(heap.arena.get()));
    std::size_t length = Round_Up(size ? size : 1);
    // A release that is not wholly inside the arena, or that overlaps free
    // space (freed twice, or freed again after merging with a neighbour,
    // or with a size running into a free block) is refused, so that the
    // free space stays as it is and no two live blocks ever overlap.
    if (offset >= heap.capacity || length > heap.capacity - offset) return;
    auto after = heap.free_blocks.lower_bound(offset);
    if (after != heap.free_blocks.end() && after->first < offset + length) return;
    if (after != heap.free_blocks.begin()) {
        auto before = std::prev(after);
        if (before->first + before->second > offset) return;
    }
    auto it = heap.free_blocks.emplace(offset, length).first;
    auto next = std::next(it);
    if (next != heap.free_blocks.end() && it->first + it->second == next->first) {
        it->second += next->second;
        heap.free_blocks.erase(next);
    }
    if (it != heap.free_blocks.begin()) {
        auto previous = std::prev(it);
        if (previous->first + previous->second == it->first) {
            previous->second += it->second;
            heap.free_blocks.erase(it);
        }
    }
}

std::size_t Max_Avail() {
    std::size_t largest = 0;
    for (auto& [offset, size] : heap.free_blocks) largest = std::max(largest, size);
    return largest;
}

std::size_t Mem_Avail() {
    std::size_t total = 0;
    for (auto& [offset, size] : heap.free_blocks) total += size;
    return total;
}

}  // namespace platform
