// CListCtrl on a list view like the add-in's: report view, single selection, sorted.
#include <afxcmn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct City {
    LPCWSTR name;
    LPCWSTR country;
    // Stored as the row's item data. One key is negative, to show that the sign survives.
    int nKey;
};

// In an order that is not the sorted one.
const City kCities[] = {
    {L"Oslo", L"Norway", 30}, {L"Berlin", L"Germany", 10}, {L"Zurich", L"Switzerland", 50},
    {L"Lima", L"Peru", 20},   {L"Accra", L"Ghana", -7},
};

class ListCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        // Registers the list view class, which has to happen before a window of that class can be
        // created.
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&icc);
        HWND hWnd = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING,
                                      0, 0, 200, 100, NULL, NULL, NULL, NULL);
        ASSERT_NE(HWND(NULL), hWnd);
        // A fatal failure in SetUp keeps the test body from running on a list without a window.
        ASSERT_TRUE(m_list.Attach(hWnd));
    }
    // Detach hands the handle back first, so the wrapper no longer refers to the window when it is
    // destroyed.
    void TearDown() override { ::DestroyWindow(m_list.Detach()); }

    void FillCities() {
        m_list.InsertColumn(0, L"City", LVCFMT_LEFT, 1, 0);
        m_list.InsertColumn(1, L"Country", LVCFMT_LEFT, 1, 1);
        int nIndex = 0;
        for (const City& city : kCities) {
            // The list sorts as it inserts and returns the row where the item landed, which need
            // not be the index asked for: Lima asks for 3 but lands at 1, between Berlin and Oslo.
            // The country has to be set on the returned row.
            int nRow = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, nIndex++, city.name, 0, 0, 0, city.nKey);
            LVITEMW item = {};
            item.mask = LVIF_TEXT;
            item.iItem = nRow;
            item.iSubItem = 1;
            // The structure also serves for reading text, so its pointer is not const; setting an
            // item just reads from it.
            item.pszText = const_cast<LPWSTR>(city.country);
            m_list.SetItem(&item);
        }
    }

    int FindKey(int nKey, int nStart = -1) {
        LVFINDINFOW find = {};
        find.flags = LVFI_PARAM;
        find.lParam = nKey;
        return m_list.FindItem(&find, nStart);
    }

    CListCtrl m_list;
};

}  // namespace

TEST_F(ListCtrlTest, SortedRowsKeepTheirOwnCountryAndKey) {
    FillCities();
    // The expected order is Accra, Berlin, Lima, Oslo, Zurich, written as positions in kCities.
    const City sorted[] = {kCities[4], kCities[1], kCities[3], kCities[0], kCities[2]};
    ASSERT_EQ(5, m_list.GetItemCount());
    for (int nRow = 0; nRow < 5; nRow++) {
        EXPECT_EQ(CString(sorted[nRow].name), m_list.GetItemText(nRow, 0)) << nRow;
        EXPECT_EQ(CString(sorted[nRow].country), m_list.GetItemText(nRow, 1)) << nRow;
        // Item data comes back unsigned, so the key -7 is converted in the same way before it is
        // compared.
        EXPECT_EQ(static_cast<DWORD_PTR>(static_cast<LPARAM>(sorted[nRow].nKey)), m_list.GetItemData(nRow)) << nRow;
    }
}

TEST_F(ListCtrlTest, FindItemByParam) {
    FillCities();
    for (const City& city : kCities) {
        int nRow = FindKey(city.nKey);
        ASSERT_GE(nRow, 0) << city.nKey;
        EXPECT_EQ(CString(city.name), m_list.GetItemText(nRow, 0));
        // The search starts after nStart and does not wrap.
        EXPECT_EQ(nRow, FindKey(city.nKey, nRow - 1));
        // The row given as the start is itself skipped, and no other row has its key. For row 0
        // the check above starts from -1, which means from the first row.
        EXPECT_EQ(-1, FindKey(city.nKey, nRow));
    }
    EXPECT_EQ(-1, FindKey(11));
}

