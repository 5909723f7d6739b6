// The dialog's set-up, taps, OK and the two moves, against the fake object model.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <aygshell.h>

#include <cmath>

#include "AddinCopy.h"
#include "DialogHarness.h"
#include "GdiObjects.h"
#include "ImportPatch.h"
#include "SteeredClock.h"
#include "WaitCursor.h"
#include "entry/PimSession.h"
#include "support/Settings.h"
#include "resources/resource.h"
#include "win32/Window.h"

namespace {

// Read by the captureless lambda that SetUp installs, so a test can change the month afterwards
// without replacing the hook.
int g_nTestMonth = 1;

// Each line holds key, name, country and zone key. Key 10 is the city selected when nothing is
// stored. Nowhere points at zone 77, which kZones lacks, and Limbo at zone 9, whose offset is no
// offset; these are the two ways a target is refused. The quoted name holds a comma and \xe1 is a
// single byte for the accented letter. One test expects exactly eight cities, so a new line
// changes that count and the row order.
const char kCities[] =
    "10,Lima,Peru,12\n"
    "11,Tokyo,Japan,15\n"
    "12,Bogot\xe1,Colombia,45\n"
    "13,Nowhere,Atlantis,77\n"
    "14,Limbo,Nowhere,9\n"
    "20,\"Washington, D.C.\",USA,35\n"
    "21,Baden-Baden,Germany,110\n"
    "22,Accra,Ghana,90\n";
// Each line holds key, offset and description. Zones 12, 35 and 45 share -05:00, which the tests
// need for a correction between different zones with equal offsets. The count of seven is checked
// by the wait-cursor test.
const char kZones[] =
    "12,-05:00,Lima time\n"
    "15,+09:00,Tokyo time\n"
    "45,-05:00,Bogota time\n"
    "9,999,Not defined\n"
    "35,-05:00,Eastern time\n"
    "90,+00:00,Greenwich time\n"
    "110,+01:00,Western Europe\n";

const wchar_t kSelectCity[] = L"Please select a target city";
const wchar_t kFailedChange[] = L"Failed to change appointment";

// A DATE of the calendar day and time, as the platform converts it.
DATE On(int year, int month, int day, int hour, int minute) {
    // The third field is the day of the week, which the conversion ignores, so it stays zero; the
    // day of the month is the fourth.
    SYSTEMTIME st = {static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day),
                     static_cast<WORD>(hour), static_cast<WORD>(minute), 0, 0};
    DATE d = 0;
    ::SystemTimeToVariantTime(&st, &d);
    return d;
}

// A DATE for a day in January 2027 at the given time.
DATE At(int hour, int minute) { return On(2027, 1, 5, hour, minute); }

// "YYYY-MM-DD HH:MM" as the platform reads the DATE back.
std::wstring TextOf(DATE d) {
    SYSTEMTIME st = {};
    ::VariantTimeToSystemTime(d, &st);
    wchar_t sz[32];
    swprintf(sz, 32, L"%04d-%02d-%02d %02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
    return sz;
}

// Minutes between two DATEs, rounded.
long MinutesBetween(DATE from, DATE to) { return std::lround((to - from) * 1440.0); }

// Gives the clock time alone, with no leading zero on the hour. A move across midnight does not
// show here, so tests that care compare MinutesBetween as well.
std::wstring TimeOf(DATE d) {
    SYSTEMTIME st;
    ::VariantTimeToSystemTime(d, &st);
    wchar_t sz[16];
    swprintf(sz, 16, L"%d:%02d", st.wHour, st.wMinute);
    return sz;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.WriteCities(kCities);
        h.WriteZones(kZones);
        SetDeviceZone(110, -60);
        h.poom.appointment.location = L"Office";
        h.poom.appointment.start = At(9, 5);
        ClearClockHomeDst();
        SHStandinReset();
        // Winter unless a test says otherwise, so the month rule leaves both boxes clear.
        g_nTestMonth = 1;
        SteerClockMonth([] { return g_nTestMonth; });
    }
    void TearDown() override { SteerClockMonth(nullptr); }

    // Pocket Outlook's record under this index answers with the device's own name.
    void SetDeviceZone(int index, LONG bias, LONG standardBias = 0) {
        // Bias is what is added to local time to get GMT, so -60 means GMT+1 and 300 means GMT-5.
        // The name is copied from the real device because the zone is matched by it.
        TIME_ZONE_INFORMATION device;
        ::GetTimeZoneInformation(&device);
        TIME_ZONE_INFORMATION tzi = {};
        tzi.Bias = bias;
        tzi.StandardBias = standardBias;
        wcscpy(tzi.StandardName, device.StandardName);
        // Other records go first, so the device resolves to this index and to no earlier one.
        h.poom.zones.clear();
        h.poom.zones[index] = tzi;
    }

    // Taps the city, sets both boxes and presses OK.
    void MoveTo(const std::wstring& city, bool dstSource = false, bool dstTarget = false) {
        // The boxes are set after the tap because, with AutoDST on, a change of row sets them
        // again. Setting both each time keeps the shift independent of the month and of stored
        // values. The dialog closing does not prove success: a move that fails while it is written
        // closes it too.
        h.Run([&](HWND hDlg) {
            TapCity(hDlg, city);
            SetBox(hDlg, IDC_DST_SOURCE, dstSource);
            SetBox(hDlg, IDC_DST_TARGET, dstTarget);
            PressButton(hDlg, IDC_OK_BUTTON);
            EXPECT_FALSE(IsDialogOpen(hDlg)) << "the dialog stays open";
        });
    }

    // SettingBytes gives an empty result only for a value that is missing or unreadable. A cleared
    // box that was stored would show as two zero bytes and fail here.
    void ExpectNothingStored() {
        EXPECT_EQ(SettingBytes(L"SelCityInd"), "");
        EXPECT_EQ(SettingBytes(L"DSTsrc"), "");
        EXPECT_EQ(SettingBytes(L"DSTdest"), "");
    }

    void ExpectReleased() {
        EXPECT_EQ(FakePoom::LiveObjects(), 0);
        EXPECT_EQ(LiveGdiObjects(), 0);
    }

    DialogHarness h;
};

// --- Set-up ------------------------------------------------------------------------

TEST_F(DialogTest, FirstRunSelectsTheDefaultCityAndShowsItsZone) {
    std::vector<int> selected;
    std::wstring focused;
    h.Run([&](HWND hDlg) {
        selected = SelectedRows(hDlg);
        // A failed assertion inside the handler returns from the handler alone; Run then cancels
        // the dialog and the checks below it still execute.
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(RowTexts(hDlg, 0)[selected[0]], L"Lima");
        EXPECT_EQ(SHStandinGetSipState(), SIP_UP);
        EXPECT_TRUE(SHStandinIsDoneButtonHidden(hDlg));
    });
    EXPECT_TRUE(h.dialogShown);
    EXPECT_EQ(h.zoneTextAtShow, L"Lima time");
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(h.poom.appointment.saves, 0);
    // Showing the default city is not a choice: nothing may be written until OK.
    ExpectNothingStored();
    ExpectReleased();
}

