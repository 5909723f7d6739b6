// CMap: bucket and block allocation, lookup and insertion, iteration and removal.
#include <afx.h>
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

#include "AllocationCount.h"

namespace {

typedef CMap<int, int, CString, LPCWSTR> CNameMap;

// Gives 1008 different keys: eight edge cases, among them multiples of 523, a bucket count used
// below, and 1000 spread from -500000 to 7411081. Tests compare the map's count with the size of
// this list, so a key added here must not repeat another.
std::vector<int> ManyKeys() {
    std::vector<int> keys = {0, -1, 1, INT_MIN, INT_MAX, 523, -523, 1046};
    for (int i = 0; i < 1000; i++) keys.push_back(i * 7919 - 500000);
    return keys;
}

// Walks the whole map by position. GetNextAssoc moves pos on and sets it to NULL after the last
// entry. emplace refuses a key already seen, which exposes an entry visited twice.
std::map<int, CString> Contents(const CNameMap& map) {
    std::map<int, CString> seen;
    POSITION pos = map.GetStartPosition();
    while (pos != NULL) {
        int nKey;
        CString value;
        map.GetNextAssoc(pos, nKey, value);
        EXPECT_TRUE(seen.emplace(nKey, value).second) << "visited twice: " << nKey;
    }
    return seen;
}

}  // namespace

TEST(CMap, InitHashTableAllocatesTheBucketsAtOnce) {
    // The argument is the block size for entries; the 17 expected next is the bucket count the map
    // starts with.
    CNameMap map(10);
    EXPECT_EQ(17u, map.GetHashTableSize());
    long nBefore = AllocationsMade();
    map.InitHashTable(523);
    long nAfterInit = AllocationsMade();
    // The expected single allocation also means that storing the short value "five" takes nothing
    // from operator new.
    map[5] = L"five";
    long nAfterFirst = AllocationsMade();
    EXPECT_EQ(1, nAfterInit - nBefore);
    EXPECT_EQ(523u, map.GetHashTableSize());
    EXPECT_EQ(1, nAfterFirst - nAfterInit);  // the first block of entries only
}

TEST(CMap, EntriesComeInBlocks) {
    // The block count is the keys divided by the block size, rounded up: 25 keys in blocks of 10
    // take 3. Sizes of 0 and -4 are expected to give the same counts as 10, with 10 keys in 1
    // block and 11 keys in 2.
    struct Case {
        int nBlockSize;
        int nKeys;
        long nBlocks;
    } cases[] = {{10, 1, 1}, {10, 10, 1}, {10, 11, 2}, {10, 25, 3}, {1, 4, 4}, {3, 7, 3}, {0, 10, 1}, {-4, 11, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nBlockSize);
        SCOPED_TRACE(c.nKeys);
        CMap<int, int, int, int> map(c.nBlockSize);
        // Allocates the buckets before the count is taken, so that the loop measures entry blocks
        // alone.
        map.InitHashTable(109);
        long nBefore = AllocationsMade();
        for (int i = 0; i < c.nKeys; i++) map.SetAt(i, i);
        long nMade = AllocationsMade() - nBefore;
        EXPECT_EQ(c.nBlocks, nMade);
        EXPECT_EQ(c.nKeys, map.GetCount());
    }
}

TEST(CMap, LookupNeverCreatesAndIndexingDoes) {
    CNameMap map;
    CString value(L"untouched");
    long nBefore = AllocationsMade();
    // A miss must leave the output value as it was and allocate nothing, not even the buckets.
    EXPECT_FALSE(map.Lookup(7, value));
    EXPECT_EQ(nBefore, AllocationsMade());
    EXPECT_EQ(0, map.GetCount());
    EXPECT_EQ(CString(L"untouched"), value);

    EXPECT_TRUE(map[7].IsEmpty());  // a new slot, value-initialised
    EXPECT_EQ(1, map.GetCount());
    EXPECT_TRUE(map.Lookup(7, value));
    EXPECT_TRUE(value.IsEmpty());
    map[7] = L"seven";
    EXPECT_EQ(1, map.GetCount());

    // A pointer shows whether a new slot is value-initialised: without that it would hold whatever
    // the block's memory held.
    CMap<int, int, void*, void*> pointers;
    EXPECT_EQ(nullptr, pointers[3]);
}

TEST(CMap, SetAtReplacesTheValueUnderAKey) {
    CNameMap map;
    map.SetAt(-4, L"first");
    map.SetAt(-4, L"second");
    CString value;
    EXPECT_EQ(1, map.GetCount());
    ASSERT_TRUE(map.Lookup(-4, value));
    EXPECT_EQ(CString(L"second"), value);
}

