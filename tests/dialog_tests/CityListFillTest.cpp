// Filling a sorted report list as the city list is filled: the rows' order, the sort
// suspended while they are appended, their notices kept from the parent, and the columns
// sized for the widest texts.
#include "dialog/CityListFill.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class CityListFillTest : public testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&icc);
        HWND hWnd = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING,
                                      0, 0, 200, 100, NULL, NULL, NULL, NULL);
        ASSERT_NE(HWND(NULL), hWnd);
        ASSERT_TRUE(m_list.Attach(hWnd));
    }
    void TearDown() override { ::DestroyWindow(m_list.Detach()); }

    CListCtrl m_list;
};

// Texts that lstrcmpW orders unlike a plain comparison: case, accents, hyphens and
// apostrophes, digits, spaces, the same text more than once, and long texts.
std::vector<std::wstring> TrickyTexts() {
    std::vector<std::wstring> texts = {L"Lima",  L"lima",     L"LIMA",     L"Lima",   L"\u00c9mile", L"Emile",
                                       L"emile", L"Co-op",    L"Coop",     L"co'op",  L"co op",      L"10 Downing",
                                       L"9 Elms", L"St. John's", L"St John", L"Zurich", L"\u00e5land", L"Aland",
                                       L"a",     L"A",        L"",         L"-",      L"Lima",       L"\u00df",
                                       L"ss",    L"Stra\u00dfe", L"Strasse"};
    // Texts whose sort keys are longer than most.
    texts.push_back(std::wstring(600, L'b') + L"a");
    texts.push_back(std::wstring(600, L'B'));
    // And many more made of those characters, in no order.
    const wchar_t kAlphabet[] = L"aAbB-' \u00e9\u00c9zZ1\u00df";
    unsigned seed = 7;
    for (int i = 0; i < 600; i++) {
        std::wstring text;
        for (int n = 1 + i % 5; n > 0; n--) {
            seed = seed * 1103515245u + 12345u;
            text += kAlphabet[(seed >> 16) % (sizeof(kAlphabet) / sizeof(kAlphabet[0]) - 1)];
        }
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

TEST_F(CityListFillTest, SortOrderIsTheOneTheListGivesRowByRow) {
    std::vector<std::wstring> texts = TrickyTexts();
    m_list.SetRedraw(FALSE);
    m_list.InsertColumn(0, L"Text");
    for (size_t i = 0; i < texts.size(); i++)
        m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, static_cast<int>(i), texts[i].c_str(), 0, 0, 0, static_cast<LPARAM>(i));

    std::vector<LPCWSTR> pointers;
    for (const std::wstring& text : texts) pointers.push_back(text.c_str());
    std::vector<int> order = ListSortOrder(pointers);
    ASSERT_EQ(order.size(), texts.size());
    for (int nRow = 0; nRow < static_cast<int>(order.size()); nRow++)
        ASSERT_EQ(static_cast<DWORD_PTR>(order[nRow]), m_list.GetItemData(nRow))
            << nRow << ": " << std::string(texts[order[nRow]].begin(), texts[order[nRow]].end());
    EXPECT_TRUE(ListSortOrder(std::vector<LPCWSTR>()).empty());
}

TEST_F(CityListFillTest, RowsAppendedInOrderWhileTheSortIsSuspended) {
    std::vector<std::wstring> texts = TrickyTexts();
    std::vector<LPCWSTR> pointers;
    for (const std::wstring& text : texts) pointers.push_back(text.c_str());
    std::vector<int> order = ListSortOrder(pointers);
    m_list.SetRedraw(FALSE);
    m_list.InsertColumn(0, L"Text");
    {
        CListSortSuspension unsorted(m_list);
        EXPECT_EQ(m_list.GetStyle() & LVS_SORTASCENDING, 0u);
        for (int nRow = 0; nRow < static_cast<int>(order.size()); nRow++)
            EXPECT_EQ(nRow, m_list.InsertItem(LVIF_TEXT, nRow, pointers[order[nRow]], 0, 0, 0, 0));
    }
    EXPECT_EQ(m_list.GetStyle() & (LVS_SORTASCENDING | LVS_SORTDESCENDING), static_cast<DWORD>(LVS_SORTASCENDING));
    // The list sorts the rows that come after as before.
    int nRow = m_list.InsertItem(LVIF_TEXT, 0, L"Zz", 0, 0, 0, 0);
    EXPECT_EQ(CString(L"Zz"), m_list.GetItemText(nRow, 0));
    EXPECT_GT(::lstrcmpW(L"Zz", m_list.GetItemText(nRow - 1, 0)), 0);
    EXPECT_EQ(static_cast<int>(texts.size()) + 1, m_list.GetItemCount());
}

TEST_F(CityListFillTest, ColumnsSizedForTheWidestTextsAsForEveryRow) {
    // The most characters are not the widest text.
    std::vector<std::wstring> names = {L"iiiiiiiiiiii", L"WMWMWM", L"Lima", L"AVAVAVAV", L"ffffffffff"};
    std::vector<std::wstring> countries = {L"Peru", L"United Kingdom", L"Tuvalu", L"Wallis", L"l"};
    std::vector<LPCWSTR> namePointers, countryPointers;
    for (size_t i = 0; i < names.size(); i++) {
        namePointers.push_back(names[i].c_str());
        countryPointers.push_back(countries[i].c_str());
    }
    m_list.InsertColumn(0, L"City", LVCFMT_LEFT, 1, 0);
    m_list.InsertColumn(1, L"Country", LVCFMT_LEFT, 1, 1);
    int nWidestName = FindWidestText(m_list, namePointers);
    int nWidestCountry = FindWidestText(m_list, countryPointers);
    for (size_t i = 0; i < names.size(); i++) {
        EXPECT_LE(m_list.GetStringWidth(namePointers[i]), m_list.GetStringWidth(namePointers[nWidestName]));
        EXPECT_LE(m_list.GetStringWidth(countryPointers[i]), m_list.GetStringWidth(countryPointers[nWidestCountry]));
    }
    EXPECT_EQ(-1, FindWidestText(m_list, std::vector<LPCWSTR>()));

    AutoSizeColumnsFor(m_list, {namePointers[nWidestName], countryPointers[nWidestCountry]});
    EXPECT_EQ(0, m_list.GetItemCount());
    int nNameWidth = m_list.GetColumnWidth(0);
    int nCountryWidth = m_list.GetColumnWidth(1);
    for (size_t i = 0; i < names.size(); i++) {
        int nRow = m_list.InsertItem(static_cast<int>(i), namePointers[i]);
        m_list.SetItemText(nRow, 1, countryPointers[i]);
    }
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE);
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    EXPECT_EQ(nNameWidth, m_list.GetColumnWidth(0));
    EXPECT_EQ(nCountryWidth, m_list.GetColumnWidth(1));
}

