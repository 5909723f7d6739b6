/*
 * Replaces the global operator new and delete to count the bytes held, so a test can measure the
 * peak of one stretch of work.
 */
#include "PeakMemory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_held(0);
std::atomic<std::size_t> g_base(0);
std::atomic<std::size_t> g_peak(0);

}  // namespace

void ResetPeakMemory() {
    g_base = g_held.load();
    g_peak = g_held.load();
}

std::size_t PeakMemorySinceReset() {
    std::size_t peak = g_peak, base = g_base;
    return peak > base ? peak - base : 0;
}

void* operator new(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    std::size_t held = g_held += _msize(block);
    // Raises the peak unless another thread has set a higher one; a failed exchange reloads peak
    // and tries again.
    for (std::size_t peak = g_peak; held > peak && !g_peak.compare_exchange_weak(peak, held);) {
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    g_held -= _msize(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
