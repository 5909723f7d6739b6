// The block heap behind pimhost's operator new: every size gets an aligned block of its
// own that can be written whole, freed blocks are used again, and threads may share it.
#include "win32/BlockHeap.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

bool Aligned(const void* block) { return reinterpret_cast<std::uintptr_t>(block) % 16 == 0; }

TEST(BlockHeap, EverySizeGetsAnAlignedBlockOfItsOwn) {
    // Sizes at both sides of every class boundary, up to blocks of the process heap.
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t size = 0; size <= 20000; size += (size < 600 ? 1 : 97)) {
        unsigned char* block = static_cast<unsigned char*>(win32::AllocateBlock(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_TRUE(Aligned(block)) << size;
        std::memset(block, static_cast<int>(size & 0xFF), size);
        blocks.emplace_back(block, size);
    }
    // No block overlaps another: each still holds its own pattern.
    for (const auto& block : blocks) {
        for (size_t i = 0; i < block.second; ++i) {
            ASSERT_EQ(block.first[i], static_cast<unsigned char>(block.second & 0xFF)) << block.second;
        }
    }
    for (const auto& block : blocks) win32::FreeBlock(block.first);
    win32::FreeBlock(nullptr);
}

TEST(BlockHeap, FreedBlocksAreUsedAgain) {
    std::set<void*> first;
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(win32::AllocateBlock(40));
    for (void* block : blocks) first.insert(block);
    for (void* block : blocks) win32::FreeBlock(block);
    blocks.clear();
    for (int i = 0; i < 1000; ++i) blocks.push_back(win32::AllocateBlock(40));
    for (void* block : blocks) EXPECT_EQ(first.count(block), 1u);
    for (void* block : blocks) win32::FreeBlock(block);
}

TEST(BlockHeap, ASizeNoMemoryCanHoldIsRefused) {
    EXPECT_EQ(win32::AllocateBlock(SIZE_MAX), nullptr);
    EXPECT_EQ(win32::AllocateBlock(SIZE_MAX - 8), nullptr);
}

TEST(BlockHeap, ThreadsShareItSafely) {
    // Each thread keeps blocks of mixed sizes alive for a while, checking its own pattern.
    std::vector<std::thread> threads;
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &faults] {
            std::vector<std::pair<unsigned char*, size_t>> alive;
            for (int i = 0; i < 20000; ++i) {
                const size_t size = static_cast<size_t>((i * 7919 + t * 104729) % 3000);
                unsigned char* block = static_cast<unsigned char*>(win32::AllocateBlock(size));
                if (!block) {
                    ++faults[t];
                    continue;
                }
                std::memset(block, t + 1, size);
                alive.emplace_back(block, size);
                if (alive.size() > 64) {
                    auto& oldest = alive.front();
                    for (size_t k = 0; k < oldest.second; ++k) faults[t] += oldest.first[k] != t + 1;
                    win32::FreeBlock(oldest.first);
                    alive.erase(alive.begin());
                }
            }
            for (auto& block : alive) win32::FreeBlock(block.first);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

}  // namespace