TEST_F(DialogTest, RowsAreSortedByNameWithTheirOwnCountries) {
    h.Run([&](HWND hDlg) {
        EXPECT_EQ(RowTexts(hDlg, 0), std::vector<std::wstring>({L"Accra", L"Baden-Baden", L"Bogot\u00e1", L"Lima",
                                                                 L"Limbo", L"Nowhere", L"Tokyo",
                                                                 L"Washington, D.C."}));
        // "Nowhere" is a city in one row and a country in another, so countries attached to the
        // wrong rows or columns swapped would show in this list.
        EXPECT_EQ(RowTexts(hDlg, 1), std::vector<std::wstring>({L"Ghana", L"Germany", L"Colombia", L"Peru",
                                                                 L"Nowhere", L"Atlantis", L"Japan", L"USA"}));
        // Two columns headed "City" and "Country", each as wide as its contents, and rows
        // selected whole.
        HWND hList = ::GetDlgItem(hDlg, IDC_CITY_LIST);
        // The null third entry asks for a column that must not exist, which pins the count at two.
        const wchar_t* const headers[] = {L"City", L"Country", nullptr};
        for (int column = 0; column < 3; column++) {
            WCHAR text[32] = L"";
            LVCOLUMNW lvc = {};
            lvc.mask = LVCF_TEXT;
            lvc.pszText = text;
            lvc.cchTextMax = 32;
            BOOL exists = static_cast<BOOL>(::SendMessageW(hList, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&lvc)));
            EXPECT_EQ(exists != FALSE, headers[column] != nullptr) << column;
            if (!exists || headers[column] == nullptr) continue;
            EXPECT_STREQ(text, headers[column]);
            // The width is read first, then the list is told to size the column to its contents
            // and is read again. Equal values mean the dialog had already sized it that way;
            // reading after the resize alone would prove nothing.
            int width = static_cast<int>(::SendMessageW(hList, LVM_GETCOLUMNWIDTH, column, 0));
            ::SendMessageW(hList, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(LVSCW_AUTOSIZE, 0));
            EXPECT_EQ(width, ::SendMessageW(hList, LVM_GETCOLUMNWIDTH, column, 0)) << column;
        }
        EXPECT_EQ(::SendMessageW(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
    });
}


// The rows a list sorted by its own style gives the cities of the table, inserted one by
// one in the table's order.
std::vector<DialogRow> RowsOfASortedListFilledRowByRow(const CCityMap& cities) {
    HWND hList = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING, 0,
                                   0, 200, 100, NULL, NULL, NULL, NULL);
    ::SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT;
    column.pszText = const_cast<LPWSTR>(L"City");
    ::SendMessageW(hList, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    ::SendMessageW(hList, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    int nRow = 0;
    POSITION pos = cities.GetStartPosition();
    while (pos != NULL) {
        int nKey = 0;
        CCity* pCity = NULL;
        cities.GetNextAssoc(pos, nKey, pCity);
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = nRow++;
        item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(pCity->m_strName));
        item.lParam = pCity->m_nKey;
        item.iItem = static_cast<int>(::SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        item.mask = LVIF_TEXT;
        item.iSubItem = 1;
        item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(pCity->m_strCountry));
        ::SendMessageW(hList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    std::vector<DialogRow> rows;
    for (int n = 0; n < nRow; n++) {
        DialogRow row;
        row.city = win32::ListViewText(hList, n, 0);
        row.country = win32::ListViewText(hList, n, 1);
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = n;
        ::SendMessageW(hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        row.key = item.lParam;
        rows.push_back(row);
    }
    ::DestroyWindow(hList);
    return rows;
}

TEST_F(DialogTest, RowsStandAsTheListsOwnSortingPutsThem) {
    // Names that the locale's comparison orders unlike their characters' codes, names
    // given twice (the later line first among equals), and a wide name of few letters.
    std::string cities = "10,Lima,Peru,12\n11,lima,Ohio,12\n12,LIMA,Peru,12\n13,Lima,Peru,12\n"
                         "14,\xc9mile,France,110\n15,Emile,France,110\n16,Co-op,UK,90\n17,Coop,UK,90\n"
                         "18,co'op,UK,90\n19,10 Downing,UK,90\n20,9 Elms,UK,90\n21,St. John's,Canada,35\n"
                         "22,WMWMW,Germany,110\n23,iiiiiiiiiiiiii,Iceland,90\n24,Stra\xdf" "e,Austria,110\n"
                         "25,Strasse,Austria,110\n";
    // Adds 300 cities with just 14 spellings, so ties are frequent: i = 0 gives "ville-0", i = 1
    // gives "Ville 1" and i = 7 gives "Ville 0". Keys run from 100 to 399 and do not meet those
    // above.
    for (int i = 0; i < 300; i++)
        cities += std::to_string(100 + i) + (i % 3 ? ",Ville " : ",ville-") + std::to_string(i % 7) + ",Land,110\n";
    h.WriteCities(cities);
    CCityMap table;
    // Reads the file written just above, from the data folder the harness set; 0 means success.
    // The table must be loaded before the reference list can be built from it.
    ASSERT_EQ(LoadCityList(table), 0);
    std::vector<DialogRow> expected = RowsOfASortedListFilledRowByRow(table);
    h.Run([&](HWND hDlg) {
        std::vector<DialogRow> rows = ReadDialogState(hDlg).rows;
        // The sizes are asserted, not just expected, because the loop below indexes expected by
        // the dialog's rows.
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t n = 0; n < rows.size(); n++) {
            EXPECT_EQ(rows[n].city, expected[n].city) << n;
            EXPECT_EQ(rows[n].country, expected[n].country) << n;
            EXPECT_EQ(rows[n].key, expected[n].key) << n;
        }
        // The sort style is back as the template has it.
        HWND hList = ::GetDlgItem(hDlg, IDC_CITY_LIST);
        EXPECT_EQ(::GetWindowLongW(hList, GWL_STYLE) & (LVS_SORTASCENDING | LVS_SORTDESCENDING), LVS_SORTASCENDING);
        // As wide as the widest text, measured as the list measures every row.
        for (int column = 0; column < 2; column++) {
            int width = static_cast<int>(::SendMessageW(hList, LVM_GETCOLUMNWIDTH, column, 0));
            ::SendMessageW(hList, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(LVSCW_AUTOSIZE, 0));
            EXPECT_EQ(width, ::SendMessageW(hList, LVM_GETCOLUMNWIDTH, column, 0)) << column;
        }
    });
}

TEST_F(DialogTest, ACityTableGrownPastItsBucketsListsAndMovesByEveryCity) {
    // Far more cities than the table's 523 buckets: every one is listed once, the last
    // city chosen is found again, and OK moves by the city tapped.
    std::string cities;
    for (int key = 1000; key < 3000; key++) cities += std::to_string(key) + ",Town " + std::to_string(key) + ",Land,15\n";
    cities += "10,Lima,Peru,12\n";
    h.WriteCities(cities);
    StoreSetting(SEL_CITY_VALUE, 2999);
    std::vector<std::wstring> selected;
    size_t rows = 0;
    h.Run([&](HWND hDlg) {
        rows = RowTexts(hDlg, 0).size();
        for (int row : SelectedRows(hDlg)) selected.push_back(RowTexts(hDlg, 0)[row]);
        TapCity(hDlg, L"Town 1523");
        PressButton(hDlg, IDC_OK_BUTTON);
    });
    EXPECT_EQ(rows, 2001u);
    EXPECT_EQ(selected, std::vector<std::wstring>({L"Town 2999"}));
    EXPECT_EQ(h.poom.appointment.location, L"Office-->Town 1523 - 9:05 (15)");
    EXPECT_EQ(SettingBytes(L"SelCityInd"), std::string("\xf3\x05\x00\x00", 4));
}

TEST_F(DialogTest, RestoredRowIsFocusedAndScrolledIntoView) {
    // Forty cities before the remembered one, which is sorted last and so far below the fold.
    std::string cities = "10,Zurich,Switzerland,110\n";
    // Zurich has key 10, the one selected when nothing is stored, so no setting is needed. City
    // 100 to City 139 all sort before it and put it in row 40.
    for (int i = 0; i < 40; i++) cities += std::to_string(100 + i) + ",City " + std::to_string(100 + i) + ",Land,110\n";
    h.WriteCities(cities);
    h.Run([&](HWND hDlg) {
        HWND hList = ::GetDlgItem(hDlg, IDC_CITY_LIST);
        int row = static_cast<int>(::SendMessageW(hList, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
        // LVM_GETNEXTITEM gives -1 when no row has the focus. As an index that becomes a huge
        // number, which at() turns into an exception instead of a read outside the vector.
        ASSERT_EQ(RowTexts(hDlg, 0).at(row), L"Zurich");
        EXPECT_EQ(SelectedRows(hDlg), std::vector<int>({row}));
        RECT item = {}, client = {};
        // The left member is an input here: it names which rectangle is wanted, and the message
        // then overwrites the whole structure.
        item.left = LVIR_BOUNDS;
        ::SendMessageW(hList, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
        ::GetClientRect(hList, &client);
        EXPECT_GT(::SendMessageW(hList, LVM_GETTOPINDEX, 0, 0), 0) << "the list never scrolled";
        EXPECT_GE(item.top, client.top);
        EXPECT_LE(item.bottom, client.bottom) << "the row is not wholly visible";
    });
}

TEST_F(DialogTest, TheHostsReadingOfTheSelectedRowsAloneFindsTheSameChoice) {
    std::string cities = "10,Zurich,Switzerland,110\n";
    for (int i = 0; i < 40; i++) cities += std::to_string(100 + i) + ",City " + std::to_string(100 + i) + ",Land,110\n";
    h.WriteCities(cities);
    h.Run([&](HWND hDlg) {
        DialogState all = ReadDialogState(hDlg);
        DialogState chosen = ReadDialogState(hDlg, nullptr, RowsRead::kSelected);
        ASSERT_NE(chosen.SelectedRow(), nullptr);
        EXPECT_EQ(chosen.selected, all.selected);
        EXPECT_EQ(chosen.SelectedRow()->city, L"Zurich");
        EXPECT_EQ(chosen.SelectedRow()->country, L"Switzerland");
        EXPECT_EQ(chosen.SelectedRow()->key, 10);
        EXPECT_EQ(chosen.rows.size(), all.rows.size());
        EXPECT_EQ(chosen.zone, all.zone);
        EXPECT_EQ(chosen.dstSource, all.dstSource);
        EXPECT_EQ(chosen.dstTarget, all.dstTarget);
        // Nothing selected: nothing read.
        SelectRow(hDlg, -1);
        EXPECT_TRUE(ReadDialogState(hDlg, nullptr, RowsRead::kSelected).selected.empty());
    });
}

TEST_F(DialogTest, MissingDataFileEndsTheDialogBeforeItShows) {
    for (bool citiesMissing : {true, false}) {
        // Both files are written again in each round because the round before deleted one of them.
        h.WriteCities(kCities);
        h.WriteZones(kZones);
        if (citiesMissing) h.RemoveCities(); else h.RemoveZones();
        // A fresh recorder per round lets the count below be exactly one each time, where h.ui
        // would go on adding up.
        UiRecorder ui;
        h.dialogShown = false;
        h.Run();
        EXPECT_FALSE(h.dialogShown);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, L"Due to error in city list processing, action is not possible");
        EXPECT_EQ(ui.Messages()[0].icon, L"error");
        EXPECT_EQ(ui.Messages()[0].caption, L"Tarvix");
        // The dialog's window already exists when the message appears, though it is never shown,
        // so the message has an owner.
        EXPECT_NE(ui.Messages()[0].hwndOwner, HWND(NULL));
        // Set-up stops before it reaches the input panel and title bar work. The call counter was
        // reset once in SetUp, so zero covers both rounds.
        EXPECT_EQ(SHStandinCallCount(L"SHDoneButton"), 0);
        // A city file that fails leaves the zone file unread.
        EXPECT_EQ(h.citiesLoaded, citiesMissing ? 0 : 8);
        EXPECT_EQ(h.zonesLoaded, 0);
        ExpectReleased();
    }
}

TEST_F(DialogTest, UnknownStoredCitySelectsNothingAndShowsZoneZero) {
    // The zone looked up is key 0: a data set with a zone 0 shows its description.
    const struct {
        std::string zones;
        const wchar_t* zoneText;
    } cases[] = {{kZones, L"Error: Time zone for this city isn't defined."},
                 {std::string(kZones) + "0,+00:00,Zone zero\n", L"Zone zero"}};
    // Nothing is stored, so the dialog looks for key 10, and this file leaves it out. That makes
    // the default itself the unknown city.
    h.WriteCities("11,Tokyo,Japan,15\n12,Bogota,Colombia,45\n");
    for (const auto& c : cases) {
        h.WriteZones(c.zones);
        size_t nBefore = h.ui.Messages().size();
        // -2 is no row number; the vector can end up empty only if the handler ran and found no
        // selection.
        std::vector<int> selected = {-2};
        h.Run([&](HWND hDlg) { selected = SelectedRows(hDlg); });
        ASSERT_EQ(h.ui.Messages().size(), nBefore + 1);
        EXPECT_EQ(h.ui.Messages().back().text, L"City for the stored key isn't defined.");
        EXPECT_EQ(h.ui.Messages().back().icon, L"error");
        EXPECT_TRUE(selected.empty());
        EXPECT_EQ(h.zoneTextAtShow, c.zoneText);
    }
}

// The zone file lacks zone 12, so the restored Lima has no zone. The text shown during set-up ends
// with a full stop, while the one after a tap or a key has none. Both are pinned, so the two
// strings cannot be merged without changing a test. No message box appears: a missing zone is
// reported in the text alone until OK is pressed.
TEST_F(DialogTest, RestoredCityWithoutZoneShowsTheTextWithAFullStop) {
    h.WriteZones("15,+09:00,Tokyo time\n");
    h.Run();
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(h.zoneTextAtShow, L"Error: Time zone for this city isn't defined.");
}

TEST_F(DialogTest, TapsShowTheZoneOfTheTappedCity) {
    std::vector<std::wstring> texts;
    h.Run([&](HWND hDlg) {
        TapCity(hDlg, L"Tokyo");
        texts.push_back(ControlText(hDlg, IDC_ZONE_TEXT));
        EXPECT_EQ(SHStandinGetSipState(), SIP_DOWN);
        TapCity(hDlg, L"Nowhere", NM_DBLCLK);
        texts.push_back(ControlText(hDlg, IDC_ZONE_TEXT));
        EXPECT_TRUE(IsDialogOpen(hDlg)) << "a double tap closes nothing";
        // Row -1 is a tap below the rows. It brings the request to select a city but leaves the
        // zone text of the last tap standing, which is why the third text repeats the second.
        TapRow(hDlg, -1, NM_CLICK);
        texts.push_back(ControlText(hDlg, IDC_ZONE_TEXT));
    });
    EXPECT_EQ(texts, std::vector<std::wstring>(
                         {L"Tokyo time", L"Error: Time zone for this city isn't defined",
                          L"Error: Time zone for this city isn't defined"}));
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    EXPECT_EQ(h.ui.Messages()[0].text, kSelectCity);
    EXPECT_EQ(h.ui.Messages()[0].icon, L"none");
}

TEST_F(DialogTest, IdokOnlyLowersTheInputPanelAndCancelChangesNothing) {
    // IDOK is what the dialog manager sends for Enter; the visible OK button has an id of its own,
    // IDC_OK_BUTTON. The command is sent directly to show that IDOK neither closes the dialog nor
    // moves anything.
    h.Run([&](HWND hDlg) {
        ::SendMessageW(hDlg, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsDialogOpen(hDlg));
        EXPECT_EQ(SHStandinGetSipState(), SIP_DOWN);
        TapCity(hDlg, L"Tokyo");
        PressButton(hDlg, IDCANCEL);
        EXPECT_FALSE(IsDialogOpen(hDlg));
    });
    EXPECT_EQ(h.poom.appointment.start, At(9, 5));
    EXPECT_EQ(h.poom.appointment.location, L"Office");
    ExpectNothingStored();
    ExpectReleased();
}

// The dialog's window procedure, wrapped to count the list's notices of a row deleted.
WNDPROC g_pfnDialogProc = NULL;
int g_nRowDeletedNotices = 0;

LRESULT CALLBACK CountRowDeletedNotices(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_DELETEITEM) g_nRowDeletedNotices++;
    WNDPROC pfnPrevious = g_pfnDialogProc;
    if (uMsg == WM_NCDESTROY) ::SetWindowLongPtrW(hDlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnPrevious));
    return ::CallWindowProcW(pfnPrevious, hDlg, uMsg, wParam, lParam);
}

TEST_F(DialogTest, ClosingDestroysTheRowsWithoutANoticeForEach) {
    g_nRowDeletedNotices = 0;
    int nRows = 0;
    h.Run([&](HWND hDlg) {
        nRows = static_cast<int>(::SendDlgItemMessageW(hDlg, IDC_CITY_LIST, LVM_GETITEMCOUNT, 0, 0));
        g_pfnDialogProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hDlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountRowDeletedNotices)));
        PressButton(hDlg, IDCANCEL);
        EXPECT_FALSE(IsDialogOpen(hDlg));
    });
    EXPECT_EQ(8, nRows);
    EXPECT_EQ(0, g_nRowDeletedNotices);
    ExpectReleased();
}

