// operator new and delete of a module (pimhost.exe, pimstore.dll) that links this in: its
// C++ objects take their memory from win32::AllocateBlock rather than from the C runtime's
// heap, which Wine's allocator slows down as freed blocks pile up (see win32/BlockHeap.h).
// Each module has its own: no object crosses from one module to another. Aligned new and
// delete stay the library's own: they never meet these.
#include "win32/BlockHeap.h"

#include <cstddef>
#include <new>

namespace {

void* AllocateOrThrow(std::size_t size) {
    for (;;) {
        if (void* block = win32::AllocateBlock(size)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return AllocateOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }

void operator delete(void* block) noexcept { win32::FreeBlock(block); }
void operator delete[](void* block) noexcept { win32::FreeBlock(block); }
void operator delete(void* block, std::size_t) noexcept { win32::FreeBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { win32::FreeBlock(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { win32::FreeBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { win32::FreeBlock(block); }
