#pragma once
// The program's heap: a fixed capacity, first-fit blocks, and the size of
// the largest free block so that callers can tell beforehand whether an
// allocation fits.
#include <cstddef>

namespace platform {

void Heap_Start_Up(std::size_t capacity);
// A block of Size bytes; when none is free that large the program ends with
// run-time error 203 (heap overflow).
void* Get_Mem(std::size_t size);
void Free_Mem(void* block, std::size_t size);
std::size_t Max_Avail();  // largest free block
std::size_t Mem_Avail();  // all free bytes

}  // namespace platform
