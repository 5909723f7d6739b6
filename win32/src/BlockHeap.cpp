#include "win32/BlockHeap.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace win32 {

namespace {

// Each block is preceded by its size class, in a header that keeps the block aligned.
const std::size_t kHeader = 16;
const std::size_t kAlignment = 16;
// Classes of 16-byte steps up to 256 bytes, then steps of an eighth of the size up to
// 8 KB: no block wastes more than an eighth of itself.
const std::size_t kLargestClassBytes = 8192;
const std::uint32_t kLarge = 0xFFFFFFFF;
// Each class takes memory from the system in chunks, the first of this size, each next
// one twice the last up to the largest: a class in heavy use asks the system seldom.
// (Pages of a chunk take memory only once they are used.)
const std::size_t kFirstChunkBytes = 256 * 1024;
const std::size_t kLargestChunkBytes = 4 * 1024 * 1024;
const std::uint32_t kMaxClasses = 64;

struct FreeBlockLink {
    FreeBlockLink* next;
};

struct SizeClass {
    std::size_t bytes = 0;  // header included
    FreeBlockLink* freeList = nullptr;
    char* unused = nullptr;  // the rest of the newest chunk
    char* unusedEnd = nullptr;
    std::size_t nextChunk = kFirstChunkBytes;
};

class Classes {
public:
    Classes() {
        std::size_t bytes = kAlignment;
        while (bytes < kHeader + kAlignment) bytes += kAlignment;
        for (; bytes <= kLargestClassBytes && m_count < kMaxClasses; ++m_count) {
            m_classes[m_count].bytes = bytes;
            std::size_t step = bytes < 256 ? kAlignment : (bytes / 8 + kAlignment - 1) / kAlignment * kAlignment;
            bytes += step;
        }
        // The class of each size, by 16-byte steps.
        std::uint32_t index = 0;
        for (std::size_t step = 0; step <= kLargestClassBytes / kAlignment; ++step) {
            while (index < m_count && m_classes[index].bytes < step * kAlignment) ++index;
            m_classOfStep[step] = static_cast<unsigned char>(index < m_count ? index : kMaxClasses);
        }
    }

    // The class for a block of this many bytes with its header, or kLarge.
    std::uint32_t ClassOf(std::size_t total) const {
        if (total > kLargestClassBytes) return kLarge;
        const unsigned char index = m_classOfStep[(total + kAlignment - 1) / kAlignment];
        return index < m_count ? index : kLarge;
    }

    void* Take(std::uint32_t index) {
        SizeClass& c = m_classes[index];
        char* block;
        if (c.freeList) {
            block = reinterpret_cast<char*>(c.freeList);
            c.freeList = c.freeList->next;
        } else {
            if (c.unused == nullptr || static_cast<std::size_t>(c.unusedEnd - c.unused) < c.bytes) {
                const std::size_t chunk = c.nextChunk;
                if (c.nextChunk < kLargestChunkBytes) c.nextChunk *= 2;
                char* memory =
                    static_cast<char*>(::VirtualAlloc(NULL, chunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
                if (!memory) return nullptr;
                c.unused = memory;
                c.unusedEnd = memory + chunk;
            }
            block = c.unused;
            c.unused += c.bytes;
        }
        return block;
    }

    void Give(std::uint32_t index, void* block) {
        FreeBlockLink* link = static_cast<FreeBlockLink*>(block);
        link->next = m_classes[index].freeList;
        m_classes[index].freeList = link;
    }

private:
    SizeClass m_classes[kMaxClasses];
    std::uint32_t m_count = 0;
    unsigned char m_classOfStep[kLargestClassBytes / kAlignment + 1];
};

// Built on first use, before any static object of the program might allocate, and never
// destroyed: blocks may still be freed while the program's statics go.
Classes& TheClasses() {
    alignas(Classes) static unsigned char storage[sizeof(Classes)];
    static Classes* classes = new (storage) Classes();
    return *classes;
}

// A spin lock: the blocks are nearly always taken by one thread, and then it costs one
// atomic exchange. (Wine's SRW lock wakes waiters on every release, whether or not there
// are any, which costs more than the allocation itself.)
class SpinLock {
public:
    void Lock() {
        for (unsigned spins = 0; m_taken.exchange(true, std::memory_order_acquire); ++spins) {
            if (spins < 64) YieldProcessor();
            else ::SwitchToThread();
        }
    }
    void Unlock() { m_taken.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_taken{false};
};

SpinLock g_lock;

struct Header {
    std::uint32_t sizeClass;
    char* heapBlock;  // of a large block: where the process heap's block begins
};
static_assert(sizeof(Header) <= kHeader, "the header fits before the block");

}  // namespace

void* AllocateBlock(std::size_t size) {
    if (size > SIZE_MAX - kHeader - kAlignment) return nullptr;
    const std::size_t total = size + kHeader;
    g_lock.Lock();
    Classes& classes = TheClasses();
    const std::uint32_t index = classes.ClassOf(total);
    char* block = index == kLarge ? nullptr : static_cast<char*>(classes.Take(index));
    g_lock.Unlock();
    if (index == kLarge) {
        // The process heap aligns to 16 bytes on 64-bit Windows and to 8 on 32-bit; the
        // header is placed so that the block is aligned to 16 on both.
        block = static_cast<char*>(::HeapAlloc(::GetProcessHeap(), 0, total + kAlignment));
        if (!block) return nullptr;
        const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(block) % kAlignment;
        char* base = block;
        block += misalignment == 0 ? 0 : kAlignment - misalignment;
        Header* header = reinterpret_cast<Header*>(block);
        header->sizeClass = kLarge;
        header->heapBlock = base;
        return block + kHeader;
    }
    if (!block) return nullptr;
    reinterpret_cast<Header*>(block)->sizeClass = index;
    return block + kHeader;
}

void FreeBlock(void* memory) {
    if (!memory) return;
    char* block = static_cast<char*>(memory) - kHeader;
    const Header* header = reinterpret_cast<const Header*>(block);
    const std::uint32_t index = header->sizeClass;
    if (index == kLarge) {
        ::HeapFree(::GetProcessHeap(), 0, header->heapBlock);
        return;
    }
    g_lock.Lock();
    TheClasses().Give(index, block);
    g_lock.Unlock();
}

}  // namespace win32
