/*
 * Replaces the global operator new and delete with wrappers over malloc and free that bump two
 * atomic counters, so a test can compare the counts before and after a step.
 */
#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_nMade(0);
std::atomic<long> g_nFreed(0);
}  // namespace

long AllocationsMade() { return g_nMade; }
long AllocationsLive() { return g_nMade - g_nFreed; }

void* operator new(std::size_t nSize) {
    // malloc may return null for zero bytes, which would be mistaken for failure.
    void* p = std::malloc(nSize ? nSize : 1);
    if (p == nullptr) throw std::bad_alloc();
    g_nMade++;
    return p;
}

void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    g_nFreed++;
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
