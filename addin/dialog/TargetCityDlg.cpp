// The target-city dialog: set-up, taps and selection changes on the list, the input panel
// and colours.
#include "dialog/TargetCityDlg.h"

#include <aygshell.h>
#include <wince.h>

#include <vector>

#include "dialog/CityListFill.h"
#include "dialog/EditTextFit.h"
#include "entry/PimSession.h"
#include "support/Settings.h"
#include "zonedata/CityZoneTables.h"

namespace {

const WCHAR kLoadFailed[] = L"Due to error in city list processing, action is not possible";
const WCHAR kNoZoneAtStart[] = L"Error: Time zone for this city isn't defined.";
const WCHAR kNoZoneAfterTap[] = L"Error: Time zone for this city isn't defined";
const int kColumnWidth = 60;
// The smallest cell height the zone text takes to show whole; the longest of the shipped
// zones' descriptions needs it.
const int kZoneTextMinHeight = 9;

// The controls that take the dialog's own font; OK and Cancel keep the template's.
const int kFontedControls[] = {IDC_CITY_LIST, IDC_DST_SOURCE, IDC_DST_TARGET, IDC_HINT_TEXT,
                               IDC_NOTICE_TEXT, IDC_VERSION_TEXT, IDC_ZONE_TEXT};

}  // namespace

BEGIN_MESSAGE_MAP(CTargetCityDlg, CDialog)
    ON_NOTIFY(NM_DBLCLK, IDC_CITY_LIST, OnDblclkCityList)
    ON_NOTIFY(NM_CLICK, IDC_CITY_LIST, OnClickCityList)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_CITY_LIST, OnItemchangedCityList)
    ON_NOTIFY(LVN_DELETEALLITEMS, IDC_CITY_LIST, OnDeleteallitemsCityList)
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDC_OK_BUTTON, OnOkButton)
END_MESSAGE_MAP()

CTargetCityDlg::CTargetCityDlg(CWnd* pParent)
    : CDialog(CTargetCityDlg::IDD, pParent), m_crWindow(0), m_bAutoDst(FALSE), m_bFollowSelection(FALSE),
      m_nShownRow(-1) {}

CTargetCityDlg::~CTargetCityDlg() {}

void CTargetCityDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DST_TARGET, m_btnDstTarget);
    DDX_Control(pDX, IDC_DST_SOURCE, m_btnDstSource);
    DDX_Control(pDX, IDC_ZONE_TEXT, m_editZone);
    DDX_Control(pDX, IDC_CITY_LIST, m_listCities);
}

BOOL CTargetCityDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor waitCursor;

    if (LoadCityList(g_pSession->m_mapCities) != 0 || LoadZoneList(g_pSession->m_mapZones) != 0) {
        ShowError(kLoadFailed);
        EndDialog(IDOK);
        return TRUE;
    }

    SetDstBoxes();

    // Unknown whether the event is all-day, neither move is safe: the dialog closes.
    VARIANT_BOOL bAllDay = VARIANT_FALSE;
    if (g_pSession->m_pAppointment->get_AllDayEvent(&bAllDay) != S_OK) {
        ShowError(L"Unable to access appointment");
        EndDialog(IDOK);
        return TRUE;
    }
    if (bAllDay != VARIANT_FALSE) {
        MoveAllDayEvent();
        return TRUE;
    }

    ::SHDoneButton(m_hWnd, SHDB_HIDE);
    SetUpFontAndColours();
    FillCityList();
    AttachTypeSearch(m_listCities);
    RestoreLastCity();
    m_bFollowSelection = TRUE;
    ::SHSipPreference(m_hWnd, SIP_UP);
    return TRUE;
}

void CTargetCityDlg::SetDstBoxes() {
    m_btnDstSource.SetCheck(ReadDstSourceSetting() ? BST_CHECKED : BST_UNCHECKED);
    m_btnDstTarget.SetCheck(ReadDstTargetSetting() ? BST_CHECKED : BST_UNCHECKED);
    m_bAutoDst = ReadAutoDstSetting();
}