TEST(CMap, ManyKeysAreEachFoundAndVisitedOnce) {
    // A single bucket forces all the keys into one chain, so lookup must tell them apart by
    // comparing keys and not by bucket.
    for (UINT nBuckets : {1u, 17u, 109u, 523u}) {
        SCOPED_TRACE(nBuckets);
        CNameMap map;
        map.InitHashTable(nBuckets);
        std::map<int, CString> expected;
        for (int nKey : ManyKeys()) {
            CString value;
            value.Format(L"v%d", nKey);
            map.SetAt(nKey, value);
            expected[nKey] = value;
        }
        EXPECT_EQ(static_cast<INT_PTR>(expected.size()), map.GetCount());
        EXPECT_EQ(expected, Contents(map));
        for (const auto& entry : expected) {
            CString value;
            EXPECT_TRUE(map.Lookup(entry.first, value)) << entry.first;
            EXPECT_EQ(entry.second, value);
            // Probes the neighbour of each stored key as a likely false match. INT_MAX is left out
            // because adding 1 would overflow, and neighbours that are stored themselves, such as
            // 0 after -1, are skipped.
            if (entry.first != INT_MAX && !expected.count(entry.first + 1)) {
                EXPECT_FALSE(map.Lookup(entry.first + 1, value)) << entry.first + 1;
            }
        }
    }
}

TEST(CMap, RemoveKeyAndRemoveAll) {
    CNameMap map;
    map.InitHashTable(109);
    std::map<int, CString> expected;
    for (int nKey : ManyKeys()) {
        map[nKey] = L"x";
        expected[nKey] = L"x";
    }
    bool bOdd = false;
    for (int nKey : ManyKeys()) {
        // The flag flips on each pass, starting with true, so the first, third and fifth keys go
        // and those between them stay.
        if ((bOdd = !bOdd)) {
            EXPECT_TRUE(map.RemoveKey(nKey));
            expected.erase(nKey);
        }
    }
    // The first key was removed in the loop, so a second removal must report false.
    EXPECT_FALSE(map.RemoveKey(ManyKeys()[0]));
    EXPECT_EQ(expected, Contents(map));

    map.RemoveAll();
    EXPECT_EQ(0, map.GetCount());
    EXPECT_EQ(nullptr, map.GetStartPosition());
    CString value;
    // The second key survived the loop, so its absence now is the work of RemoveAll.
    EXPECT_FALSE(map.Lookup(ManyKeys()[1], value));
    // Usable again, with the same bucket count.
    map[1] = L"again";
    EXPECT_EQ(109u, map.GetHashTableSize());
    EXPECT_EQ(1, map.GetCount());
}

TEST(CMap, FreesItsMemory) {
    long nLive = AllocationsLive();
    {
        CNameMap map;
        map.InitHashTable(523);
        for (int nKey : ManyKeys()) map[nKey] = L"a value long enough to be allocated on its own";
        map.RemoveAll();
        // The map is still alive here, so RemoveAll must give back the buckets and blocks as well
        // as the values.
        EXPECT_EQ(nLive, AllocationsLive());
        // Fills the map again so that the destructor has memory to free when the block ends.
        for (int nKey : ManyKeys()) map[nKey] = L"a value long enough to be allocated on its own";
    }
    EXPECT_EQ(nLive, AllocationsLive());
    {
        CNameMap map;
        for (int nKey : ManyKeys()) map[nKey] = L"x";
        for (int nKey : ManyKeys()) map.RemoveKey(nKey);
        EXPECT_EQ(0, map.GetCount());
        // Removing the last key one by one must free as much as RemoveAll does, again before the
        // destructor runs.
        EXPECT_EQ(nLive, AllocationsLive());
    }
}

TEST(CMap, InitHashTableOnAFilledMapKeepsTheEntries) {
    CNameMap map;
    for (int nKey : ManyKeys()) map[nKey] = L"kept";
    // Changing the bucket count of a filled map must move the entries to their new buckets. The
    // count, the walk and the lookups below check this separately, since an entry could still be
    // counted but no longer be found.
    map.InitHashTable(523);
    EXPECT_EQ(523u, map.GetHashTableSize());
    EXPECT_EQ(static_cast<INT_PTR>(ManyKeys().size()), map.GetCount());
    EXPECT_EQ(ManyKeys().size(), Contents(map).size());
    for (int nKey : ManyKeys()) {
        CString value;
        EXPECT_TRUE(map.Lookup(nKey, value)) << nKey;
    }
}

TEST(CMap, EmptyMapHasNothingToVisit) {
    CNameMap map;
    // The null start position is what keeps a loop like the one in Contents from running on an
    // empty map.
    EXPECT_EQ(nullptr, map.GetStartPosition());
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_FALSE(map.RemoveKey(1));
}
