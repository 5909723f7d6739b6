// Runs the target-city dialog in this process against the fake object model, with data
// files of the test's choosing and the real registry of the test prefix.
#pragma once

#include <afxwin.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "host/ui/DialogControls.h"
#include "FakePoom.h"
#include "TempFolder.h"
#include "UiRecorder.h"

class DialogHarness {
public:
    DialogHarness();
    ~DialogHarness();

    // Data files beside the "module" (a folder of the harness's own).
    void WriteCities(const std::string& bytes);
    void WriteZones(const std::string& bytes);
    void RemoveCities();
    void RemoveZones();

    // Runs the command's dialog step: session, appointment, dialog, teardown. The
    // handler acts on the shown dialog; a dialog still open afterwards is cancelled.
    void Run(std::function<void(HWND)> actOnDialog = nullptr);

    ComScope com;  // first: the fake registers its class factory with COM
    FakePoom poom;
    UiRecorder ui;
    bool dialogShown = false;
    std::wstring zoneTextAtShow;

private:
    TempFolder m_folder;  // plays the module's folder
};

// Acting on the dialog as a user does: the host's own drivers (DialogControls.h), and
// these shorthands over them.
void TapCity(HWND hDlg, const std::wstring& city, UINT code = NM_CLICK);
void SetBox(HWND hDlg, int id, bool checked);
bool IsBoxChecked(HWND hDlg, int id);
std::wstring ControlText(HWND hDlg, int id);
std::vector<int> SelectedRows(HWND hDlg);
std::vector<std::wstring> RowTexts(HWND hDlg, int column);

// Registry of the remembered settings.
void ClearSettings();
void WriteClockHomeDst(const BYTE* data, DWORD size, DWORD type);
void ClearClockHomeDst();
std::string SettingBytes(const wchar_t* value);  // empty when missing