void CTargetCityDlg::SetUpFontAndColours() {
    // Windows CE wants the flag combined with the colour index. The brush and the font are members
    // because the controls go on using their handles after this method returns, and WM_SETFONT
    // does not hand over ownership.
    m_crWindow = ::GetSysColor(SYS_COLOR_INDEX_FLAG | COLOR_WINDOW);
    m_brWindow.CreateSolidBrush(m_crWindow);

    LOGFONTW lf;
    ZeroMemory(&lf, sizeof(lf));
    lf.lfHeight = 13;
    lstrcpyW(lf.lfFaceName, L"Tahoma");
    m_font.CreateFontIndirect(&lf);
    for (int nId : kFontedControls) GetDlgItem(nId)->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), FALSE);
}

void CTargetCityDlg::FillCityList() {
    m_listCities.SetRedraw(FALSE);
    m_listCities.InsertColumn(0, L"City", LVCFMT_LEFT, kColumnWidth, 0);
    m_listCities.InsertColumn(1, L"Country", LVCFMT_LEFT, kColumnWidth, 1);

    std::vector<const CCity*> cities;
    std::vector<LPCWSTR> names;
    std::vector<LPCWSTR> countries;
    cities.reserve(g_pSession->m_mapCities.GetCount());
    POSITION pos = g_pSession->m_mapCities.GetStartPosition();
    while (pos != NULL) {
        int nKey = 0;
        CCity* pCity = NULL;
        g_pSession->m_mapCities.GetNextAssoc(pos, nKey, pCity);
        cities.push_back(pCity);
        names.push_back(pCity->m_strName);
        countries.push_back(pCity->m_strCountry);
    }

    // Both columns as wide as their widest text, found without measuring every row.
    std::vector<LPCWSTR> widest;
    if (!cities.empty())
        widest = {names[FindWidestText(m_listCities, names)], countries[FindWidestText(m_listCities, countries)]};
    AutoSizeColumnsFor(m_listCities, widest);
    FitColumnsToList(m_listCities);

    // The rows in the order the sorted list gives them, appended: inserted one by one,
    // each would be compared with the rows before its place.
    std::vector<int> order = ListSortOrder(names);
    {
        CListSortSuspension unsorted(m_listCities);
        CInsertNoticeMute quiet(m_listCities);
        for (int nRow = 0; nRow < static_cast<int>(order.size()); nRow++) {
            const CCity* pCity = cities[order[nRow]];
            int nIndex = m_listCities.InsertItem(LVIF_TEXT | LVIF_PARAM, nRow, pCity->m_strName, 0, 0, 0,
                                                 static_cast<LPARAM>(pCity->m_nKey));
            m_listCities.SetItem(nIndex, 1, LVIF_TEXT, pCity->m_strCountry, 0, 0, 0, 0);
        }
    }
    m_listCities.SetExtendedStyle(LVS_EX_FULLROWSELECT);
}

