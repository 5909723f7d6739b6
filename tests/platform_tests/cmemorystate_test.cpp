// CMemoryState: the object blocks of the module's heap, by count and by size.
#include <afx.h>
#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

class CSmall : public CObject {
public:
    int m_n = 0;
};

class CLarge : public CSmall {
public:
    char m_bytes[100] = {};
};

class CRefusing : public CObject {
public:
    CRefusing() { throw std::bad_alloc(); }
    double m_d = 0;
};

// What the heap holds now beyond before: object blocks and their bytes.
struct Held {
    LONG_PTR nBlocks;
    LONG_PTR nBytes;
};

Held HeldSince(const CMemoryState& before) {
    CMemoryState now, difference;
    now.Checkpoint();
    difference.Difference(before, now);
    return {difference.m_lCounts[CMemoryState::objectBlock], difference.m_lSizes[CMemoryState::objectBlock]};
}

const LONG_PTR kSmall = sizeof(CSmall), kLarge = sizeof(CLarge);

}  // namespace

TEST(CMemoryState, CountsObjectsMadeWithNewUntilTheyAreDeleted) {
    CMemoryState before;
    before.Checkpoint();
    CSmall onStack;
    EXPECT_EQ(0, HeldSince(before).nBlocks);

    CSmall* pSmall = new CSmall;
    CSmall* pLarge = new CLarge;
    Held held = HeldSince(before);
    EXPECT_EQ(2, held.nBlocks);
    EXPECT_EQ(kSmall + kLarge, held.nBytes);

    // Deleted through its base, a block gives back its own size.
    delete pLarge;
    held = HeldSince(before);
    EXPECT_EQ(1, held.nBlocks);
    EXPECT_EQ(kSmall, held.nBytes);

    // An owner that deletes is counted alike.
    {
        std::unique_ptr<CSmall> pOwned(new CLarge);
        EXPECT_EQ(2, HeldSince(before).nBlocks);
    }
    delete pSmall;
    delete static_cast<CSmall*>(NULL);
    held = HeldSince(before);
    EXPECT_EQ(0, held.nBlocks);
    EXPECT_EQ(0, held.nBytes);
}

TEST(CMemoryState, ABlockWhoseConstructorThrowsIsGivenBack) {
    CMemoryState before;
    before.Checkpoint();
    EXPECT_THROW(new CRefusing, std::bad_alloc);
    Held held = HeldSince(before);
    EXPECT_EQ(0, held.nBlocks);
    EXPECT_EQ(0, held.nBytes);
}

TEST(CMemoryState, AnObjectPlacedInMemoryOfItsOwnIsNoBlock) {
    CMemoryState before;
    before.Checkpoint();
    alignas(CLarge) unsigned char buffer[sizeof(CLarge)];
    CSmall* p = new (buffer) CLarge;
    EXPECT_EQ(0, HeldSince(before).nBlocks);
    p->~CSmall();
}

TEST(CMemoryState, DifferenceIsNewMinusOld) {
    CMemoryState first, second, difference;
    first.Checkpoint();
    second.Checkpoint();
    EXPECT_FALSE(difference.Difference(first, second));
    for (int i = 0; i < CMemoryState::nBlockUseMax; i++) {
        EXPECT_EQ(0, difference.m_lCounts[i]);
        EXPECT_EQ(0, difference.m_lSizes[i]);
    }

    CSmall* p = new CLarge;
    second.Checkpoint();
    delete p;
    EXPECT_TRUE(difference.Difference(first, second));
    EXPECT_EQ(1, difference.m_lCounts[CMemoryState::objectBlock]);
    EXPECT_EQ(kLarge, difference.m_lSizes[CMemoryState::objectBlock]);
    // The other way round: what went between the two.
    EXPECT_TRUE(difference.Difference(second, first));
    EXPECT_EQ(-1, difference.m_lCounts[CMemoryState::objectBlock]);
    EXPECT_EQ(-kLarge, difference.m_lSizes[CMemoryState::objectBlock]);
}