TEST_F(CityListFillTest, ColumnsFitTheListWidthWithTheCountryWhole) {
    m_list.InsertColumn(0, L"City", LVCFMT_LEFT, 1, 0);
    m_list.InsertColumn(1, L"Country", LVCFMT_LEFT, 1, 1);
    RECT client;
    ::GetClientRect(m_list.m_hWnd, &client);
    const int width = client.right - ::GetSystemMetrics(SM_CXVSCROLL);  // no rows: the scroll bar to come
    struct Case {
        int city, country;        // as sized to their texts
        int cityFit, countryFit;  // within the list
    } cases[] = {
        {60, 50, 60, 50},                                   // both fit: left alone
        {150, 70, width - 70, 70},                          // the city gives way, the country whole
        {150, 160, width - width / 2, width / 2},           // the country at most half
        {width, 1, width - 1, 1},                           // one pixel over
    };
    for (const Case& c : cases) {
        m_list.SetColumnWidth(0, c.city);
        m_list.SetColumnWidth(1, c.country);
        FitColumnsToList(m_list);
        EXPECT_EQ(c.cityFit, m_list.GetColumnWidth(0)) << c.city << " " << c.country;
        EXPECT_EQ(c.countryFit, m_list.GetColumnWidth(1)) << c.city << " " << c.country;
    }
}

namespace {

// A parent window that counts the list notices it gets, by code.
std::map<UINT, int> g_noticesByCode;

LRESULT CALLBACK CountNotices(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NOTIFY) g_noticesByCode[reinterpret_cast<const NMHDR*>(lParam)->code]++;
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

}  // namespace

TEST(InsertNoticeMuteTest, KeepsOnlyTheNoticesOfRowsInsertedFromTheParentAndOnlyInItsScope) {
    WNDCLASSW parentClass = {};
    parentClass.lpfnWndProc = CountNotices;
    parentClass.lpszClassName = L"TarvixNoticeCounter";
    ::RegisterClassW(&parentClass);
    HWND hParent = ::CreateWindowExW(0, L"TarvixNoticeCounter", L"", WS_POPUP, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
    ASSERT_NE(HWND(NULL), hParent);
    CListCtrl list;
    ASSERT_TRUE(list.Attach(::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 200, 100, hParent,
                                              NULL, NULL, NULL)));
    list.InsertColumn(0, L"Text");
    const LONG_PTR pfnParent = ::GetWindowLongPtrW(hParent, GWLP_WNDPROC);
    g_noticesByCode.clear();
    {
        CInsertNoticeMute quiet(list);
        for (int nRow = 0; nRow < 3; nRow++) list.InsertItem(nRow, L"Row");
        list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(0, g_noticesByCode[LVN_INSERTITEM]);
        EXPECT_GT(g_noticesByCode[LVN_ITEMCHANGED], 0);
    }
    EXPECT_EQ(pfnParent, ::GetWindowLongPtrW(hParent, GWLP_WNDPROC));
    list.InsertItem(3, L"Row");
    EXPECT_EQ(1, g_noticesByCode[LVN_INSERTITEM]);
    EXPECT_EQ(4, list.GetItemCount());
    ::DestroyWindow(list.Detach());
    ::DestroyWindow(hParent);
}
