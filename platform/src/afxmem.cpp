// CObject's allocation and CMemoryState: the object blocks of this module's heap.
#include <afx.h>

namespace {

volatile LONG_PTR g_nObjectBlocks = 0;
volatile LONG_PTR g_nObjectBytes = 0;

void Count(LONG_PTR nBlocks, LONG_PTR nBytes) {
#ifdef _WIN64
    InterlockedExchangeAdd64(&g_nObjectBlocks, nBlocks);
    InterlockedExchangeAdd64(&g_nObjectBytes, nBytes);
#else
    InterlockedExchangeAdd(&g_nObjectBlocks, nBlocks);
    InterlockedExchangeAdd(&g_nObjectBytes, nBytes);
#endif
}

}  // namespace

void* CObject::operator new(size_t nSize) {
    void* p = ::operator new(nSize);
    Count(1, static_cast<LONG_PTR>(nSize));
    return p;
}

void CObject::operator delete(void* p, size_t nSize) {
    if (p == NULL) return;
    Count(-1, -static_cast<LONG_PTR>(nSize));
    ::operator delete(p);
}

CMemoryState::CMemoryState() {
    for (int i = 0; i < nBlockUseMax; i++) m_lCounts[i] = m_lSizes[i] = 0;
}

void CMemoryState::Checkpoint() {
    for (int i = 0; i < nBlockUseMax; i++) m_lCounts[i] = m_lSizes[i] = 0;
    m_lCounts[objectBlock] = g_nObjectBlocks;
    m_lSizes[objectBlock] = g_nObjectBytes;
}

BOOL CMemoryState::Difference(const CMemoryState& oldState, const CMemoryState& newState) {
    BOOL bDiffer = FALSE;
    for (int i = 0; i < nBlockUseMax; i++) {
        m_lCounts[i] = newState.m_lCounts[i] - oldState.m_lCounts[i];
        m_lSizes[i] = newState.m_lSizes[i] - oldState.m_lSizes[i];
        if (m_lCounts[i] != 0 || m_lSizes[i] != 0) bDiffer = TRUE;
    }
    return bDiffer;
}
