// Filling the city list: the rows in the order the sorted list would give them, and the
// columns sized for the widest texts, each in about one pass over the rows.
#include "dialog/CityListFill.h"

#include <algorithm>
#include <new>

int FindWidestText(const CListCtrl& list, const std::vector<LPCWSTR>& texts) {
    if (texts.empty()) return -1;
    HDC hDC = ::GetDC(list.m_hWnd);
    HGDIOBJ hOldFont = ::SelectObject(hDC, reinterpret_cast<HGDIOBJ>(list.SendMessage(WM_GETFONT)));
    // The sum of the characters' advances: the text's width but for kerning and overhang,
    // which the exact measure of the widest below takes into account.
    std::vector<int> advance(0x10000, -1);
    std::vector<int> estimate(texts.size(), 0);
    int nMaxEstimate = 0;
    for (size_t i = 0; i < texts.size(); i++) {
        int nWidth = 0;
        for (LPCWSTR p = texts[i]; *p != 0; p++) {
            int& rnAdvance = advance[static_cast<WCHAR>(*p)];
            if (rnAdvance < 0) {
                INT nChar = 0;
                rnAdvance = ::GetCharWidth32W(hDC, *p, *p, &nChar) ? nChar : 0;
            }
            nWidth += rnAdvance;
        }
        estimate[i] = nWidth;
        if (nWidth > nMaxEstimate) nMaxEstimate = nWidth;
    }
    ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(list.m_hWnd, hDC);

    // Kerning takes off or adds a few pixels at most: the texts near the widest estimate
    // are measured as the list measures them.
    const int kMargin = 8 + nMaxEstimate / 16;
    int nWidest = -1;
    int nWidestWidth = -1;
    for (size_t i = 0; i < texts.size(); i++) {
        if (estimate[i] < nMaxEstimate - kMargin) continue;
        int nWidth = list.GetStringWidth(texts[i]);
        if (nWidth > nWidestWidth) {
            nWidestWidth = nWidth;
            nWidest = static_cast<int>(i);
        }
    }
    return nWidest;
}

void AutoSizeColumnsFor(CListCtrl& list, const std::vector<LPCWSTR>& widestTexts) {
    bool bSample = !widestTexts.empty() && list.GetItemCount() == 0;
    if (bSample) {
        list.InsertItem(LVIF_TEXT, 0, widestTexts[0], 0, 0, 0, 0);
        for (size_t nCol = 1; nCol < widestTexts.size(); nCol++)
            list.SetItemText(0, static_cast<int>(nCol), widestTexts[nCol]);
    }
    for (size_t nCol = 0; nCol < (widestTexts.empty() ? 1 : widestTexts.size()); nCol++)
        list.SetColumnWidth(static_cast<int>(nCol), LVSCW_AUTOSIZE);
    if (bSample) list.DeleteItem(0);
}

namespace {

// Room for the sort key of a city's name and more.
const size_t kSortKeyRoom = 512;

}  // namespace

