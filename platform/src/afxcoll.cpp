// The block allocator behind the maps, and their bucket counts.
#include <afx.h>

CPlex* CPlex::Create(CPlex*& pHead, UINT_PTR nMax, UINT_PTR cbElement) {
    CPlex* p = static_cast<CPlex*>(::operator new(sizeof(CPlex) + nMax * cbElement));
    p->pNext = pHead;
    pHead = p;
    return p;
}

void CPlex::FreeDataChain() {
    CPlex* p = this;
    while (p != NULL) {
        CPlex* pNext = p->pNext;
        ::operator delete(p);
        p = pNext;
    }
}

UINT HashSizeFor(INT_PTR nEntries, UINT nMinimum) {
    // Beyond this the bucket array alone would not fit in memory; no caller comes near.
    const UINT kLargest = 0x0FFFFFFF;
    UINT n = nEntries > static_cast<INT_PTR>(kLargest) ? kLargest : static_cast<UINT>(nEntries > 0 ? nEntries : 0);
    if (n < nMinimum) n = nMinimum;
    if (n < 2) return 2;
    for (;; n++) {
        bool bPrime = n % 2 != 0 || n == 2;
        for (UINT d = 3; bPrime && d <= n / d; d += 2) bPrime = n % d != 0;
        if (bPrime) return n;
    }
}
