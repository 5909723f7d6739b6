// The dialog's set-up, taps, OK and the two moves, against the fake object model.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <aygshell.h>

#include <cmath>

#include "DialogHarness.h"
#include "Settings.h"
#include "resource.h"

namespace {

int g_nTestMonth = 1;

const char kCities[] =
    "10,Lima,Peru,12\n"
    "11,Tokyo,Japan,15\n"
    "12,Bogot\xe1,Colombia,45\n"
    "13,Nowhere,Atlantis,77\n"
    "14,Limbo,Nowhere,9\n"
    "20,\"Washington, D.C.\",USA,35\n"
    "21,Baden-Baden,Germany,110\n"
    "22,Accra,Ghana,90\n";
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

// A DATE for a day in January 2027 at the given time.
DATE At(int hour, int minute) {
    SYSTEMTIME st = {2027, 1, 5, 12, static_cast<WORD>(hour), static_cast<WORD>(minute), 0, 0};
    DATE d = 0;
    ::SystemTimeToVariantTime(&st, &d);
    return d;
}

// Minutes between two DATEs, rounded.
long MinutesBetween(DATE from, DATE to) { return std::lround((to - from) * 1440.0); }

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
        g_pfnMonthForTests = [] { return g_nTestMonth; };
    }
    void TearDown() override { g_pfnMonthForTests = nullptr; }

    // Pocket Outlook's record under this index answers with the device's own name.
    void SetDeviceZone(int index, LONG bias, LONG standardBias = 0) {
        TIME_ZONE_INFORMATION device;
        ::GetTimeZoneInformation(&device);
        TIME_ZONE_INFORMATION tzi = {};
        tzi.Bias = bias;
        tzi.StandardBias = standardBias;
        wcscpy(tzi.StandardName, device.StandardName);
        h.poom.zones.clear();
        h.poom.zones[index] = tzi;
    }

    // Taps the city, sets both boxes and presses OK.
    void MoveTo(const std::wstring& city, bool dstSource = false, bool dstTarget = false) {
        h.Run([&](HWND hDlg) {
            TapCity(hDlg, city);
            SetBox(hDlg, IDC_DST_SOURCE, dstSource);
            SetBox(hDlg, IDC_DST_TARGET, dstTarget);
            PressButton(hDlg, IDC_OK_BUTTON);
            EXPECT_FALSE(IsDialogOpen(hDlg)) << "the dialog stays open";
        });
    }

    void ExpectNothingStored() {
        EXPECT_EQ(SettingBytes(L"SelCityInd"), "");
        EXPECT_EQ(SettingBytes(L"DSTsrc"), "");
        EXPECT_EQ(SettingBytes(L"DSTdest"), "");
    }

    void ExpectReleased() {
        EXPECT_EQ(FakePoom::LiveObjects(), 0);
        EXPECT_EQ(CGdiObject::GetLiveCount(), 0);
    }

    DialogHarness h;
};

// --- Set-up ------------------------------------------------------------------------

TEST_F(DialogTest, FirstRunSelectsTheDefaultCityAndShowsItsZone) {
    std::vector<int> selected;
    std::wstring focused;
    h.Run([&](HWND hDlg) {
        selected = SelectedRows(hDlg);
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(RowTexts(hDlg, 0)[selected[0]], L"Lima");
        EXPECT_EQ(SHStandinGetSipState(), SIP_UP);
        EXPECT_TRUE(SHStandinIsDoneButtonHidden(hDlg));
    });
    EXPECT_TRUE(h.dialogShown);
    EXPECT_EQ(h.zoneTextAtShow, L"Lima time");
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(h.poom.appointment.saves, 0);
    ExpectNothingStored();
    ExpectReleased();
}

TEST_F(DialogTest, RowsAreSortedByNameWithTheirOwnCountries) {
    h.Run([&](HWND hDlg) {
        EXPECT_EQ(RowTexts(hDlg, 0), std::vector<std::wstring>({L"Accra", L"Baden-Baden", L"Bogot\u00e1", L"Lima",
                                                                 L"Limbo", L"Nowhere", L"Tokyo",
                                                                 L"Washington, D.C."}));
        EXPECT_EQ(RowTexts(hDlg, 1), std::vector<std::wstring>({L"Ghana", L"Germany", L"Colombia", L"Peru",
                                                                 L"Nowhere", L"Atlantis", L"Japan", L"USA"}));
    });
}

TEST_F(DialogTest, MissingDataFileEndsTheDialogBeforeItShows) {
    for (bool citiesMissing : {true, false}) {
        h.WriteCities(kCities);
        h.WriteZones(kZones);
        if (citiesMissing) h.RemoveCities(); else h.RemoveZones();
        UiRecorder ui;
        h.dialogShown = false;
        h.Run();
        EXPECT_FALSE(h.dialogShown);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, L"Due to error in city list processing, action is not possible");
        EXPECT_EQ(ui.Messages()[0].icon, L"error");
        EXPECT_EQ(ui.Messages()[0].caption, L"Tarvix");
        EXPECT_NE(ui.Messages()[0].hwndOwner, HWND(NULL));
        EXPECT_EQ(SHStandinCallCount(L"SHDoneButton"), 0);
        ExpectReleased();
    }
}