TEST_F(DialogTest, TheReadOnlyZoneTextIsDrawnOnTheWindowColour) {
    HBRUSH hBrush = NULL;
    HFONT hOwnFont = NULL;
    h.Run([&](HWND hDlg) {
        EXPECT_GE(LiveGdiObjects(), 2);  // the brush and the font, at least
        HWND hEdit = ::GetDlgItem(hDlg, IDC_ZONE_TEXT);
        HDC hdc = ::GetDC(hEdit);
        hBrush = reinterpret_cast<HBRUSH>(
            ::SendMessageW(hDlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hEdit)));
        EXPECT_NE(hBrush, HBRUSH(NULL));
        EXPECT_EQ(::GetBkColor(hdc), ::GetSysColor(COLOR_WINDOW));
        ::ReleaseDC(hEdit, hdc);
        // The dialog's own font on the list, the boxes and the texts; OK and Cancel keep
        // the template's.
        const struct {
            int id;
            bool ownFont;
        } controls[] = {{IDC_CITY_LIST, true},   {IDC_DST_SOURCE, true},   {IDC_DST_TARGET, true},
                        {IDC_HINT_TEXT, true},   {IDC_NOTICE_TEXT, true},  {IDC_VERSION_TEXT, true},
                        {IDC_ZONE_TEXT, true},   {IDC_OK_BUTTON, false},   {IDCANCEL, false}};
        HFONT hTemplateFont = reinterpret_cast<HFONT>(::SendMessageW(hDlg, WM_GETFONT, 0, 0));
        for (const auto& control : controls) {
            HFONT hFont = reinterpret_cast<HFONT>(::SendDlgItemMessageW(hDlg, control.id, WM_GETFONT, 0, 0));
            LOGFONTW lf = {};
            ::GetObjectW(hFont, sizeof(lf), &lf);
            bool tahoma13 = wcscmp(lf.lfFaceName, L"Tahoma") == 0 && lf.lfHeight == 13;
            EXPECT_EQ(tahoma13, control.ownFont) << control.id;
            if (control.ownFont) hOwnFont = hFont;
            if (!control.ownFont) {
                EXPECT_EQ(hFont, hTemplateFont) << control.id;
            }
        }
    });
    ExpectReleased();
    EXPECT_EQ(::GetObjectType(hBrush), 0u);
    EXPECT_EQ(::GetObjectType(hOwnFont), 0u);
}