TEST_F(ListCtrlTest, SelectionAndState) {
    FillCities();
    const UINT kSelFocus = LVIS_SELECTED | LVIS_FOCUSED;
    EXPECT_EQ(-1, m_list.GetNextItem(-1, LVNI_SELECTED));
    // The second argument gives the new values and the third says which bits may change; here both
    // bits are set.
    EXPECT_TRUE(m_list.SetItemState(2, kSelFocus, kSelFocus));
    EXPECT_EQ(2, m_list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ(kSelFocus, m_list.GetItemState(2, kSelFocus));
    EXPECT_EQ(-1, m_list.GetNextItem(2, LVNI_SELECTED));
    // Single selection: a new row takes it over.
    m_list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(4, m_list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ(1u, m_list.GetSelectedCount());
    // Row -1 is every row.
    m_list.SetItemState(-1, 0, kSelFocus);
    EXPECT_EQ(-1, m_list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ(0u, m_list.GetItemState(2, kSelFocus));
    EXPECT_TRUE(m_list.EnsureVisible(4, FALSE));
}

TEST_F(ListCtrlTest, ColumnsAndExtendedStyle) {
    FillCities();
    WCHAR szText[32] = L"";
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.pszText = szText;
    // Counts characters, not bytes, and includes the terminator.
    column.cchTextMax = 32;
    ASSERT_TRUE(m_list.SendMessage(LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(L"Country", szText);
    // The format can carry other bits, so the alignment is masked out before it is compared.
    EXPECT_EQ(LVCFMT_LEFT, column.fmt & LVCFMT_JUSTIFYMASK);
    EXPECT_EQ(1, column.iSubItem);
    EXPECT_EQ(1, m_list.GetColumnWidth(1));

    // Sized to the contents: wider than the one pixel it was given.
    EXPECT_TRUE(m_list.SetColumnWidth(1, LVSCW_AUTOSIZE));
    // The limit of 20 is no exact width, which would depend on the font; it just lies clearly
    // above 1.
    EXPECT_GT(m_list.GetColumnWidth(1), 20);

    // Returns the style before the change, which is 0 for a new list.
    EXPECT_EQ(0u, m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT));
    EXPECT_EQ(static_cast<DWORD>(LVS_EX_FULLROWSELECT), m_list.GetExtendedStyle());
}

TEST_F(ListCtrlTest, TextOfAnyLengthAndMissingRows) {
    m_list.InsertColumn(0, L"City");
    // A list view copies no more text than the caller's buffer holds, so getting all 700
    // characters back shows that GetItemText is not bound to a shorter one.
    std::wstring longName(700, L'n');
    int nRow = m_list.InsertItem(0, longName.c_str());
    ASSERT_EQ(0, nRow);
    EXPECT_EQ(CString(longName.c_str()), m_list.GetItemText(nRow, 0));
    EXPECT_TRUE(m_list.SetItemText(nRow, 0, L"short"));
    EXPECT_EQ(CString(L"short"), m_list.GetItemText(nRow, 0));
    // The list has one row. A missing row reads as empty text and as 0, so a caller cannot tell it
    // from a row that really stores those.
    EXPECT_TRUE(m_list.GetItemText(5, 0).IsEmpty());
    EXPECT_EQ(0u, m_list.GetItemData(5));
    EXPECT_TRUE(m_list.SetItemData(nRow, 99));
    EXPECT_EQ(99u, m_list.GetItemData(nRow));
    EXPECT_TRUE(m_list.DeleteAllItems());
    EXPECT_EQ(0, m_list.GetItemCount());
}

TEST(CWnd, AttachIsExclusive) {
    HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"text", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    CWnd first, second;
    EXPECT_FALSE(first.Attach(NULL));
    EXPECT_TRUE(first.Attach(hWnd));
    // The same wrapper is refused as well as a second one: a handle maps to one wrapper until
    // Detach removes the entry, after which second can take it.
    EXPECT_FALSE(first.Attach(hWnd));
    EXPECT_FALSE(second.Attach(hWnd));
    EXPECT_EQ(&first, CWnd::FromHandlePermanent(hWnd));
    EXPECT_EQ(hWnd, first.Detach());
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
    EXPECT_TRUE(second.Attach(hWnd));
    CString text;
    second.GetWindowText(text);
    EXPECT_EQ(CString(L"text"), text);
    ::DestroyWindow(second.Detach());
}