std::vector<int> ListSortOrder(const std::vector<LPCWSTR>& texts) {
    const int nCount = static_cast<int>(texts.size());
    // Equal texts keep the order they are handed to the stable sort in: the later first.
    std::vector<int> order(nCount);
    for (int i = 0; i < nCount; i++) order[i] = nCount - 1 - i;

    // Sort keys order texts as CompareString does; made once each, they spare the sort
    // its n log n calls of lstrcmpW.
    const LCID lcid = ::GetThreadLocale();
    std::vector<BYTE> keys;
    std::vector<size_t> keyStart(nCount + 1, 0);
    for (int i = 0; i < nCount; i++) {
        // Made straight into the room at the end; measured first only when it is too small.
        const size_t nStart = keyStart[i];
        if (keys.size() < nStart + kSortKeyRoom) keys.resize(std::max(2 * keys.size(), nStart + kSortKeyRoom));
        int nBytes = ::LCMapStringW(lcid, LCMAP_SORTKEY, texts[i], -1, reinterpret_cast<LPWSTR>(&keys[nStart]),
                                    static_cast<int>(keys.size() - nStart));
        if (nBytes == 0) {
            nBytes = ::LCMapStringW(lcid, LCMAP_SORTKEY, texts[i], -1, NULL, 0);
            if (nBytes > 0) {
                keys.resize(nStart + nBytes);
                nBytes = ::LCMapStringW(lcid, LCMAP_SORTKEY, texts[i], -1, reinterpret_cast<LPWSTR>(&keys[nStart]), nBytes);
            }
        }
        keyStart[i + 1] = nStart + (nBytes > 0 ? nBytes : 0);
    }
    auto compareKeys = [&](int a, int b) {
        const BYTE* pA = keys.data() + keyStart[a];
        const BYTE* pB = keys.data() + keyStart[b];
        return std::lexicographical_compare(pA, pA + (keyStart[a + 1] - keyStart[a]), pB,
                                            pB + (keyStart[b + 1] - keyStart[b]));
    };
    std::stable_sort(order.begin(), order.end(), compareKeys);

    // The list compares with lstrcmpW itself: each neighbour is checked against it, and
    // should the keys ever disagree the texts are sorted with lstrcmpW alone.
    bool bAgrees = true;
    for (int i = 1; i < nCount && bAgrees; i++) {
        int nOrder = ::lstrcmpW(texts[order[i - 1]], texts[order[i]]);
        bool bSameKey = !compareKeys(order[i - 1], order[i]);
        bAgrees = nOrder < 0 ? !bSameKey : nOrder == 0 && bSameKey;
    }
    if (!bAgrees) {
        for (int i = 0; i < nCount; i++) order[i] = nCount - 1 - i;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return ::lstrcmpW(texts[a], texts[b]) < 0; });
    }
    return order;
}

CListSortSuspension::CListSortSuspension(CListCtrl& list)
    : m_list(list), m_dwSortStyles(list.GetStyle() & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    if (m_dwSortStyles != 0)
        ::SetWindowLongPtrW(m_list.m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(m_list.GetStyle() & ~m_dwSortStyles));
}

CListSortSuspension::~CListSortSuspension() {
    if (m_dwSortStyles != 0)
        ::SetWindowLongPtrW(m_list.m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(m_list.GetStyle() | m_dwSortStyles));
}

namespace {

// The one parent wrapped at a time (the add-in runs on one thread), kept here rather than
// in a window property, which Wine looks up through its server at every message.
HWND g_hMutedParent = NULL;
WNDPROC g_pfnMutedParentProc = NULL;
BOOL g_bMuting = FALSE;

LRESULT CALLBACK InsertNoticeMuteProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    WNDPROC pfnPrevious = g_pfnMutedParentProc;
    if (g_bMuting && uMsg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_INSERTITEM) return 0;
    // Left in place by a scope that could not take it out: it goes with the window.
    if (uMsg == WM_NCDESTROY) {
        if (::GetWindowLongPtrW(hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(InsertNoticeMuteProc))
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnPrevious));
        g_hMutedParent = NULL;
        g_pfnMutedParentProc = NULL;
    }
    return ::CallWindowProcW(pfnPrevious, hWnd, uMsg, wParam, lParam);
}

}  // namespace

CInsertNoticeMute::CInsertNoticeMute(CListCtrl& list) : m_hParent(::GetParent(list.m_hWnd)), m_bMuted(FALSE) {
    if (m_hParent == NULL || g_hMutedParent != NULL) return;
    g_pfnMutedParentProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(m_hParent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InsertNoticeMuteProc)));
    if (g_pfnMutedParentProc == NULL) return;
    g_hMutedParent = m_hParent;
    g_bMuting = m_bMuted = TRUE;
}

CInsertNoticeMute::~CInsertNoticeMute() {
    if (!m_bMuted) return;
    g_bMuting = FALSE;
    // Only while nothing has wrapped the parent since; otherwise it stays, passing every
    // message, till the window goes.
    if (g_hMutedParent != m_hParent ||
        ::GetWindowLongPtrW(m_hParent, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(InsertNoticeMuteProc))
        return;
    ::SetWindowLongPtrW(m_hParent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pfnMutedParentProc));
    g_hMutedParent = NULL;
    g_pfnMutedParentProc = NULL;
}

