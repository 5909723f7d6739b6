// A dialog that records what its message map delivers, and runs a test's steps from
// inside its own modal loop, so a test drives it like a user and it always ends.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <functional>
#include <string>
#include <vector>

#include "probe_resource.h"

const UINT WM_PROBE_RUN = WM_APP + 1;
const UINT WM_PROBE_FINISH = WM_APP + 2;
// What DoModal gives when the steps left the dialog open.
const int kLeftOpen = 99;
const COLORREF kZoneColour = RGB(10, 20, 30);

class CProbeDlg : public CDialog {
public:
    explicit CProbeDlg(CWnd* pParent = NULL) : CDialog(IDD_PROBE, pParent) {}

    // Runs once the modal loop runs; the dialog ends with kLeftOpen if they leave it open.
    std::function<void(CProbeDlg&)> m_steps;

    // One line per handler call, e.g. "NM_CLICK 1000" or "OnOK".
    std::vector<std::string> m_events;
    // The module state current in each handler call.
    std::vector<AFX_MODULE_STATE*> m_states;
    UINT m_nLastCtlColor = 0xFFFF;
    CWnd* m_pLastCtlColorWnd = NULL;
    LRESULT m_nDblClkResult = 0;

    CListCtrl m_list;
    CEdit m_editZone;
    CButton m_check;
    CString m_strName;
    CBrush m_brZone;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDblclkList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnGo();
    afx_msg void OnProbeCommand();
    afx_msg LRESULT OnSetFontMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRun(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFinish(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void Note(const std::string& event);
};

// Adds a handler of its own for one control and leaves the rest to the base maps.
class CDerivedProbeDlg : public CProbeDlg {
protected:
    afx_msg void OnGoDerived();
    DECLARE_MESSAGE_MAP()
};