void CTargetCityDlg::RestoreLastCity() {
    int nKey = ReadCityKeySetting();

    LVFINDINFOW find;
    ZeroMemory(&find, sizeof(find));
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(nKey);
    // The search compares item data, not text, and starting after -1 covers the list from its
    // first row.
    int nRow = m_listCities.FindItem(&find, -1);

    // Ends the redraw pause begun in FillCityList; without it the list would not paint its rows.
    m_listCities.SetRedraw(TRUE);
    // No row carries the key: nothing is selected (the list would read -1 as every row).
    m_nShownRow = nRow;
    if (nRow >= 0) {
        m_listCities.EnsureVisible(nRow, FALSE);
        m_listCities.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    CCity* pCity = NULL;
    // A failed lookup leaves pCity null, and ShowZoneOfCity then falls back to zone key 0.
    if (!g_pSession->m_mapCities.Lookup(nKey, pCity)) ShowError(L"City for the stored key isn't defined.");
    ShowZoneOfCity(pCity, kNoZoneAtStart);
    // Where the zones' rules can be read, they replace the stored box states that SetDstBoxes put
    // in.
    if (m_bAutoDst && pCity != NULL) SetDstBoxesFromRules(*pCity);
}

void CTargetCityDlg::ShowZoneOfCity(const CCity* pCity, LPCWSTR pszNoZoneText) {
    CZone* pZone = NULL;
    BOOL bFound = g_pSession->m_mapZones.Lookup(pCity != NULL ? pCity->m_nZoneKey : 0, pZone);
    SetZoneText(bFound ? static_cast<LPCWSTR>(pZone->m_strDescription) : pszNoZoneText);
}

void CTargetCityDlg::SetZoneText(LPCWSTR pszText) {
    m_editZone.SetWindowText(pszText);
    if (m_font.GetSafeHandle() != NULL) FitEditFontToText(m_editZone, m_font, m_fontZoneFitted, kZoneTextMinHeight);
}

int CTargetCityDlg::FindSelectedRow() { return m_listCities.GetNextItem(-1, LVNI_SELECTED); }

void CTargetCityDlg::ShowError(LPCWSTR pszText) { MessageBox(pszText, AfxGetAppName(), MB_ICONERROR); }

CCity* CTargetCityDlg::TakeSelectedCity() {
    int nRow = FindSelectedRow();
    // This test comes before the input panel is lowered, so the panel stays as it is while the
    // user still has to choose a city.
    if (nRow < 0) {
        MessageBox(L"Please select a target city", AfxGetAppName(), MB_OK);
        return NULL;
    }
    ::SHSipPreference(m_hWnd, SIP_FORCEDOWN);
    CCity* pCity = CityOfRow(nRow);
    if (pCity == NULL) ShowError(L"Wrong city information");
    return pCity;
}

CCity* CTargetCityDlg::CityOfRow(int nRow) {
    CCity* pCity = NULL;
    // The row number is checked first, so GetItemData is not asked about row -1. The city returned
    // still belongs to the session's map, and callers must not delete it.
    if (nRow < 0 || !g_pSession->m_mapCities.Lookup(static_cast<int>(m_listCities.GetItemData(nRow)), pCity))
        return NULL;
    return pCity;
}

void CTargetCityDlg::OnClickCityList(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
    *pResult = 0;
    // Acts on the list's current selection, not on the row in the notification. It refreshes the
    // zone text only; the daylight-saving boxes are left to OnItemchangedCityList.
    CCity* pCity = TakeSelectedCity();
    if (pCity != NULL) ShowZoneOfCity(pCity, kNoZoneAfterTap);
}

void CTargetCityDlg::OnItemchangedCityList(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const NMLISTVIEW* pChange = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    BOOL bNewlySelected = (pChange->uChanged & LVIF_STATE) != 0 && (pChange->uNewState & LVIS_SELECTED) != 0 &&
                          (pChange->uOldState & LVIS_SELECTED) == 0;
    // A row selected again (as after it was tapped) changes nothing the user set since.
    if (!m_bFollowSelection || !bNewlySelected || pChange->iItem < 0 || pChange->iItem == m_nShownRow) return;
    m_nShownRow = pChange->iItem;
    CCity* pCity = CityOfRow(pChange->iItem);
    if (pCity == NULL) {
        // Never another city's zone under a row that names none; a tap reports the row.
        SetZoneText(L"");
        return;
    }
    ShowZoneOfCity(pCity, kNoZoneAfterTap);
    if (m_bAutoDst) SetDstBoxesFromRules(*pCity);
}

void CTargetCityDlg::OnDeleteallitemsCityList(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
    // Nothing here is told of a row going: no notice for each of the rows.
    *pResult = TRUE;
}

void CTargetCityDlg::OnDblclkCityList(NMHDR* pNMHDR, LRESULT* pResult) {
    // A double tap repeats the action of a single tap; it does not start the move.
    OnClickCityList(pNMHDR, pResult);
    *pResult = 0;
}

HBRUSH CTargetCityDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // The read-only zone text is drawn on the window colour, not the dialog's.
    if (pWnd->GetDlgCtrlID() == IDC_ZONE_TEXT && m_brWindow.GetSafeHandle() != NULL) {
        // The background colour fills behind the characters and the returned brush paints the rest
        // of the control, so both must match. The brush stays owned by m_brWindow. Until
        // SetUpFontAndColours has created it, the base class answers.
        pDC->SetBkColor(m_crWindow);
        return static_cast<HBRUSH>(m_brWindow.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// CDialog::OnOK is deliberately not called, so Enter cannot close the dialog. OnOkButton calls the
// base version itself once the move has been tried.
void CTargetCityDlg::OnOK() {
    // The IDOK command (the title bar's OK, Enter) only lowers the input panel.
    ::SHSipPreference(m_hWnd, SIP_FORCEDOWN);
}

void CTargetCityDlg::OnCancel() {
    ::SHSipPreference(m_hWnd, SIP_FORCEDOWN);
    // Closes without touching the appointment or the stored settings, which are written only in
    // OnOkButton.
    CDialog::OnCancel();
}
