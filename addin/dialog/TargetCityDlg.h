// The add-in's only window: the user taps the city whose local time the appointment's
// start was typed in, and OK moves the start to the device's clock.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#include "zonedata/CityZoneTables.h"
#include "dialog/LocationNote.h"
#include "zonedata/UtcOffset.h"
#include "resources/resource.h"

class CTargetCityDlg : public CDialog {
public:
    enum { IDD = IDD_TARGET_CITY };

    explicit CTargetCityDlg(CWnd* pParent = NULL);
    virtual ~CTargetCityDlg();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    afx_msg void OnDblclkCityList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnClickCityList(NMHDR* pNMHDR, LRESULT* pResult);
    // The selected row changed, by a tap, the keyboard or type-ahead.
    afx_msg void OnItemchangedCityList(NMHDR* pNMHDR, LRESULT* pResult);
    // The list is emptied (as when it is destroyed): the rows go without a notice each.
    afx_msg void OnDeleteallitemsCityList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnOkButton();
    DECLARE_MESSAGE_MAP()

private:
    void SetDstBoxes();
    void SetUpFontAndColours();
    void FillCityList();
    void RestoreLastCity();
    // The zone text: the description of the city's zone, or pszNoZoneText when the zone
    // table lacks it. A null city stands for zone key 0, as for a stored key no city has.
    void ShowZoneOfCity(const CCity* pCity, LPCWSTR pszNoZoneText);
    // The zone text, in the dialog's font or one small enough for all of it to show.
    void SetZoneText(LPCWSTR pszText);
    // The all-day move, in place of the list's set-up; ends the dialog.
    void MoveAllDayEvent();
    // The first row in the selected state, or -1 when no row is selected.
    int FindSelectedRow();
    // The city a tap or OK acts on: with no row selected the user is asked to select one;
    // otherwise the input panel goes down, and a row that names no city is reported. Null
    // when the action stops there.
    CCity* TakeSelectedCity();
    // The city of the row, or null when its key names none.
    CCity* CityOfRow(int nRow);
    void ShowError(LPCWSTR pszText);

    // How an earlier correction's note bears on a move to the target offset.
    enum NotedSource {
        NOTED_NONE,         // no zone noted: the device is the source
        NOTED_UNKNOWN,      // the noted zone is not in the table or has no offset
        NOTED_SOURCE,       // the noted zone is the source and its typed time is kept
        NOTED_SAME_OFFSET,  // the noted zone has the target's offset: SettleSameOffset decides
    };
    static NotedSource FindNotedSource(const CLocationNote& note, const CUtcOffset& target, CZone*& rpNotedZone);
    // NOTED_SOURCE or NOTED_NONE for a noted zone with the target's offset, by where the
    // start stands (the device nDeviceMinutes east of UTC by its standard offset).
    static NotedSource SettleSameOffset(const CLocationNote& note, const CZone& notedZone, DATE dtStart,
                                        int nDeviceMinutes);
    // The appointment's Location; FALSE when it cannot be read.
    static BOOL ReadLocation(CString& strLocation);

    // With AutoDST on: both boxes from the zones' own rules for a move to the city, at the
    // time as typed; a box whose rule cannot be known keeps its state.
    void SetDstBoxesFromRules(const CCity& city);
    // With AutoDST on: "DST Source" from the device's rule for the all-day event's date.
    void SetDstSourceForAllDay(DATE dtStart);

public:
    COLORREF m_crWindow;
    CBrush m_brWindow;
    CFont m_font;
    CButton m_btnDstTarget;
    CButton m_btnDstSource;
    CEdit m_editZone;
    CListCtrl m_listCities;

private:
    BOOL m_bAutoDst;          // the AutoDST setting, read with the others
    BOOL m_bFollowSelection;  // the list is filled and its selection is the user's
    int m_nShownRow;          // the row whose city the zone text and the boxes are for
    CFont m_fontZoneFitted;   // the zone text's font while the dialog's is too large for it
};