void FitColumnsToList(CListCtrl& list) {
    RECT client;
    ::GetClientRect(list.m_hWnd, &client);
    int nWidth = client.right - client.left;
    // The rows fill more than one page: the vertical scroll bar takes its part once shown.
    if ((list.GetStyle() & WS_VSCROLL) == 0) nWidth -= ::GetSystemMetrics(SM_CXVSCROLL);
    const int nCity = list.GetColumnWidth(0), nCountry = list.GetColumnWidth(1);
    if (nWidth <= 0 || nCity + nCountry <= nWidth) return;
    const int nCountryFit = std::min(nCountry, nWidth / 2);
    list.SetColumnWidth(1, nCountryFit);
    list.SetColumnWidth(0, nWidth - nCountryFit);
}

namespace {

// As long as the list's own search waits for the next letter.
const DWORD kSearchPauseMs = 1000;

struct TypeSearch {
    HWND hList;
    WNDPROC pfnPrevious;
    CString strTyped;
    DWORD dwLastTime;
};

// The one list searched at a time, kept here rather than in a window property, which Wine
// looks up through its server at every message (and the search sends one for each row).
TypeSearch* g_pTypeSearch = NULL;

// The first row whose text starts with the typed text, case aside; -1 when none does.
int FindRowStartingWith(HWND hList, const CString& strTyped) {
    const int nRows = static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    const int nLength = strTyped.GetLength();
    for (int nRow = 0; nRow < nRows; nRow++) {
        WCHAR szText[260] = L"";
        LVITEMW item;
        ZeroMemory(&item, sizeof(item));
        item.pszText = szText;
        item.cchTextMax = 260;
        ::SendMessageW(hList, LVM_GETITEMTEXTW, nRow, reinterpret_cast<LPARAM>(&item));
        if (lstrlenW(szText) >= nLength &&
            ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, szText, nLength, strTyped, nLength) == CSTR_EQUAL)
            return nRow;
    }
    return -1;
}

LRESULT CALLBACK TypeSearchProc(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    TypeSearch* pSearch = g_pTypeSearch;
    if (pSearch == NULL || pSearch->hList != hList) return ::DefWindowProcW(hList, uMsg, wParam, lParam);
    WNDPROC pfnPrevious = pSearch->pfnPrevious;
    if (uMsg == WM_CHAR && wParam >= L' ') {
        DWORD dwNow = ::GetTickCount();
        if (dwNow - pSearch->dwLastTime > kSearchPauseMs) pSearch->strTyped.Empty();
        pSearch->dwLastTime = dwNow;
        // A space alone is the list's own key.
        if (pSearch->strTyped.IsEmpty() && wParam == L' ') return ::CallWindowProcW(pfnPrevious, hList, uMsg, wParam, lParam);
        pSearch->strTyped += static_cast<WCHAR>(wParam);
        int nRow = FindRowStartingWith(hList, pSearch->strTyped);
        // Nothing starts so: the selection stays where it was.
        if (nRow >= 0) {
            LVITEMW item;
            ZeroMemory(&item, sizeof(item));
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(hList, LVM_SETITEMSTATE, nRow, reinterpret_cast<LPARAM>(&item));
            ::SendMessageW(hList, LVM_ENSUREVISIBLE, nRow, FALSE);
        }
        return 0;
    }
    if (uMsg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnPrevious));
        g_pTypeSearch = NULL;
        delete pSearch;
    }
    return ::CallWindowProcW(pfnPrevious, hList, uMsg, wParam, lParam);
}

}  // namespace

void AttachTypeSearch(CListCtrl& list) {
    HWND hList = list.m_hWnd;
    if (hList == NULL || g_pTypeSearch != NULL) return;
    ::SetWindowLongPtrW(hList, GWL_STYLE, ::GetWindowLongPtrW(hList, GWL_STYLE) | LVS_SHOWSELALWAYS);
    TypeSearch* pSearch = new (std::nothrow) TypeSearch();
    if (pSearch == NULL) return;
    pSearch->hList = hList;
    pSearch->dwLastTime = 0;
    g_pTypeSearch = pSearch;
    pSearch->pfnPrevious = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TypeSearchProc)));
}