TEST_F(DialogTest, EveryShippedZoneTextShowsWholeInTheZoneBox) {
    // One city in each zone of the shipped table.
    std::string zones = ReadFileBytes(BinFolder() + L"\\timezones.txt");
    ASSERT_FALSE(zones.empty());
    h.WriteZones(zones);
    std::string cities;
    std::vector<std::pair<std::wstring, std::wstring>> expected;  // city, zone text
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = zones.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1) {
        std::string line = zones.substr(nStart, nEnd - nStart);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t nSecondComma = line.find(',', line.find(',') + 1);
        if (nSecondComma == std::string::npos) continue;
        std::string key = line.substr(0, line.find(','));
        cities += std::to_string(100 + expected.size()) + ",Zone " + key + ",Country," + key + "\n";
        std::string text = line.substr(nSecondComma + 1);
        expected.emplace_back(L"Zone " + std::wstring(key.begin(), key.end()), std::wstring(text.begin(), text.end()));
    }
    h.WriteCities(cities);
    ASSERT_GT(expected.size(), 50u);
    h.Run([&](HWND hDlg) {
        HWND hEdit = ::GetDlgItem(hDlg, IDC_ZONE_TEXT);
        for (const auto& city : expected) {
            TapCity(hDlg, city.first);
            std::string what(city.second.begin(), city.second.end());
            EXPECT_EQ(ControlText(hDlg, IDC_ZONE_TEXT), city.second) << what;
            // The last character lies within the box's formatting rectangle.
            RECT format = {};
            ::SendMessageW(hEdit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
            LRESULT nPos = ::SendMessageW(hEdit, EM_POSFROMCHAR, city.second.size() - 1, 0);
            HDC hDC = ::GetDC(hEdit);
            HGDIOBJ hOld = ::SelectObject(hDC, reinterpret_cast<HGDIOBJ>(::SendMessageW(hEdit, WM_GETFONT, 0, 0)));
            TEXTMETRICW tm = {};
            ::GetTextMetricsW(hDC, &tm);
            ::SelectObject(hDC, hOld);
            ::ReleaseDC(hEdit, hDC);
            EXPECT_EQ(0, ::SendMessageW(hEdit, EM_GETFIRSTVISIBLELINE, 0, 0)) << what;
            EXPECT_LE(static_cast<short>(HIWORD(nPos)) + tm.tmHeight, format.bottom) << what;
            EXPECT_GE(tm.tmHeight, 9) << what;
        }
    });
    ExpectReleased();
}

// --- Daylight-saving boxes -----------------------------------------------------------

struct BoxCase {
    const char* name;
    int month;
    int dstSrc;     // stored value: -1 none, else the unit
    int dstDest;
    int homeDst;    // -1 none
    bool source;
    bool target;
};

// Combines the fixture's start with a table row, so each case runs on a harness and registry state
// of its own.
class DstBoxes : public DialogTest, public ::testing::WithParamInterface<BoxCase> {};

