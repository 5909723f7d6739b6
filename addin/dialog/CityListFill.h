// Filling the city list: the rows in the order the sorted list would give them, and the
// columns sized for the widest texts, each in about one pass over the rows.
#pragma once

#include <afxcmn.h>

#include <vector>

// The index of the widest of the texts as the list's GetStringWidth measures them, or -1
// when there are none: each character is measured once and then only the widest few
// texts, so that a long column costs about one pass over its characters.
int FindWidestText(const CListCtrl& list, const std::vector<LPCWSTR>& texts);

// Sizes the columns as LVSCW_AUTOSIZE does for rows whose widest texts, one a column, are
// given, without measuring every row: a row of those texts is put into the empty list and
// taken out again. With no texts, the columns are sized to the empty list.
void AutoSizeColumnsFor(CListCtrl& list, const std::vector<LPCWSTR>& widestTexts);

// The two columns within the list's width, as on the device's 240-pixel screen, where a
// list scrolled sideways hides the country: the country as wide as its widest text up to
// half the list, the city the rest (a longer name then ends in "...", as the list draws it).
// Columns that fit already stay as they are.
void FitColumnsToList(CListCtrl& list);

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

// The list's notices of rows inserted (LVN_INSERTITEM) kept from its parent for the length
// of a scope: nothing wants them, and a dialog would take each through all of its message
// handling, which costs about as much as inserting the row. Every other message passes.
// One parent at a time: a second scope meanwhile mutes nothing.
class CInsertNoticeMute {
public:
    explicit CInsertNoticeMute(CListCtrl& list);
    ~CInsertNoticeMute();

private:
    HWND m_hParent;
    BOOL m_bMuted;
    CInsertNoticeMute(const CInsertNoticeMute&);
    CInsertNoticeMute& operator=(const CInsertNoticeMute&);
};

// Typing in the list finds the first city whose name starts with what was typed, spaces
// included ("new y" is New York, where the list's own search starts again at the space and
// finds Yerevan); a pause of a second starts a new search. The selected row also stays
// shown while another control has the focus (LVS_SHOWSELALWAYS). Until the list is destroyed;
// one list at a time (a second gets neither while the first lives).
void AttachTypeSearch(CListCtrl& list);
