// CString: the wide string of the class library.
#include <afx.h>

#include <cwchar>
#include <cwctype>
#include <vector>

// Lends out the string's own storage for direct writing. A longer request grows the text with null
// characters; a shorter one does not cut it. Call ReleaseBuffer afterwards to set the real length.
LPWSTR CString::GetBuffer(int nMinLength) {
    if (nMinLength > GetLength()) m_str.resize(nMinLength);
    return &m_str[0];
}

// A negative length measures the text up to its first null: after GetBuffer(5) on an empty string
// and a write of "abc", the size drops from 5 to 3. Pass the length when the text holds nulls of
// its own.
void CString::ReleaseBuffer(int nNewLength) {
    if (nNewLength < 0) nNewLength = static_cast<int>(wcslen(m_str.c_str()));
    m_str.resize(nNewLength);
}

int CString::Find(WCHAR ch, int nStart) const {
    if (nStart < 0) nStart = 0;
    if (nStart >= GetLength()) return -1;
    std::wstring::size_type pos = m_str.find(ch, nStart);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCWSTR pszSub, int nStart) const {
    if (pszSub == NULL) return -1;
    if (nStart < 0) nStart = 0;
    // Equality passes here, unlike in the character search: an empty pszSub is found at the very
    // end, so Find(L"", 3) on "abc" gives 3.
    if (nStart > GetLength()) return -1;
    std::wstring::size_type pos = m_str.find(pszSub, nStart);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(WCHAR ch) const {
    std::wstring::size_type pos = m_str.rfind(ch);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int nCount) const {
    if (nCount <= 0) return CString();
    if (nCount >= GetLength()) return *this;
    return CString(m_str.c_str(), nCount);
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - nFirst); }

CString CString::Mid(int nFirst, int nCount) const {
    if (nFirst < 0) nFirst = 0;
    if (nCount < 0) nCount = 0;
    int nLength = GetLength();
    if (nFirst > nLength) nFirst = nLength;
    // The count is compared with what remains, not added to nFirst, so a huge nCount cannot
    // overflow. For "abcde", Mid(3, 10) leaves 5 - 3 = 2 and gives "de".
    if (nCount > nLength - nFirst) nCount = nLength - nFirst;
    return CString(m_str.c_str() + nFirst, nCount);
}

CString CString::Right(int nCount) const {
    if (nCount <= 0) return CString();
    int nLength = GetLength();
    if (nCount >= nLength) return *this;
    return CString(m_str.c_str() + nLength - nCount, nCount);
}

CString& CString::TrimRight() {
    std::wstring::size_type n = m_str.size();
    while (n > 0 && iswspace(m_str[n - 1])) n--;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(WCHAR ch) {
    std::wstring::size_type n = m_str.size();
    while (n > 0 && m_str[n - 1] == ch) n--;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimLeft() {
    std::wstring::size_type n = 0;
    while (n < m_str.size() && iswspace(m_str[n])) n++;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(WCHAR ch) {
    std::wstring::size_type n = 0;
    while (n < m_str.size() && m_str[n] == ch) n++;
    m_str.erase(0, n);
    return *this;
}

int CString::Replace(WCHAR chOld, WCHAR chNew) {
    int nCount = 0;
    for (WCHAR& c : m_str) {
        if (c == chOld) {
            c = chNew;
            nCount++;
        }
    }
    return nCount;
}

int CString::Replace(LPCWSTR pszOld, LPCWSTR pszNew) {
    if (pszOld == NULL || *pszOld == 0) return 0;
    // Copies, because either argument may point into this string, whose storage changes in the
    // loop.
    std::wstring oldText(pszOld), newText(pszNew ? pszNew : L"");
    int nCount = 0;
    std::wstring::size_type pos = 0;
    while ((pos = m_str.find(oldText, pos)) != std::wstring::npos) {
        m_str.replace(pos, oldText.size(), newText);
        // Skips the inserted text so it is not searched again: replacing "a" with "aa" in "aa"
        // ends after two rounds with "aaaa" instead of growing for ever.
        pos += newText.size();
        nCount++;
    }
    return nCount;
}

int CString::Remove(WCHAR ch) {
    std::wstring::size_type before = m_str.size();
    std::wstring kept;
    kept.reserve(before);
    for (WCHAR c : m_str)
        if (c != ch) kept += c;
    m_str.swap(kept);
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, WCHAR ch) {
    if (nIndex < 0) nIndex = 0;
    if (nIndex > GetLength()) nIndex = GetLength();
    m_str.insert(m_str.begin() + nIndex, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCWSTR psz) {
    if (nIndex < 0) nIndex = 0;
    if (nIndex > GetLength()) nIndex = GetLength();
    if (psz) m_str.insert(nIndex, psz);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
    if (nIndex < 0) nIndex = 0;
    if (nIndex < GetLength() && nCount > 0) m_str.erase(nIndex, nCount);
    return GetLength();
}

void CString::MakeUpper() {
    for (WCHAR& c : m_str) c = towupper(c);
}

void CString::MakeLower() {
    for (WCHAR& c : m_str) c = towlower(c);
}

void CString::Format(LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCWSTR pszFormat, va_list args) {
    if (pszFormat == NULL) {
        m_str.clear();
        return;
    }
    // The C library says only "did not fit" (-1), also for a format it cannot render:
    // grow up to a bound, then keep what fitted.
    const size_t kMaxLength = 1 << 20;
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // Rendering uses up a va_list, and a larger buffer needs another pass, so each round works
        // on a fresh copy.
        va_list copy;
        va_copy(copy, args);
        int n = _vsnwprintf(buffer.data(), buffer.size(), pszFormat, copy);
        va_end(copy);
        // A result equal to the buffer size means the terminator had no room, so it counts as not
        // fitting. m_str changes only after rendering, which lets an argument point at this
        // string's own text.
        if (n >= 0 && static_cast<size_t>(n) < buffer.size()) {
            m_str.assign(buffer.data(), n);
            return;
        }
        // Doubling from 256 reaches the bound after 12 steps, 256 * 4096 = 1048576. That last
        // buffer may lack a terminator, hence wcsnlen.
        if (buffer.size() >= kMaxLength) {
            m_str.assign(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
            return;
        }
        buffer.resize(buffer.size() * 2);
    }
}

BSTR CString::AllocSysString() const {
    // Passing the length keeps embedded nulls. The caller owns the BSTR and frees it with
    // SysFreeString.
    return ::SysAllocStringLen(m_str.c_str(), static_cast<UINT>(m_str.size()));
}
