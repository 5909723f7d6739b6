// The add-in's only window: the user taps the city whose local time the appointment's
// start was typed in, and OK moves the start to the device's clock.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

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
    void ShowZoneOfCity(int nCityKey, LPCWSTR pszNoZoneText);
    // The all-day move, in place of the list's set-up; ends the dialog.
    void MoveAllDayEvent();
    // The first row in the selected state, or -1 when no row is selected.
    int FindSelectedRow();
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