TEST_F(DialogTest, UnknownStoredCitySelectsNothingAndSaysSo) {
    h.WriteCities("11,Tokyo,Japan,15\n12,Bogota,Colombia,45\n");
    std::vector<int> selected = {-2};
    h.Run([&](HWND hDlg) { selected = SelectedRows(hDlg); });
    EXPECT_EQ(h.ui.Texts(), std::vector<std::wstring>({L"City for the stored key isn't defined."}));
    EXPECT_EQ(h.ui.Messages()[0].icon, L"error");
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(h.zoneTextAtShow, L"Error: Time zone for this city isn't defined.");
}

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

TEST_F(DialogTest, TheReadOnlyZoneTextIsDrawnOnTheWindowColour) {
    h.Run([&](HWND hDlg) {
        HWND hEdit = ::GetDlgItem(hDlg, IDC_ZONE_TEXT);
        HDC hdc = ::GetDC(hEdit);
        HBRUSH hBrush = reinterpret_cast<HBRUSH>(
            ::SendMessageW(hDlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hEdit)));
        EXPECT_NE(hBrush, HBRUSH(NULL));
        EXPECT_EQ(::GetBkColor(hdc), ::GetSysColor(COLOR_WINDOW));
        ::ReleaseDC(hEdit, hdc);
        HFONT hFont = reinterpret_cast<HFONT>(::SendMessageW(hEdit, WM_GETFONT, 0, 0));
        LOGFONTW lf = {};
        ::GetObjectW(hFont, sizeof(lf), &lf);
        EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
        EXPECT_EQ(lf.lfHeight, 13);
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

class DstBoxes : public DialogTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(DstBoxes, FollowTheStoredChoiceThenTheClockThenTheMonth) {
    const BoxCase& c = GetParam();
    g_nTestMonth = c.month;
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
    MoveTo(L"Lima");
    EXPECT_EQ(MinutesBetween(At(9, 5), h.poom.appointment.start), 360);
    EXPECT_EQ(h.poom.appointment.location, L"Office-->Lima - 9:05 (12)");
    EXPECT_EQ(h.poom.appointment.saves, 1);
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(SettingBytes(L"SelCityInd"), std::string("\x0a\x00\x00\x00", 4));
    EXPECT_EQ(SettingBytes(L"DSTsrc"), std::string("\x00\x00", 2));
    EXPECT_EQ(SettingBytes(L"DSTdest"), std::string("\x00\x00", 2));
    ExpectReleased();
}

TEST_F(DialogTest, SecondCorrectionStartsAgainFromTheFirstTypedTime) {
    MoveTo(L"Lima");
    MoveTo(L"Tokyo");
    EXPECT_EQ(TimeOf(h.poom.appointment.start), L"1:05");
    EXPECT_EQ(MinutesBetween(At(9, 5), h.poom.appointment.start), 360 - 840);
    EXPECT_EQ(h.poom.appointment.location, L"Office-->Tokyo - 9:05 (15)");
    EXPECT_EQ(SettingBytes(L"SelCityInd"), std::string("\x0b\x00\x00\x00", 4));
}

TEST_F(DialogTest, CorrectionToTheNotedZonesOffsetStartsFromTheDevice) {
    MoveTo(L"Lima");  // 9:05 -> 15:05, noted zone 12 at -05:00
    MoveTo(L"Bogot\u00e1");  // zone 45 also -05:00: the device is the source again
    EXPECT_EQ(TimeOf(h.poom.appointment.start), L"21:05");
    EXPECT_EQ(h.poom.appointment.location, L"Office-->Bogot\u00e1 - 15:05 (45)");
}

struct DstCase {
    bool source, target;
    long minutes;
};

TEST_F(DialogTest, DaylightSavingBoxesShiftByAnHourEach) {
    SetDeviceZone(90, 0);
    const DstCase cases[] = {{false, false, -540}, {true, false, -480}, {false, true, -600}, {true, true, -540}};
    for (const DstCase& c : cases) {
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

// Failures that leave the dialog open with nothing moved or stored.
struct RefusalCase {
    const char* name;
    const wchar_t* city;  // nullptr: no row selected
    const wchar_t* location;
    const char* fault;    // operation made to fail, or ""
    const wchar_t* message;
    const wchar_t* icon;
};

class OkRefused : public DialogTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OkRefused, KeepsTheDialogOpen) {
    const RefusalCase& c = GetParam();
    h.poom.appointment.location = c.location;
    if (*c.fault) h.poom.faults[c.fault] = E_FAIL;
    h.Run([&](HWND hDlg) {
        if (c.city) TapCity(hDlg, c.city); else TapRow(hDlg, -1, NM_CLICK);
        UiRecorder inner;  // only what OK shows
        PressButton(hDlg, IDC_OK_BUTTON);
        EXPECT_TRUE(IsDialogOpen(hDlg));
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
        RefusalCase{"NoRowSelected", nullptr, L"Office", "", kSelectCity, L"none"},
        RefusalCase{"TargetZoneMissing", L"Nowhere", L"Office", "", L"No data for time zone of this city", L"error"},
        RefusalCase{"TargetZoneUndefined", L"Limbo", L"Office", "", L"No data for time zone of this city", L"error"},
        RefusalCase{"LocationUnreadable", L"Tokyo", L"Office", "get_Location", L"Appointment's Location is not received",
                    L"error"},
        RefusalCase{"NotedZoneMissing", L"Tokyo", L"Office-->Mars - 9:05 (77)", "",
                    L"No data for current appointment time zone", L"error"},
        RefusalCase{"NotedZoneUndefined", L"Tokyo", L"Office-->Limbo - 9:05 (9)", "",
                    L"No data for current appointment time zone", L"error"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// An offset field that is no offset leaves the zone without one: it moves nothing, as the
// target and as the zone of an earlier note.
TEST_F(DialogTest, ZoneWhoseOffsetFieldIsNoOffsetMovesNothing) {
    for (const char* offset : {"+99:99", "9999", "+24:00", "+1a:00", "5:30"}) {
        SCOPED_TRACE(offset);
        h.WriteZones(std::string(kZones) + "15," + offset + ",Tokyo time\n");  // replaces Tokyo's zone
        const struct {
            const wchar_t* city;
            const wchar_t* location;
            const wchar_t* message;
        } uses[] = {{L"Tokyo", L"Office", L"No data for time zone of this city"},
                    {L"Lima", L"Office-->Tokyo - 9:05 (15)", L"No data for current appointment time zone"}};
        for (const auto& use : uses) {
            h.poom.appointment.location = use.location;
            h.Run([&](HWND hDlg) {
                TapCity(hDlg, use.city);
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
    h.poom.zones.clear();
    h.Run([&](HWND hDlg) {
        TapCity(hDlg, L"Tokyo");
        UiRecorder inner;
        PressButton(hDlg, IDC_OK_BUTTON);
        EXPECT_TRUE(IsDialogOpen(hDlg));
        ASSERT_EQ(inner.Messages().size(), 1u);
        EXPECT_EQ(inner.Messages()[0].caption, L"Error");
        EXPECT_EQ(inner.Messages()[0].hwndOwner, HWND(NULL));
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
    bool startWritten;
    bool locationWritten;
};

class OkFails : public DialogTest, public ::testing::WithParamInterface<FailedMoveCase> {};

TEST_P(OkFails, SaysSoStoresTheSettingsAndCloses) {
    const FailedMoveCase& c = GetParam();
    h.poom.faults[c.fault] = c.status;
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
    bool dstSource;
    long minutes;
};

class AllDay : public DialogTest, public ::testing::WithParamInterface<AllDayCase> {};

TEST_P(AllDay, MovesStartAndPatternToMidnightInGmtMinus10) {
    const AllDayCase& c = GetParam();
    SetDeviceZone(110, c.bias);
    h.poom.appointment.allDay = VARIANT_TRUE;
    h.poom.appointment.start = At(0, 0);
    h.poom.appointment.patternStart = At(0, 0);
    WCHAR text[2] = {static_cast<WCHAR>(c.dstSource ? 1 : 0), 0};
    RegWriteString(HKEY_LOCAL_MACHINE, TARVIX_SETTINGS_KEY, DST_SOURCE_VALUE, text);
    h.Run();
    EXPECT_FALSE(h.dialogShown);
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(MinutesBetween(At(0, 0), h.poom.appointment.start), c.minutes);
    EXPECT_EQ(MinutesBetween(At(0, 0), h.poom.appointment.patternStart), c.minutes);
    EXPECT_EQ(h.poom.appointment.saves, 1);
    EXPECT_EQ(SHStandinCallCount(L"SHDoneButton"), 0);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Table, AllDay,
                         ::testing::Values(AllDayCase{"GmtPlus3", -180, false, 780}, AllDayCase{"GmtPlus1Dst", -60, true, 720},
                                           AllDayCase{"GmtMinus5", 300, false, 300}, AllDayCase{"GmtMinus10", 600, false, 0},
                                           AllDayCase{"GmtMinus11", 660, false, -60}),
                         [](const ::testing::TestParamInfo<AllDayCase>& info) { return std::string(info.param.name); });

TEST_F(DialogTest, ASecondAllDayRunAddsTheShiftAgain) {
    SetDeviceZone(110, -180);
    h.poom.appointment.allDay = VARIANT_TRUE;
    h.poom.appointment.start = At(0, 0);
    h.Run();
    h.Run();
    EXPECT_EQ(MinutesBetween(At(0, 0), h.poom.appointment.start), 2 * 780);
}

struct AllDayFailure {
    const char* name;
    const char* fault;
    const wchar_t* message;
    bool startWritten;
};

class AllDayFails : public DialogTest, public ::testing::WithParamInterface<AllDayFailure> {};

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

}  // namespace
