// Memory for a program's many small objects, in constant time.
//
// Wine's heap finds room for a block by walking a list of the free blocks, so a program
// that has freed many small blocks of mixed sizes gets slower at every allocation after
// (importing a calendar of 100,000 events took minutes once its lines were let go while
// its events were built). Here each size class keeps its own free list: allocating and
// freeing take a few instructions whatever came before. Blocks larger than the largest
// class come from the process heap. Memory of the classes is kept for reuse, not given
// back, as the C runtime's heap does.
#pragma once

#include <cstddef>

namespace win32 {

// Null when there is no memory left. Blocks are aligned for any scalar type (16 bytes).
void* AllocateBlock(std::size_t size);
// Takes null, or a block of AllocateBlock.
void FreeBlock(void* block);

}  // namespace win32
