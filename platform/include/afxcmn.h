// The common controls of the class library: the list view.
#pragma once

#include <afxwin.h>

#include <commctrl.h>

#include <vector>

// CListCtrl: a wrapper attached to a list view control; each call is one LVM_* message.
class CListCtrl : public CWnd {
public:
    // Format and text are always given; width and sub-item when not -1.
    int InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    int InsertColumn(int nCol, const LVCOLUMNW* pColumn) {
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, nCol, reinterpret_cast<LPARAM>(pColumn)));
    }
    BOOL SetColumnWidth(int nCol, int cx) {
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0)));
    }
    int GetColumnWidth(int nCol) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, nCol)); }

    // The row's index where the list put it (a sorted list decides), or -1.
    int InsertItem(const LVITEMW* pItem) {
        return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    int InsertItem(int nItem, LPCWSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }
    int InsertItem(UINT nMask, int nItem, LPCWSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                   LPARAM lParam);

    BOOL SetItem(const LVITEMW* pItem) {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCWSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                 LPARAM lParam);
    BOOL GetItem(LVITEMW* pItem) const {
        return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL SetItemText(int nItem, int nSubItem, LPCWSTR lpszText);
    // Empty for a row or sub-item that does not exist.
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData) {
        return SetItem(nItem, 0, LVIF_PARAM, NULL, 0, 0, 0, static_cast<LPARAM>(dwData));
    }
    // 0 for a row that does not exist.
    DWORD_PTR GetItemData(int nItem) const;

    // Row -1 stands for every row.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, nItem, nMask));
    }
    // The next row after nItem (-1: from the start) with the LVNI_* flags, or -1.
    int GetNextItem(int nItem, int nFlags) const {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0)));
    }
    // The first row after nStart (-1: from the start) that matches, or -1.
    int FindItem(LVFINDINFOW* pFindInfo, int nStart = -1) const {
        return static_cast<int>(SendMessage(LVM_FINDITEMW, nStart, reinterpret_cast<LPARAM>(pFindInfo)));
    }
    BOOL EnsureVisible(int nItem, BOOL bPartialOK) {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, nItem, MAKELPARAM(bPartialOK, 0)));
    }

    // Gives the extended style before the change.
    DWORD SetExtendedStyle(DWORD dwNewStyle) {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle));
    }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }

    // The text's width as the list draws it in its font (LVM_GETSTRINGWIDTHW).
    int GetStringWidth(LPCWSTR lpsz) const {
        return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(lpsz)));
    }
    // The index of the widest of the texts as GetStringWidth measures them, or -1 when
    // there are none: each character is measured once and then only the widest few texts,
    // so that a long column costs about one pass over its characters.
    int FindWidestText(const std::vector<LPCWSTR>& texts) const;
    // Sizes the columns as LVSCW_AUTOSIZE does for rows whose widest texts, one a column,
    // are given, without measuring every row: a row of those texts is put into the empty
    // list and taken out again. With no texts, the columns are sized to the empty list.
    void AutoSizeColumnsFor(const std::vector<LPCWSTR>& widestTexts);

    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    BOOL DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, nItem)); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
};

// Filling a list that sorts its rows (LVS_SORTASCENDING) in linear time: the list would
// look for each new row's place from the top. The rows go in already in the order the
// list would give them (ListSortOrder), appended while its sort style is suspended
// (CListSortSuspension), which the user cannot tell from inserting them one by one.

// The order of rows that a list sorted ascending gives texts inserted one after another
// in the given order: each new row goes before the first row whose text is not less as
// lstrcmpW compares them, so rows ascend and of equal texts the later inserted comes
// first. Returns the texts' indices in row order.
std::vector<int> ListSortOrder(const std::vector<LPCWSTR>& texts);

// The list's sort styles off for the length of a scope, then as they were. The list does
// not sort again when they come back: rows appended meanwhile must already be in order.
class CListSortSuspension {
public:
    explicit CListSortSuspension(CListCtrl& list);
    ~CListSortSuspension();

private:
    CListCtrl& m_list;
    DWORD m_dwSortStyles;
    CListSortSuspension(const CListSortSuspension&);
    CListSortSuspension& operator=(const CListSortSuspension&);
};
