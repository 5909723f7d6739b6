// The add-in's only window: the user taps the city whose local time the appointment's
// start was typed in, and OK moves the start to the device's clock.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#include "CityZoneTables.h"
#include "resource.h"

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
    // The all-day move, in place of the list's set-up; ends the dialog.
    void MoveAllDayEvent();
    // The first row in the selected state, or -1 when no row is selected.
    int FindSelectedRow();
    // The city a tap or OK acts on: with no row selected the user is asked to select one;
    // otherwise the input panel goes down, and a row that names no city is reported. Null
    // when the action stops there.
    CCity* TakeSelectedCity();
    void ShowError(LPCWSTR pszText);

public:
    COLORREF m_crWindow;
    CBrush m_brWindow;
    CFont m_font;
    CButton m_btnDstTarget;
    CButton m_btnDstSource;
    CEdit m_editZone;
    CListCtrl m_listCities;
};
