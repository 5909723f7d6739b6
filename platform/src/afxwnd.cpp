// CWnd: the permanent wrappers of this thread, child wrappers and message-map dispatch.
#include <afxwin.h>

#include <map>

namespace {

typedef std::map<HWND, CWnd*> CPermanentMap;

// Windows belong to the thread that made them, and so do their wrappers. The map exists
// only while it holds something, so nothing is left to destroy when the module unloads.
thread_local CPermanentMap* t_pPermanentMap = NULL;

// Creates the map on first use, so only Attach calls it; lookups test the pointer instead and
// leave a thread without wrappers without a map.
CPermanentMap& PermanentMap() {
    if (t_pPermanentMap == NULL) t_pPermanentMap = new CPermanentMap;
    return *t_pPermanentMap;
}

// The entry goes only if it names this very wrapper. A temporary child wrapper can share its
// handle with one attached later, and its deletion must not drop that permanent entry.
void ForgetPermanent(HWND hWnd, const CWnd* pWnd) {
    if (t_pPermanentMap == NULL) return;
    CPermanentMap::iterator it = t_pPermanentMap->find(hWnd);
    if (it != t_pPermanentMap->end() && it->second == pWnd) t_pPermanentMap->erase(it);
    if (t_pPermanentMap->empty()) {
        delete t_pPermanentMap;
        t_pPermanentMap = NULL;
    }
}

}  // namespace

CWnd::~CWnd() { Detach(); }

BOOL CWnd::Attach(HWND hWndNew) {
    if (hWndNew == NULL || m_hWnd != NULL) return FALSE;
    // Keeps one permanent wrapper per handle on this thread; a second Attach would otherwise
    // overwrite the first one's entry.
    if (FromHandlePermanent(hWndNew) != NULL) return FALSE;
    PermanentMap()[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

// Gives the handle back without destroying the window. Temporary wrappers that FromChildHandle
// returned for this object are deleted, so pointers to them are dead afterwards.
HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (hWnd != NULL) ForgetPermanent(hWnd, this);
    m_hWnd = NULL;
    DeleteTempChildren();
    return hWnd;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (t_pPermanentMap == NULL) return NULL;
    CPermanentMap::const_iterator it = t_pPermanentMap->find(hWnd);
    return it == t_pPermanentMap->end() ? NULL : it->second;
}

void CWnd::DetachChildWrappers() {
    // Collected first, because Detach erases map entries and deletes the map with its last one,
    // which would break a loop over it. IsChild also matches deeper descendants, and needs the
    // windows to still exist.
    std::vector<CWnd*> children;
    if (t_pPermanentMap != NULL) {
        for (const auto& entry : *t_pPermanentMap)
            if (::IsChild(m_hWnd, entry.first)) children.push_back(entry.second);
    }
    for (CWnd* pChild : children) pChild->Detach();
    DeleteTempChildren();
}

void CWnd::DeleteTempChildren() {
    for (CWnd* pChild : m_tempChildren) delete pChild;
    m_tempChildren.clear();
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromChildHandle(::GetDlgItem(m_hWnd, nID)); }

CWnd* CWnd::FromChildHandle(HWND hWndChild) const {
    if (hWndChild == NULL) return NULL;
    if (CWnd* pWnd = FromHandlePermanent(hWndChild)) return pWnd;
    for (CWnd* pChild : m_tempChildren)
        if (pChild->m_hWnd == hWndChild) return pChild;
    // Not attached permanently: only this window knows the wrapper, and deletes it.
    CWnd* pChild = new CWnd;
    // Set directly, not through Attach, so the handle stays out of the permanent map and a later
    // Attach to it can still succeed.
    pChild->m_hWnd = hWndChild;
    m_tempChildren.push_back(pChild);
    return pChild;
}

void CWnd::GetWindowText(CString& rString) const {
    int nLength = ::GetWindowTextLengthW(m_hWnd);
    int nCopied = ::GetWindowTextW(m_hWnd, rString.GetBuffer(nLength), nLength + 1);
    // The reported length can exceed the real text, so the count copied decides: 10 reported and 7
    // copied leaves 7. A failure gives an empty string.
    rString.ReleaseBuffer(nCopied > 0 ? nCopied : 0);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    int nLength = ::GetWindowTextLengthW(hWnd);
    int nCopied = ::GetWindowTextW(hWnd, rString.GetBuffer(nLength), nLength + 1);
    rString.ReleaseBuffer(nCopied > 0 ? nCopied : 0);
    return rString.GetLength();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

// The root of every message map: no entries, no base.
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, NULL}};
    static const AFX_MSGMAP messageMap = {NULL, entries};
    return &messageMap;
}

// Searches the most derived map first, then its bases, so a derived entry hides a base one for the
// same message. An entry with nID 100 and nLastID 105 matches ID 103; a null pfnThunk ends each
// list.
const AFX_MSGMAP_ENTRY* CWnd::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != NULL;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL) {
        for (const AFX_MSGMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->pfnThunk != NULL; pEntry++) {
            if (pEntry->nMessage == nMessage && pEntry->nCode == nCode && nID >= pEntry->nID &&
                nID <= pEntry->nLastID)
                return pEntry;
        }
    }
    return NULL;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    UINT nLookup = message, nCode = 0, nID = 0;
    if (message == WM_COMMAND) {
        // Menus and accelerators (no control) count as plain commands.
        nCode = lParam == 0 ? 0 : HIWORD(wParam);
        nID = LOWORD(wParam);
    } else if (message == WM_NOTIFY) {
        const NMHDR* pNMHDR = reinterpret_cast<const NMHDR*>(lParam);
        if (pNMHDR == NULL) return FALSE;
        nCode = pNMHDR->code;
        nID = static_cast<UINT>(pNMHDR->idFrom);
    } else if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // One WM_CTLCOLOR entry serves the whole range; the thunk still gets the original message
        // and can tell the kinds apart.
        nLookup = WM_CTLCOLOR;
    }
    const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(nLookup, nCode, nID);
    if (pEntry == NULL) return FALSE;
    *pResult = 0;
    // The thunk decides whether the message counts as handled; *pResult is 0 unless it writes
    // another value.
    return pEntry->pfnThunk(this, message, wParam, lParam, pResult);
}
