// The core of the class library: the root class and the checkpoints of its objects on
// the heap, the wide string, the integer-keyed hash map, the file object and the clock.
// Each method is a thin layer over Win32 or the C runtime, with the semantics the
// library documents.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdarg>
#include <cstddef>
#include <new>
#include <string>

// ---------------------------------------------------------------------------
// CObject: the root of the records and windows. An object made with new is an object
// block of the module's heap, which CMemoryState counts.
class CObject {
public:
    virtual ~CObject() {}

    static void* operator new(size_t nSize);
    static void* operator new(size_t, void* p) { return p; }
    // The size is the most derived class's: the destructor is virtual.
    static void operator delete(void* p, size_t nSize);
    static void operator delete(void*, void*) {}

protected:
    CObject() {}

private:
    CObject(const CObject&);
    CObject& operator=(const CObject&);
};

// The module's heap at one moment, as far as the library counts it: the object blocks
// (objects derived from CObject made with new) and their bytes. The difference of a
// checkpoint before and one after a piece of work is what that work left allocated.
struct CMemoryState {
    enum blockUsage { freeBlock, objectBlock, bitBlock, crtBlock, ignoredBlock, nBlockUseMax };

    CMemoryState();

    // Fills this state with the heap's now.
    void Checkpoint();
    // Fills this state with newState minus oldState; TRUE when they differ.
    BOOL Difference(const CMemoryState& oldState, const CMemoryState& newState);

    LONG_PTR m_lCounts[nBlockUseMax];
    LONG_PTR m_lSizes[nBlockUseMax];
};

// ---------------------------------------------------------------------------
// CString: a UTF-16 string with value semantics.
class CString {
public:
    CString() {}
    CString(const CString& s) : m_str(s.m_str) {}
    CString(LPCWSTR psz) : m_str(psz ? psz : L"") {}
    CString(LPCWSTR pch, int nLength) : m_str(pch ? pch : L"", pch && nLength > 0 ? nLength : 0) {}
    CString(WCHAR ch, int nRepeat = 1) : m_str(nRepeat > 0 ? nRepeat : 0, ch) {}

    CString& operator=(const CString& s) { m_str = s.m_str; return *this; }
    CString& operator=(LPCWSTR psz) { m_str = psz ? psz : L""; return *this; }
    CString& operator=(WCHAR ch) { m_str.assign(1, ch); return *this; }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    WCHAR GetAt(int nIndex) const { return m_str[nIndex]; }
    WCHAR operator[](int nIndex) const { return m_str[nIndex]; }
    void SetAt(int nIndex, WCHAR ch) { m_str[nIndex] = ch; }
    operator LPCWSTR() const { return m_str.c_str(); }
    LPCWSTR GetString() const { return m_str.c_str(); }

    // Buffer access: GetBuffer gives room for nMinLength characters and a terminator;
    // ReleaseBuffer(-1) takes the length from the terminator.
    LPWSTR GetBuffer(int nMinLength);
    void ReleaseBuffer(int nNewLength = -1);

    CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
    CString& operator+=(LPCWSTR psz) { if (psz) m_str += psz; return *this; }
    CString& operator+=(WCHAR ch) { m_str += ch; return *this; }
    friend CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, LPCWSTR b) { CString r(a); r += b; return r; }
    friend CString operator+(LPCWSTR a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, WCHAR b) { CString r(a); r += b; return r; }
    friend CString operator+(WCHAR a, const CString& b) { CString r(a); r += b; return r; }

    int Compare(LPCWSTR psz) const { return wcscmp(m_str.c_str(), psz ? psz : L""); }
    int CompareNoCase(LPCWSTR psz) const { return _wcsicmp(m_str.c_str(), psz ? psz : L""); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(LPCWSTR a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_str != b.m_str; }
    friend bool operator!=(const CString& a, LPCWSTR b) { return a.Compare(b) != 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

    // Searches give the zero-based position, or -1 when nothing is found.
    int Find(WCHAR ch, int nStart = 0) const;
    int Find(LPCWSTR pszSub, int nStart = 0) const;
    int ReverseFind(WCHAR ch) const;

    // Substrings are clipped to the text: a part outside it is empty.
    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    CString& TrimRight();            // white space
    CString& TrimRight(WCHAR ch);
    CString& TrimLeft();
    CString& TrimLeft(WCHAR ch);
    CString& Trim() { return TrimRight().TrimLeft(); }

    int Replace(WCHAR chOld, WCHAR chNew);
    int Replace(LPCWSTR pszOld, LPCWSTR pszNew);
    int Remove(WCHAR ch);
    int Insert(int nIndex, WCHAR ch);
    int Insert(int nIndex, LPCWSTR psz);
    int Delete(int nIndex, int nCount = 1);

    void MakeUpper();
    void MakeLower();

    void Format(LPCWSTR pszFormat, ...);
    void FormatV(LPCWSTR pszFormat, va_list args);

    // A new BSTR holding the text; the receiver frees it with SysFreeString.
    BSTR AllocSysString() const;

private:
    std::wstring m_str;
};

// ---------------------------------------------------------------------------
// CMap: a hash map with entries allocated in blocks, as the library's maps are.
struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

// A chain of fixed-size blocks from which map entries are carved.
struct CPlex {
    CPlex* pNext;
    void* data() { return this + 1; }
    static CPlex* Create(CPlex*& pHead, UINT_PTR nMax, UINT_PTR cbElement);
    void FreeDataChain();
};

template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
    return static_cast<UINT>(static_cast<DWORD_PTR>(key));
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
protected:
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10)
        : m_pHashTable(NULL), m_nHashTableSize(17), m_nCount(0), m_pFreeList(NULL),
          m_pBlocks(NULL), m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // Finds the value for a key without changing the map.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        UINT nHash;
        CAssoc* pAssoc = GetAssocAt(key, nHash);
        if (pAssoc == NULL) return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }

    // The slot for a key; a key not yet held gets a new, value-initialised slot.
    VALUE& operator[](ARG_KEY key) {
        UINT nHash;
        CAssoc* pAssoc = GetAssocAt(key, nHash);
        if (pAssoc == NULL) {
            if (m_pHashTable == NULL) InitHashTable(m_nHashTableSize);
            pAssoc = NewAssoc(key);
            pAssoc->nHashValue = nHash;
            pAssoc->pNext = m_pHashTable[nHash];
            m_pHashTable[nHash] = pAssoc;
        }
        return pAssoc->value;
    }

    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key) {
        if (m_pHashTable == NULL) return FALSE;
        CAssoc** ppPrev = &m_pHashTable[HashKey<ARG_KEY>(key) % m_nHashTableSize];
        for (CAssoc* pAssoc = *ppPrev; pAssoc != NULL; pAssoc = pAssoc->pNext) {
            if (pAssoc->key == key) {
                *ppPrev = pAssoc->pNext;
                FreeAssoc(pAssoc);
                return TRUE;
            }
            ppPrev = &pAssoc->pNext;
        }
        return FALSE;
    }

    void RemoveAll() {
        if (m_pHashTable != NULL) {
            for (UINT nHash = 0; nHash < m_nHashTableSize; nHash++) {
                for (CAssoc* pAssoc = m_pHashTable[nHash]; pAssoc != NULL; pAssoc = pAssoc->pNext)
                    pAssoc->CAssoc::~CAssoc();
            }
            delete[] m_pHashTable;
            m_pHashTable = NULL;
        }
        m_nCount = 0;
        m_pFreeList = NULL;
        if (m_pBlocks != NULL) m_pBlocks->FreeDataChain();
        m_pBlocks = NULL;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? NULL : BEFORE_START_POSITION; }

    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        CAssoc* pAssocRet = reinterpret_cast<CAssoc*>(rNextPosition);
        if (pAssocRet == reinterpret_cast<CAssoc*>(BEFORE_START_POSITION)) {
            pAssocRet = NULL;
            for (UINT nBucket = 0; nBucket < m_nHashTableSize && pAssocRet == NULL; nBucket++)
                pAssocRet = m_pHashTable[nBucket];
        }
        CAssoc* pAssocNext = pAssocRet->pNext;
        for (UINT nBucket = pAssocRet->nHashValue + 1; pAssocNext == NULL && nBucket < m_nHashTableSize;
             nBucket++)
            pAssocNext = m_pHashTable[nBucket];
        rNextPosition = reinterpret_cast<POSITION>(pAssocNext);
        rKey = pAssocRet->key;
        rValue = pAssocRet->value;
    }

    // Sets the bucket count; with bAllocNow the bucket array is allocated at once.
    // Meant for an empty map; entries already held move to the new buckets.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE) {
        if (nHashSize == 0) nHashSize = 1;
        CAssoc** pOldTable = m_pHashTable;
        UINT nOldSize = m_nHashTableSize;
        m_pHashTable = NULL;
        m_nHashTableSize = nHashSize;
        if (bAllocNow || pOldTable != NULL) {
            m_pHashTable = new CAssoc*[nHashSize];
            for (UINT i = 0; i < nHashSize; i++) m_pHashTable[i] = NULL;
        }
        if (pOldTable == NULL) return;
        for (UINT nBucket = 0; nBucket < nOldSize; nBucket++) {
            CAssoc* pAssoc = pOldTable[nBucket];
            while (pAssoc != NULL) {
                CAssoc* pNext = pAssoc->pNext;
                pAssoc->nHashValue = HashKey<ARG_KEY>(pAssoc->key) % nHashSize;
                pAssoc->pNext = m_pHashTable[pAssoc->nHashValue];
                m_pHashTable[pAssoc->nHashValue] = pAssoc;
                pAssoc = pNext;
            }
        }
        delete[] pOldTable;
    }