// The table sets out the order of precedence. A stored value decides its box. With none, the
// clock's value decides the source box but not the target, so in January with the clock at 1 the
// source is ticked and the target is not. What is still open follows the month: ticked from April
// to October, clear in March and November.
TEST_P(DstBoxes, FollowTheStoredChoiceThenTheClockThenTheMonth) {
    const BoxCase& c = GetParam();
    g_nTestMonth = c.month;
    // A setting is stored as a string of one character whose code is the number, so 1 becomes the
    // character 1 and a terminator, and 0 becomes an empty string. A negative unit writes nothing,
    // which is a different case from a stored 0.
    auto store = [](const wchar_t* name, int unit) {
        if (unit < 0) return;
        WCHAR text[2] = {static_cast<WCHAR>(unit), 0};
        RegWriteString(HKEY_LOCAL_MACHINE, TARVIX_SETTINGS_KEY, name, text);
    };
    store(DST_SOURCE_VALUE, c.dstSrc);
    store(DST_TARGET_VALUE, c.dstDest);
    if (c.homeDst >= 0) {
        DWORD value = static_cast<DWORD>(c.homeDst);
        WriteClockHomeDst(reinterpret_cast<BYTE*>(&value), sizeof(value), REG_DWORD);
    }
    bool source = false, target = false;
    h.Run([&](HWND hDlg) {
        source = IsBoxChecked(hDlg, IDC_DST_SOURCE);
        target = IsBoxChecked(hDlg, IDC_DST_TARGET);
    });
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(target, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DstBoxes,
    ::testing::Values(BoxCase{"MarchNothingStored", 3, -1, -1, -1, false, false},
                      BoxCase{"AprilNothingStored", 4, -1, -1, -1, true, true},
                      BoxCase{"OctoberNothingStored", 10, -1, -1, -1, true, true},
                      BoxCase{"NovemberNothingStored", 11, -1, -1, -1, false, false},
                      BoxCase{"ClockSaysDstInWinter", 1, -1, -1, 1, true, false},
                      BoxCase{"ClockSaysNoDstInSummer", 7, -1, -1, 0, false, true},
                      BoxCase{"StoredBeatsClockAndMonth", 7, 0, 0, 1, false, false},
                      BoxCase{"StoredOnInWinter", 1, 1, 1, 0, true, true}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// --- OK: the move ----------------------------------------------------------------------

TEST_F(DialogTest, FirstCorrectionMovesToTheDeviceClockAndWritesTheNote) {
    // Lima is at -05:00 and the device at +01:00, so 9:05 in Lima is 15:05 on the device, 360
    // minutes later. The note keeps the 9:05 that was typed and the key of the zone it was read
    // in.
    MoveTo(L"Lima");
    EXPECT_EQ(MinutesBetween(At(9, 5), h.poom.appointment.start), 360);
    EXPECT_EQ(h.poom.appointment.location, L"Office-->Lima - 9:05 (12)");
    EXPECT_EQ(h.poom.appointment.saves, 1);
    EXPECT_TRUE(h.ui.Messages().empty());
    // City key 10 as one UTF-16 character and its terminator. The cleared boxes below are empty
    // strings, which leaves just the two terminator bytes.
    EXPECT_EQ(SettingBytes(L"SelCityInd"), std::string("\x0a\x00\x00\x00", 4));
    EXPECT_EQ(SettingBytes(L"DSTsrc"), std::string("\x00\x00", 2));
    EXPECT_EQ(SettingBytes(L"DSTdest"), std::string("\x00\x00", 2));
    ExpectReleased();
}

// The note left by the first move names zone 12 and 9:05, so the second shift runs from -05:00 to
// +09:00: 840 minutes back from 15:05 gives 1:05. That is also what 9:05 in Tokyo is on the
// device, so the two corrections do not pile up.
TEST_F(DialogTest, SecondCorrectionStartsAgainFromTheFirstTypedTime) {
    MoveTo(L"Lima");
    MoveTo(L"Tokyo");
    EXPECT_EQ(TimeOf(h.poom.appointment.start), L"1:05");
    EXPECT_EQ(MinutesBetween(At(9, 5), h.poom.appointment.start), 360 - 840);
    EXPECT_EQ(h.poom.appointment.location, L"Office-->Tokyo - 9:05 (15)");
    EXPECT_EQ(SettingBytes(L"SelCityInd"), std::string("\x0b\x00\x00\x00", 4));
}

// A correction of an appointment whose Location holds a note, or text the user typed
// around one. The device is at +01:00; Lima (12), Bogota (45) and Washington (35) are at
// -05:00, Tokyo (15) at +09:00.
struct NotedCase {
    const char* name;
    DATE start;
    const wchar_t* location;
    const wchar_t* city;
    bool dstSource;
    const wchar_t* after;  // the start, "YYYY-MM-DD HH:MM"
    const wchar_t* locationAfter;
};

class NotedCorrection : public DialogTest, public ::testing::WithParamInterface<NotedCase> {};

TEST_P(NotedCorrection, MovesFromWhereTheStartStands) {
    const NotedCase& c = GetParam();
    h.poom.appointment.start = c.start;
    h.poom.appointment.location = c.location;
    MoveTo(c.city, c.dstSource, false);
    EXPECT_EQ(TextOf(h.poom.appointment.start), c.after);
    EXPECT_EQ(h.poom.appointment.location, c.locationAfter);
    EXPECT_EQ(h.poom.appointment.saves, 1);
    EXPECT_TRUE(h.ui.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotedCorrection,
    ::testing::Values(
        // The start is still where the note put 9:05 Lima time (15:05, or an hour either
        // side for the boxes of that move): the correction is made already, and picking
        // Lima again, or a city of the same offset, moves nothing.
        NotedCase{"SameCityAgain", At(15, 5), L"Office-->Lima - 9:05 (12)", L"Lima", false, L"2027-01-05 15:05",
                  L"Office-->Lima - 9:05 (12)"},
        NotedCase{"SameOffsetOtherCity", At(15, 5), L"Office-->Lima - 9:05 (12)", L"Bogot\u00e1", false,
                  L"2027-01-05 15:05", L"Office-->Bogot\u00e1 - 9:05 (45)"},
        NotedCase{"AnHourLater", At(16, 5), L"Office-->Lima - 9:05 (12)", L"Washington, D.C.", false,
                  L"2027-01-05 16:05", L"Office-->Washington, D.C. - 9:05 (35)"},
        NotedCase{"AnHourEarlier", At(14, 5), L"Office-->Lima - 9:05 (12)", L"Lima", false, L"2027-01-05 14:05",
                  L"Office-->Lima - 9:05 (12)"},
        NotedCase{"OverMidnight", On(2027, 1, 6, 3, 5), L"Office-->Lima - 21:05 (12)", L"Lima", false,
                  L"2027-01-06 03:05", L"Office-->Lima - 21:05 (12)"},
        // As for any second correction the boxes count.
        NotedCase{"SameCityWithABox", At(15, 5), L"Office-->Lima - 9:05 (12)", L"Lima", true, L"2027-01-05 16:05",
                  L"Office-->Lima - 9:05 (12)"},
        // A start retyped in Lima's time since is a new typed time, moved from the device.
        NotedCase{"Retyped", At(10, 0), L"Office-->Lima - 9:05 (12)", L"Lima", false, L"2027-01-05 16:00",
                  L"Office-->Lima - 10:00 (12)"},
        NotedCase{"RetypedTwoHoursOff", At(17, 5), L"Office-->Lima - 9:05 (12)", L"Bogot\u00e1", false,
                  L"2027-01-05 23:05", L"Office-->Bogot\u00e1 - 17:05 (45)"},
        // A remark after the note stays after the new one; the noted zone is the source.
        NotedCase{"RemarkAfterTheNote", At(15, 5), L"Office-->Lima - 9:05 (12) bring laptop", L"Tokyo", false,
                  L"2027-01-05 01:05", L"Office-->Tokyo - 9:05 (15) bring laptop"},
        NotedCase{"RemarkSameCityAgain", At(15, 5), L"Office-->Lima - 9:05 (12) bring laptop", L"Lima", false,
                  L"2027-01-05 15:05", L"Office-->Lima - 9:05 (12) bring laptop"},
        // Arrow text of the user's own, without the note's (KEY), stays whole in the base.
        NotedCase{"UsersOwnArrow", At(9, 5), L"Lobby-->Paris - 9:00 room 5", L"Lima", false, L"2027-01-05 15:05",
                  L"Lobby-->Paris - 9:00 room 5-->Lima - 9:05 (12)"}),
    [](const ::testing::TestParamInfo<NotedCase>& info) { return std::string(info.param.name); });

struct DstCase {
    bool source, target;
    long minutes;
};

// The shift is the device's offset minus the city's, with an hour added to whichever side is
// ticked. From GMT to Tokyo that is 0 - 540 = -540 minutes; with the source ticked 60 - 540 =
// -480, with the target ticked 0 - 600 = -600, and with both the hours cancel out.
TEST_F(DialogTest, DaylightSavingBoxesShiftByAnHourEach) {
    SetDeviceZone(90, 0);
    const DstCase cases[] = {{false, false, -540}, {true, false, -480}, {false, true, -600}, {true, true, -540}};
    for (const DstCase& c : cases) {
        // Both properties are put back in each round; otherwise the note and start left by the
        // previous round would be the input of the next.
        h.poom.appointment.location = L"";
        h.poom.appointment.start = At(12, 0);
        MoveTo(L"Tokyo", c.source, c.target);
        EXPECT_EQ(MinutesBetween(At(12, 0), h.poom.appointment.start), c.minutes) << c.source << c.target;
        EXPECT_EQ(h.poom.appointment.location, L"-->Tokyo - 12:00 (15)");
        EXPECT_EQ(SettingBytes(L"DSTsrc"), c.source ? std::string("\x01\x00\x00\x00", 4) : std::string("\x00\x00", 2));
        EXPECT_EQ(SettingBytes(L"DSTdest"), c.target ? std::string("\x01\x00\x00\x00", 4) : std::string("\x00\x00", 2));
    }
}

TEST_F(DialogTest, TheNextRunRestoresTheLastChoice) {
    MoveTo(L"Tokyo", true, false);
    std::wstring selected;
    // The starting values are the opposite of what is expected, so the checks fail if the handler
    // never runs.
    bool source = false, target = true;
    h.Run([&](HWND hDlg) {
        std::vector<int> rows = SelectedRows(hDlg);
        if (!rows.empty()) selected = RowTexts(hDlg, 0)[rows[0]];
        source = IsBoxChecked(hDlg, IDC_DST_SOURCE);
        target = IsBoxChecked(hDlg, IDC_DST_TARGET);
    });
    EXPECT_EQ(selected, L"Tokyo");
    EXPECT_EQ(h.zoneTextAtShow, L"Tokyo time");
    EXPECT_TRUE(source);
    EXPECT_FALSE(target);
}

namespace {

// The values the settings store writes, in order, each whole: one call each.
std::vector<std::wstring> g_writtenValues;
ImportPatch* g_pSetValuePatch = nullptr;

LONG WINAPI RecordingRegSetValueExW(HKEY hKey, LPCWSTR pszName, DWORD dwReserved, DWORD dwType, const BYTE* pbData,
                                    DWORD cbData) {
    g_writtenValues.push_back(pszName != NULL ? pszName : L"");
    typedef LONG(WINAPI * SetValue)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
    return reinterpret_cast<SetValue>(g_pSetValuePatch->Original())(hKey, pszName, dwReserved, dwType, pbData, cbData);
}

}  // namespace

TEST_F(DialogTest, OkStoresTheCityThenTheSourceBoxThenTheTargetBox) {
    // A program ended between two writes leaves the choices made before it, each whole.
    ImportPatch patch(::GetModuleHandleW(NULL), "advapi32.dll", "RegSetValueExW",
                      reinterpret_cast<void*>(&RecordingRegSetValueExW));
    ASSERT_NE(patch.Original(), nullptr) << "the test does not import RegSetValueExW";
    g_pSetValuePatch = &patch;
    g_writtenValues.clear();
    MoveTo(L"Tokyo", true, false);
    g_pSetValuePatch = nullptr;
    EXPECT_EQ(g_writtenValues, (std::vector<std::wstring>{L"SelCityInd", L"DSTsrc", L"DSTdest"}));
}

// Failures that leave the dialog open with nothing moved or stored.
struct RefusalCase {
    const char* name;
    const wchar_t* city;  // nullptr: no row selected
    const wchar_t* location;
    const char* fault;    // operation made to fail, or ""
    const wchar_t* message;
    const wchar_t* icon;
    const wchar_t* zoneText;  // after OK, over a text made stale before it
};

// The cases share one claim: a refusal comes before the first write, so the appointment, its save
// count and the settings all stay as they were.
class OkRefused : public DialogTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OkRefused, KeepsTheDialogOpen) {
    const RefusalCase& c = GetParam();
    h.poom.appointment.location = c.location;
    // An empty operation name means that nothing is made to fail; the refusal then comes from the
    // data.
    if (*c.fault) h.poom.faults[c.fault] = E_FAIL;
    h.Run([&](HWND hDlg) {
        if (c.city) TapCity(hDlg, c.city); else TapRow(hDlg, -1, NM_CLICK);
        ::SetDlgItemTextW(hDlg, IDC_ZONE_TEXT, L"stale");
        // A tap on no row shows the same request to select a city as OK does. This recorder starts
        // after the tap, so that first message is not counted.
        UiRecorder inner;  // only what OK shows
        PressButton(hDlg, IDC_OK_BUTTON);
        EXPECT_TRUE(IsDialogOpen(hDlg));
        EXPECT_EQ(ControlText(hDlg, IDC_ZONE_TEXT), c.zoneText);
        ASSERT_EQ(inner.Messages().size(), 1u);
        EXPECT_EQ(inner.Messages()[0].text, c.message);
        EXPECT_EQ(inner.Messages()[0].icon, c.icon);
        EXPECT_EQ(inner.Messages()[0].caption, L"Tarvix");
        EXPECT_EQ(inner.Messages()[0].hwndOwner, hDlg);
    });
    EXPECT_EQ(h.poom.appointment.start, At(9, 5));
    EXPECT_EQ(h.poom.appointment.location, c.location);
    EXPECT_EQ(h.poom.appointment.saves, 0);
    ExpectNothingStored();
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(
    Table, OkRefused,
    ::testing::Values(
        RefusalCase{"NoRowSelected", nullptr, L"Office", "", kSelectCity, L"none", L"stale"},
        RefusalCase{"TargetZoneMissing", L"Nowhere", L"Office", "", L"No data for time zone of this city", L"error",
                    L"stale"},
        RefusalCase{"TargetZoneUndefined", L"Limbo", L"Office", "", L"No data for time zone of this city", L"error",
                    L"stale"},
        RefusalCase{"LocationUnreadable", L"Tokyo", L"Office", "get_Location", L"Appointment's Location is not received",
                    L"error", L"Tokyo time"},
        RefusalCase{"NotedZoneMissing", L"Tokyo", L"Office-->Mars - 9:05 (77)", "",
                    L"No data for current appointment time zone", L"error", L"Tokyo time"},
        RefusalCase{"NotedZoneUndefined", L"Tokyo", L"Office-->Limbo - 9:05 (9)", "",
                    L"No data for current appointment time zone", L"error", L"Tokyo time"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(DialogTest, ARowThatNamesNoCityIsReportedOnATapAndOnOk) {
    h.Run([&](HWND hDlg) {
        TapCity(hDlg, L"Tokyo");
        // The row's key is changed under the dialog to one that no city has.
        HWND hList = ::GetDlgItem(hDlg, IDC_CITY_LIST);
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = FindRow(hDlg, L"Tokyo");
        item.lParam = 999;
        ASSERT_TRUE(::SendMessageW(hList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        UiRecorder inner;
        TapRow(hDlg, item.iItem, NM_CLICK);
        EXPECT_EQ(ControlText(hDlg, IDC_ZONE_TEXT), L"Tokyo time");
        PressButton(hDlg, IDC_OK_BUTTON);
        EXPECT_TRUE(IsDialogOpen(hDlg));
        EXPECT_EQ(inner.Texts(), std::vector<std::wstring>({L"Wrong city information", L"Wrong city information"}));
        for (const auto& message : inner.Messages()) {
            EXPECT_EQ(message.icon, L"error");
            EXPECT_EQ(message.hwndOwner, hDlg);
        }
    });
    EXPECT_EQ(h.poom.appointment.start, At(9, 5));
    EXPECT_EQ(h.poom.appointment.saves, 0);
    ExpectNothingStored();
}

// An offset field that is no offset leaves the zone without one: it moves nothing, as the
// target and as the zone of an earlier note.
TEST_F(DialogTest, ZoneWhoseOffsetFieldIsNoOffsetMovesNothing) {
    // The samples fail in different ways: hours and minutes out of range, no sign and no colon, an
    // hour of 24, a letter among the digits, and a missing sign.
    for (const char* offset : {"+99:99", "9999", "+24:00", "+1a:00", "5:30"}) {
        SCOPED_TRACE(offset);
        // When a key appears twice the later line wins, so the good line for zone 15 in kZones has
        // no effect.
        h.WriteZones(std::string(kZones) + "15," + offset + ",Tokyo time\n");  // replaces Tokyo's zone
        const struct {
            const wchar_t* city;
            const wchar_t* location;
            const wchar_t* message;
        } uses[] = {{L"Tokyo", L"Office", L"No data for time zone of this city"},
                    {L"Lima", L"Office-->Tokyo - 9:05 (15)", L"No data for current appointment time zone"}};
        for (const auto& use : uses) {
            // The Location is set for each use, but the start is not: the loop relies on each
            // refusal leaving it at 9:05.
            h.poom.appointment.location = use.location;
            h.Run([&](HWND hDlg) {
                TapCity(hDlg, use.city);
                // Counted after the tap, so the difference covers what pressing OK shows.
                size_t nShown = h.ui.Messages().size();
                PressButton(hDlg, IDC_OK_BUTTON);
                EXPECT_TRUE(IsDialogOpen(hDlg));
                ASSERT_EQ(h.ui.Messages().size(), nShown + 1);
                EXPECT_EQ(h.ui.Messages().back().text, use.message);
            });
            EXPECT_EQ(h.poom.appointment.start, At(9, 5));
            EXPECT_EQ(h.poom.appointment.location, use.location);
            EXPECT_EQ(h.poom.appointment.saves, 0);
            ExpectNothingStored();
        }
    }
}

TEST_F(DialogTest, UnresolvedDeviceZoneRaisesTheInputPanelAndKeepsTheDialogOpen) {
    // With no records left, nothing matches the device's name. OK has to find the device's zone
    // because "Office" holds no note that could name the source.
    h.poom.zones.clear();
    h.Run([&](HWND hDlg) {
        TapCity(hDlg, L"Tokyo");
        UiRecorder inner;
        PressButton(hDlg, IDC_OK_BUTTON);
        EXPECT_TRUE(IsDialogOpen(hDlg));
        ASSERT_EQ(inner.Messages().size(), 1u);
        // The failed zone lookup reports by itself, with its own caption and no owner window,
        // unlike the dialog's other refusals.
        EXPECT_EQ(inner.Messages()[0].caption, L"Error");
        EXPECT_EQ(inner.Messages()[0].hwndOwner, HWND(NULL));
        // The tap had lowered the input panel, so finding it up shows that OK raised it again. The
        // focus also goes back to the list for another choice.
        EXPECT_EQ(SHStandinGetSipState(), SIP_UP);
        EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_CITY_LIST);
    });
    EXPECT_EQ(h.poom.appointment.start, At(9, 5));
    ExpectNothingStored();
}

// Failures after the move was tried: the dialog closes, the settings are stored.
struct FailedMoveCase {
    const char* name;
    const char* fault;
    HRESULT status;
    // The two flags record how far the writing got before the fault. The start is written first,
    // then the Location, then the item is saved, and values already put are not taken back.
    bool startWritten;
    bool locationWritten;
};

class OkFails : public DialogTest, public ::testing::WithParamInterface<FailedMoveCase> {};

TEST_P(OkFails, SaysSoStoresTheSettingsAndCloses) {
    const FailedMoveCase& c = GetParam();
    h.poom.faults[c.fault] = c.status;
    // The source box is ticked and the target is not, so the stored values checked below can be
    // told apart. The shift is 120 - 540 = -420 minutes, so a start that was written differs from
    // 9:05.
    MoveTo(L"Tokyo", true, false);
    EXPECT_EQ(h.ui.Texts(), std::vector<std::wstring>({kFailedChange}));
    EXPECT_EQ(h.ui.Messages()[0].icon, L"error");
    EXPECT_EQ(h.poom.appointment.start != At(9, 5), c.startWritten);
    EXPECT_EQ(h.poom.appointment.location != L"Office", c.locationWritten);
    EXPECT_EQ(h.poom.appointment.saves, 0);
    EXPECT_EQ(SettingBytes(L"SelCityInd"), std::string("\x0b\x00\x00\x00", 4));
    EXPECT_EQ(SettingBytes(L"DSTsrc"), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(SettingBytes(L"DSTdest"), std::string("\x00\x00", 2));
    ExpectReleased();
}

// S_FALSE is a success code to the SUCCEEDED macro, yet the dialog must treat it as a failed save.
// The last row guards against testing the result of Save with that macro.
INSTANTIATE_TEST_SUITE_P(
    Table, OkFails,
    ::testing::Values(FailedMoveCase{"StartUnreadable", "get_Start", E_FAIL, false, false},
                      FailedMoveCase{"StartNotWritten", "put_Start", E_FAIL, false, false},
                      FailedMoveCase{"LocationNotWritten", "put_Location", E_ACCESSDENIED, true, false},
                      FailedMoveCase{"SaveFails", "Save", E_FAIL, true, true},
                      FailedMoveCase{"SaveReturnsFalse", "Save", S_FALSE, true, true}),
    [](const ::testing::TestParamInfo<FailedMoveCase>& info) { return std::string(info.param.name); });

// --- The all-day move ------------------------------------------------------------------

struct AllDayCase {
    const char* name;
    LONG bias;
    bool dstSource;  // stored
    long minutes;
    int month = 1;  // of 2027, the event's date
    bool autoDst = false;
};

// These events are moved during set-up, so the dialog ends without being shown and without asking
// for a city.
class AllDay : public DialogTest, public ::testing::WithParamInterface<AllDayCase> {};

// Midnight at GMT-10 is expressed on the device's clock, so the shift in minutes is 600 minus the
// bias, plus 60 when daylight saving applies. At GMT+3 that is 600 + 180 = 780, at GMT+1 with the
// source box stored as ticked 600 + 60 + 60 = 720, and at GMT-11 600 - 660 = -60, into the day
// before.
TEST_P(AllDay, MovesStartAndPatternToMidnightInGmtMinus10) {
    const AllDayCase& c = GetParam();
    SetDeviceZone(110, c.bias);
    DATE midnight = On(2027, c.month, 5, 0, 0);
    h.poom.appointment.allDay = VARIANT_TRUE;
    h.poom.appointment.start = midnight;
    h.poom.appointment.patternStart = midnight;
    // With the flag off this is an empty string, stored but standing for 0, so the month rule is
    // not reached.
    WCHAR text[2] = {static_cast<WCHAR>(c.dstSource ? 1 : 0), 0};
    RegWriteString(HKEY_LOCAL_MACHINE, TARVIX_SETTINGS_KEY, DST_SOURCE_VALUE, text);
    // With AutoDST on, the stored box no longer counts: the January case stores it as ticked and
    // still expects 660.
    if (c.autoDst) WriteAutoDst(1);
    h.Run();
    EXPECT_FALSE(h.dialogShown);
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(MinutesBetween(midnight, h.poom.appointment.start), c.minutes);
    EXPECT_EQ(MinutesBetween(midnight, h.poom.appointment.patternStart), c.minutes);
    // The event is saved even when the shift is zero, as in the GMT-10 case.
    EXPECT_EQ(h.poom.appointment.saves, 1);
    EXPECT_EQ(SHStandinCallCount(L"SHDoneButton"), 0);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Table, AllDay,
                         ::testing::Values(AllDayCase{"GmtPlus3", -180, false, 780}, AllDayCase{"GmtPlus1Dst", -60, true, 720},
                                           AllDayCase{"GmtMinus5", 300, false, 300}, AllDayCase{"GmtMinus10", 600, false, 0},
                                           AllDayCase{"GmtMinus11", 660, false, -60},
                                           // With AutoDST the device's own rule (Berlin) for the date decides.
                                           AllDayCase{"AutoDstInJuly", -60, false, 720, 7, true},
                                           AllDayCase{"AutoDstInJanuary", -60, true, 660, 1, true},
                                           AllDayCase{"AutoDstOffInJuly", -60, false, 660, 7, false}),
                         [](const ::testing::TestParamInfo<AllDayCase>& info) { return std::string(info.param.name); });

// Run again on an event it moved, the command leaves it where it is: east of GMT-10, at
// GMT-10 (no shift, so every run writes the same start) and west of it (Pago Pago, whose
// move takes the start to the day before).
TEST_F(DialogTest, ASecondAllDayRunLeavesTheEventWhereTheFirstPutIt) {
    const struct {
        LONG bias;
        long minutes;
        int saves;
    } cases[] = {{-180, 780, 1}, {-60, 660, 1}, {600, 0, 2}, {660, -60, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bias);
        SetDeviceZone(110, c.bias);
        h.poom.appointment.allDay = VARIANT_TRUE;
        h.poom.appointment.start = On(2027, 4, 12, 0, 0);
        h.poom.appointment.patternStart = On(2027, 4, 12, 0, 0);
        h.poom.appointment.saves = 0;
        h.Run();
        h.Run();
        EXPECT_TRUE(h.ui.Messages().empty());
        EXPECT_EQ(MinutesBetween(On(2027, 4, 12, 0, 0), h.poom.appointment.start), c.minutes);
        EXPECT_EQ(MinutesBetween(On(2027, 4, 12, 0, 0), h.poom.appointment.patternStart), c.minutes);
        EXPECT_EQ(h.poom.appointment.saves, c.saves);
    }
}

TEST_F(DialogTest, AnAllDayStartOffItsMidnightIsMovedAsEver) {
    // Not where a move puts a midnight (12:30 here), the start is moved by the shift.
    SetDeviceZone(110, -180);
    h.poom.appointment.allDay = VARIANT_TRUE;
    h.poom.appointment.start = On(2027, 4, 12, 12, 30);
    h.Run();
    EXPECT_EQ(TextOf(h.poom.appointment.start), L"2027-04-13 01:30");
}

struct AllDayFailure {
    const char* name;
    const char* fault;
    const wchar_t* message;
    // The default device at GMT+1 gives a shift of 660 minutes, so a start that was written cannot
    // be mistaken for the old midnight.
    bool startWritten;
};

class AllDayFails : public DialogTest, public ::testing::WithParamInterface<AllDayFailure> {};

// The table follows the order of the steps: the all-day flag, the start, the recurrence pattern
// read and written, then the start written and the item saved. The pattern comes before the start,
// so a failure there leaves the start as it was, whereas a failed save leaves the new start in the
// unsaved item.
TEST_P(AllDayFails, SaysSoAndCloses) {
    const AllDayFailure& c = GetParam();
    h.poom.appointment.allDay = VARIANT_TRUE;
    h.poom.appointment.start = At(0, 0);
    h.poom.faults[c.fault] = E_FAIL;
    h.Run();
    EXPECT_FALSE(h.dialogShown);
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    EXPECT_EQ(h.ui.Messages()[0].text, c.message);
    EXPECT_EQ(h.ui.Messages()[0].icon, L"error");
    EXPECT_EQ(h.ui.Messages()[0].caption, L"Tarvix");
    EXPECT_EQ(h.poom.appointment.start != At(0, 0), c.startWritten);
    EXPECT_EQ(h.poom.appointment.saves, 0);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(
    Table, AllDayFails,
    ::testing::Values(// Unknown whether it is all-day, the event is moved neither way.
                      AllDayFailure{"FlagUnreadable", "get_AllDayEvent", L"Unable to access appointment", false},
                      AllDayFailure{"StartUnreadable", "get_Start", L"Failed to read appointment start time", false},
                      AllDayFailure{"NoPattern", "GetRecurrencePattern", L"Failed to get recurrency", false},
                      AllDayFailure{"PatternUnreadable", "get_StartTime", L"Failed to get recurrency", false},
                      AllDayFailure{"PatternNotWritten", "put_StartTime", L"Failed to get recurrency", false},
                      AllDayFailure{"StartNotWritten", "put_Start", L"Failed to save changed appointment", false},
                      AllDayFailure{"NotSaved", "Save", L"Failed to save changed appointment", true}),
    [](const ::testing::TestParamInfo<AllDayFailure>& info) { return std::string(info.param.name); });

// The device's zone is looked up before the recurrence pattern is asked for, which the count of
// zero below shows. The lookup has already reported the problem, so no second message may follow.
TEST_F(DialogTest, AllDayWithUnresolvedDeviceZoneShowsOnlyThatMessage) {
    h.poom.zones.clear();
    h.poom.appointment.allDay = VARIANT_TRUE;
    h.poom.appointment.start = At(0, 0);
    h.Run();
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    EXPECT_EQ(h.ui.Messages()[0].caption, L"Error");
    EXPECT_EQ(h.poom.appointment.start, At(0, 0));
    EXPECT_EQ(h.poom.CountOf("GetRecurrencePattern"), 0);
    ExpectReleased();
}

// --- The zone line follows the selection -------------------------------------------------

// Keys the list handles itself, from the restored Tokyo; the rows sorted by name are Accra,
// Baden-Baden, Bogota, Lima, Limbo, Nowhere, Tokyo, Washington.
struct KeyCase {
    const char* name;
    UINT message;
    WPARAM key;
    const wchar_t* city;
    const wchar_t* zoneText;
    const wchar_t* location;  // after OK
    // The texts of the whole run, restoring included; an empty list means that OK moved the
    // appointment without a word.
    std::vector<std::wstring> messages;
};

class KeyboardSelection : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardSelection, MovesTheZoneTextAndOkMovesByTheSelectedCity) {
    const KeyCase& c = GetParam();
    // The stored city is read during set-up, so this has to come before Run. Starting at Tokyo,
    // next to last in the list, gives the keys room in both directions.
    StoreSetting(SEL_CITY_VALUE, 11);
    std::wstring selected, zoneText;
    h.Run([&](HWND hDlg) {
        // Messages go to the list itself, past the message loop. WM_KEYDOWN is therefore not
        // translated into a character, and the type-ahead case has to send WM_CHAR directly.
        HWND hList = ::GetDlgItem(hDlg, IDC_CITY_LIST);
        ::SetFocus(hList);
        ::SendMessageW(hList, c.message, c.key, 1);
        std::vector<int> rows = SelectedRows(hDlg);
        ASSERT_EQ(rows.size(), 1u);
        selected = RowTexts(hDlg, 0)[rows[0]];
        zoneText = ControlText(hDlg, IDC_ZONE_TEXT);
        // For the city without a zone OK refuses and leaves the dialog open; the harness then
        // cancels it, so the Location stays "Office".
        PressButton(hDlg, IDC_OK_BUTTON);
    });
    EXPECT_EQ(selected, c.city);
    EXPECT_EQ(zoneText, c.zoneText);
    EXPECT_EQ(h.poom.appointment.location, c.location);
    EXPECT_EQ(h.ui.Texts(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardSelection,
    ::testing::Values(
        KeyCase{"ArrowDown", WM_KEYDOWN, VK_DOWN, L"Washington, D.C.", L"Eastern time",
                L"Office-->Washington, D.C. - 9:05 (35)", {}},
        // OK then refuses the city whose zone is missing, as for a tap.
        KeyCase{"ArrowUp", WM_KEYDOWN, VK_UP, L"Nowhere", L"Error: Time zone for this city isn't defined", L"Office",
                {L"No data for time zone of this city"}},
        KeyCase{"Home", WM_KEYDOWN, VK_HOME, L"Accra", L"Greenwich time", L"Office-->Accra - 9:05 (90)", {}},
        KeyCase{"End", WM_KEYDOWN, VK_END, L"Washington, D.C.", L"Eastern time",
                L"Office-->Washington, D.C. - 9:05 (35)", {}},
        KeyCase{"PageDown", WM_KEYDOWN, VK_NEXT, L"Washington, D.C.", L"Eastern time",
                L"Office-->Washington, D.C. - 9:05 (35)", {}},
        KeyCase{"TypeAhead", WM_CHAR, L'B', L"Baden-Baden", L"Western Europe", L"Office-->Baden-Baden - 9:05 (110)", {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// --- AutoDST: the boxes from the zones' own rules ----------------------------------------

// Records as the platform's Time Zones keys hold them. The device is in Berlin (TZ).
TIME_ZONE_INFORMATION ZoneRules(LONG bias, const SYSTEMTIME& daylightDate, const SYSTEMTIME& standardDate) {
    // A switch date with year 0 is a rule, not a day: month, weekday with 0 for Sunday, and which
    // one in the month, where 5 means the last. So {0, 3, 0, 5, 2, ...} is the last Sunday in
    // March at 2:00. A month of 0 means that the zone has no daylight saving.
    TIME_ZONE_INFORMATION tzi = {};
    tzi.Bias = bias;
    tzi.DaylightBias = -60;
    tzi.DaylightDate = daylightDate;
    tzi.StandardDate = standardDate;
    return tzi;
}

// Adds switching rules to the fixture's start and turns AutoDST on. The base SetUp must run first
// because it creates the record under 110 that is replaced here.
class AutoDstTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        WriteAutoDst(1);
        // The device's zone (110) with Western Europe's rules, New York's (35) and Lima's (12).
        TIME_ZONE_INFORMATION device = ZoneRules(-60, {0, 3, 0, 5, 2, 0, 0, 0}, {0, 10, 0, 5, 3, 0, 0, 0});
        // The name is taken from the old record before it is overwritten; without it the device
        // would no longer resolve to zone 110.
        wcscpy(device.StandardName, h.poom.zones[110].StandardName);
        h.poom.zones[110] = device;
        // The second Sunday in March and the first in November. In March this zone changes before
        // Europe does, which the table below uses.
        h.poom.zones[35] = ZoneRules(300, {0, 3, 0, 2, 2, 0, 0, 0}, {0, 11, 0, 1, 2, 0, 0, 0});
        // Empty dates: Lima keeps standard time all year.
        h.poom.zones[12] = ZoneRules(300, {}, {});
    }

    void Store(bool source, bool target) {
        StoreSetting(DST_SOURCE_VALUE, source);
        StoreSetting(DST_TARGET_VALUE, target);
    }
};

struct AutoDstCase {
    const char* name;
    int autoDst;  // -1: not set
    bool storedSource, storedTarget;
    int cityKey;  // the restored city
    DATE start;
    const wchar_t* location;
    bool source, target;
};

class AutoDstBoxes : public AutoDstTest, public ::testing::WithParamInterface<AutoDstCase> {};

// The source box stands for the zone the move starts from and the target box for the city's zone.
// Each row stores values that differ from the expected ones where the rules should win, so boxes
// that merely kept the stored choice would fail.
TEST_P(AutoDstBoxes, AreSetForTheRestoredCity) {
    const AutoDstCase& c = GetParam();
    // Removes the AutoDST value written in SetUp, which the "not set" case needs gone. It clears
    // the whole key, so it has to come before the values stored below.
    ClearSettings();
    if (c.autoDst >= 0) WriteAutoDst(static_cast<DWORD>(c.autoDst));
    Store(c.storedSource, c.storedTarget);
    StoreSetting(SEL_CITY_VALUE, c.cityKey);
    h.poom.appointment.start = c.start;
    h.poom.appointment.location = c.location;
    // Starting from the opposite values makes the test fail if the dialog is never shown.
    bool source = !c.source, target = !c.target;
    h.Run([&](HWND hDlg) {
        source = IsBoxChecked(hDlg, IDC_DST_SOURCE);
        target = IsBoxChecked(hDlg, IDC_DST_TARGET);
    });
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(target, c.target);
    EXPECT_TRUE(h.ui.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutoDstBoxes,
    ::testing::Values(
        // Off: the stored choice stands, whatever the rules say.
        AutoDstCase{"NotSet", -1, true, false, 20, On(2027, 1, 13, 9, 5), L"Office", true, false},
        AutoDstCase{"Zero", 0, false, true, 20, On(2027, 7, 14, 9, 5), L"Office", false, true},
        // New York's clock at the typed start, Berlin's at the instant that results.
        AutoDstCase{"NewYorkInJuly", 1, false, false, 20, On(2027, 7, 14, 9, 5), L"Office", true, true},
        AutoDstCase{"NewYorkInJanuary", 1, true, true, 20, On(2027, 1, 13, 9, 5), L"Office", false, false},
        // Any number but 0 is on.
        AutoDstCase{"NewYorkInJulyWithAutoDstTwo", 2, false, false, 20, On(2027, 7, 14, 9, 5), L"Office", true, true},
        AutoDstCase{"NewYorkBeforeEuropeSwitches", 1, true, false, 20, On(2027, 3, 20, 9, 5), L"Office", false, true},
        AutoDstCase{"LimaInJuly", 1, false, true, 10, On(2027, 7, 14, 9, 5), L"Office", true, false},
        // A second correction, to Baden-Baden: the source is the noted Lima, both at the
        // time first typed.
        AutoDstCase{"SecondCorrection", 1, true, false, 21, On(2027, 7, 14, 16, 5), L"Office-->Lima - 9:05 (12)",
                    false, true},
        // Any year: the rules hold beyond the current one.
        AutoDstCase{"NewYorkInJuly2031", 1, false, false, 20, On(2031, 7, 16, 9, 5), L"Office", true, true},
        AutoDstCase{"NewYorkInJanuary2019", 1, true, true, 20, On(2019, 1, 16, 9, 5), L"Office", false, false},
        // Tokyo's zone (15) has no record to read: both boxes keep their state.
        AutoDstCase{"NoRulesForTheTarget", 1, true, true, 11, On(2027, 7, 14, 9, 5), L"Office", true, true}),
    [](const ::testing::TestParamInfo<AutoDstCase>& info) { return std::string(info.param.name); });

// The rules are applied when the selected row changes, not on each tap. A box set by hand
// therefore lasts until another row is selected, and OK reads the boxes as they stand instead of
// working them out again.
TEST_F(AutoDstTest, BoxesFollowEverySelectionChangeAndTheUsersChoiceCountsOnOk) {
    StoreSetting(SEL_CITY_VALUE, 10);  // Lima
    h.poom.appointment.start = On(2027, 7, 14, 9, 5);
    std::vector<std::pair<bool, bool>> boxes;
    // Records both boxes at three moments: for the restored Lima, after End has moved to
    // Washington, and after the target was cleared by hand and the same row tapped.
    auto note = [&](HWND hDlg) { boxes.push_back({IsBoxChecked(hDlg, IDC_DST_SOURCE), IsBoxChecked(hDlg, IDC_DST_TARGET)}); };
    h.Run([&](HWND hDlg) {
        note(hDlg);
        ::SendMessageW(::GetDlgItem(hDlg, IDC_CITY_LIST), WM_KEYDOWN, VK_END, 1);  // Washington
        note(hDlg);
        SetBox(hDlg, IDC_DST_TARGET, false);
        TapCity(hDlg, L"Washington, D.C.");  // no change of row: the user's choice stays
        note(hDlg);
        PressButton(hDlg, IDC_OK_BUTTON);
    });
    EXPECT_EQ(boxes, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {true, false}}));
    // 9:05 New York time moved with the boxes as left: -05:00 to +01:00, plus an hour.
    EXPECT_EQ(TextOf(h.poom.appointment.start), L"2027-07-14 16:05");
    EXPECT_EQ(SettingBytes(L"DSTsrc"), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(SettingBytes(L"DSTdest"), std::string("\x00\x00", 2));
}

// --- Behaviour at the edges --------------------------------------------------------------

TEST_F(DialogTest, NotedMinusZeroDiffersFromAPlusZeroTarget) {
    // -00:00 and +00:00 differ in their sign: the noted zone is the source and its time stays.
    h.WriteZones(std::string(kZones) + "91,-00:00,Minus zero\n");
    // The noted time of 7:15 differs from the start of 9:05 so that its origin shows in the new
    // note. Had the two offsets been taken as equal, the device would be the source: the start
    // would move to 10:05 and the note would say 9:05.
    h.poom.appointment.location = L"Office-->Somewhere - 7:15 (91)";
    MoveTo(L"Accra");
    EXPECT_EQ(h.poom.appointment.start, At(9, 5));
    EXPECT_EQ(h.poom.appointment.location, L"Office-->Accra - 7:15 (90)");
}

TEST_F(DialogTest, StartsBeforeTheDateOriginMoveTheRightWay) {
    // DATE counts days back before 30 December 1899 but times of day still forward.
    const struct {
        // On 29 December 1899 the day part is -1, and 9:05 makes the value about -1.378. Adding
        // six hours as 0.25 gives -1.128, which is 3:05 on the same day: the clock runs backwards.
        // The cases cover a move within such a day, one across into day 0, one from day 0 itself
        // and one between two negative days.
        DATE start;
        const wchar_t* after;
    } cases[] = {{On(1899, 12, 29, 9, 5), L"1899-12-29 15:05"},
                 {On(1899, 12, 29, 20, 5), L"1899-12-30 02:05"},
                 {On(1899, 12, 30, 2, 5), L"1899-12-30 08:05"},
                 {On(1850, 6, 1, 23, 30), L"1850-06-02 05:30"}};
    for (const auto& c : cases) {
        h.poom.appointment.start = c.start;
        h.poom.appointment.location = L"Office";
        MoveTo(L"Lima");
        EXPECT_EQ(TextOf(h.poom.appointment.start), c.after);
    }
}

TEST_F(DialogTest, AllDayEventBeforeTheDateOriginMovesTheRightWay) {
    SetDeviceZone(110, -180);
    h.poom.appointment.allDay = VARIANT_TRUE;
    // Midnight on that day is exactly -1. Adding 13 hours as a plain fraction gives about -0.458,
    // which reads as 11:00 on 30 December instead of 13:00 on the 29th; start and pattern both
    // have to avoid this.
    h.poom.appointment.start = On(1899, 12, 29, 0, 0);
    h.poom.appointment.patternStart = On(1899, 12, 29, 0, 0);
    h.Run();
    EXPECT_EQ(TextOf(h.poom.appointment.start), L"1899-12-29 13:00");
    EXPECT_EQ(TextOf(h.poom.appointment.patternStart), L"1899-12-29 13:00");
}

TEST_F(DialogTest, TheWaitCursorIsUpWhileTheTablesLoad) {
    // The month is asked for once both tables are in: the cursor is still up then, and down
    // once the dialog shows.
    static INT_PTR s_zones;
    static bool s_bWaiting;
    s_zones = -1;
    s_bWaiting = false;
    SteerClockMonth([] {
        s_zones = g_pSession->m_mapZones.GetCount();
        s_bWaiting = WaitCursorShows();
        return 1;
    });
    bool waitingShown = true;
    h.Run([&](HWND) { waitingShown = WaitCursorShows(); });
    EXPECT_EQ(s_zones, 7);
    EXPECT_TRUE(s_bWaiting);
    EXPECT_FALSE(waitingShown);
}

}  // namespace