protected:
    CAssoc* NewAssoc(ARG_KEY key) {
        if (m_pFreeList == NULL) {
            CPlex* pNewBlock = CPlex::Create(m_pBlocks, m_nBlockSize, sizeof(CAssoc));
            CAssoc* pAssoc = static_cast<CAssoc*>(pNewBlock->data()) + (m_nBlockSize - 1);
            for (INT_PTR i = m_nBlockSize - 1; i >= 0; i--, pAssoc--) {
                pAssoc->pNext = m_pFreeList;
                m_pFreeList = pAssoc;
            }
        }
        CAssoc* pAssoc = m_pFreeList;
        CAssoc* pNextFree = pAssoc->pNext;
        new (pAssoc) CAssoc();
        pAssoc->key = key;
        m_pFreeList = pNextFree;
        m_nCount++;
        return pAssoc;
    }

    void FreeAssoc(CAssoc* pAssoc) {
        pAssoc->CAssoc::~CAssoc();
        pAssoc->pNext = m_pFreeList;
        m_pFreeList = pAssoc;
        m_nCount--;
        if (m_nCount == 0) RemoveAll();
    }

    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const {
        nHash = HashKey<ARG_KEY>(key) % m_nHashTableSize;
        if (m_pHashTable == NULL) return NULL;
        for (CAssoc* pAssoc = m_pHashTable[nHash]; pAssoc != NULL; pAssoc = pAssoc->pNext) {
            if (pAssoc->key == key) return pAssoc;
        }
        return NULL;
    }

    CAssoc** m_pHashTable;
    UINT m_nHashTableSize;
    INT_PTR m_nCount;
    CAssoc* m_pFreeList;
    CPlex* m_pBlocks;
    INT_PTR m_nBlockSize;
};

// ---------------------------------------------------------------------------
// CFile: a file handle that closes itself.
class CFile : public CObject {
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoTruncate = 0x2000,
        modeCreate = 0x1000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() : m_hFile(INVALID_HANDLE_VALUE) {}
    ~CFile() { Close(); }

    BOOL Open(LPCWSTR pszFileName, UINT nOpenFlags);
    UINT Read(void* pBuffer, UINT nCount);
    BOOL Write(const void* pBuffer, UINT nCount);
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    ULONGLONG GetLength() const;
    BOOL Flush();
    void Close();
    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

    HANDLE m_hFile;

private:
    CFile(const CFile&);
    CFile& operator=(const CFile&);
};

// ---------------------------------------------------------------------------
// CTime: a moment of local time, as the clock gives it.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif
class CTime {
public:
    CTime() { ZeroMemory(&m_st, sizeof(m_st)); }
    explicit CTime(const SYSTEMTIME& st) : m_st(st) {}
    // Defined in a file of its own, so that a program may link a clock of its own instead.
    static CTime GetCurrentTime();
    int GetYear() const { return m_st.wYear; }
    int GetMonth() const { return m_st.wMonth; }
    int GetDay() const { return m_st.wDay; }
    int GetHour() const { return m_st.wHour; }
    int GetMinute() const { return m_st.wMinute; }
    int GetSecond() const { return m_st.wSecond; }

private:
    SYSTEMTIME m_st;
};
