// The target-city dialog with city lists of 533 (the shipped one) to 200,000 lines, run as
// Pocket Outlook runs it (CePimCommand of a copy of Tarvix.dll beside the list), against
// three bare programs' list views of the same rows, read from a file already in the
// list's order, in a window of the dialog's size: appended to an unsorted list whose
// columns are then sized to every row, the same with fixed column widths, and an
// owner-data list.
//   bench_dialog [LINES...]
#include "../BenchTiming.h"
#include "CityData.h"

#include "pim/store/AppointmentStore.h"
#include "resources/resource.h"
#include "win32/Module.h"
#include "win32/TempFolder.h"
#include "win32/Utf8.h"

#include "zonedata/CityZoneTables.h"
#include "dialog/CityListFill.h"
#include <afxcmn.h>
#include <pimstore.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// Sets the benchmark's own WM_NULL apart from others in the queue; WrappedProc posts it and
// MessageProc looks for it.
const WPARAM kShownProbe = 0x7A5E;

// Set by MessageProc once the dialog is painted, on the clock of bench::Seconds. main zeroes it
// before each command and splits the run at this moment.
double g_shownAt = 0;
HHOOK g_cbtHook = NULL;
HHOOK g_messageHook = NULL;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A top-level window that is shown is asked, through its own queue, whether it shows:
// the probe arrives once the modal loop runs, after the dialog's set-up. Its procedure is
// wrapped when it is created (a hook on every message would cost more than the fill).
std::vector<std::pair<HWND, WNDPROC>> g_wrapped;

// Stands in front of a top-level window's own procedure. CbtProc stores the entry before the
// window gets its first message, so the lookup finds one for as long as the window lives.
LRESULT CALLBACK WrappedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto entry = std::find_if(g_wrapped.begin(), g_wrapped.end(), [hwnd](const auto& e) { return e.first == hwnd; });
    // Copied out because the erase below invalidates the entry while the call at the end still
    // needs the procedure.
    WNDPROC previous = entry->second;
    if (message == WM_SHOWWINDOW && wParam) ::PostMessageW(hwnd, WM_NULL, kShownProbe, 0);
    // The last message a window gets. The entry goes with it, since the system may give the same
    // handle to a later window.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        g_wrapped.erase(entry);
    }
    // CallWindowProc is needed rather than a direct call: SetWindowLongPtr may return a handle to
    // the procedure that only this function understands.
    return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    // The system calls this before the window receives WM_NCCREATE, so the wrapper sees the whole
    // life of the window.
    if (code == HCBT_CREATEWND) {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
        // Child windows, the list view among them, keep their own procedure, so the messages that
        // fill the list do not pass through the wrapper.
        if ((create->style & WS_CHILD) == 0) {
            WNDPROC previous = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WrappedProc)));
            g_wrapped.emplace_back(hwnd, previous);
        }
    }
    return ::CallNextHookEx(NULL, code, wParam, lParam);
}

// The probe: everything painted, the time taken, and the window closed again (the dialog
// with Cancel, a message box with its first button).
LRESULT CALLBACK MessageProc(int code, WPARAM wParam, LPARAM lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    // PM_REMOVE keeps a message that is merely peeked at from being handled twice. The visibility
    // test is needed because WM_SHOWWINDOW, which triggers the post, is sent before the window
    // shows.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_NULL && msg->wParam == kShownProbe &&
        ::IsWindowVisible(msg->hwnd)) {
        ::RedrawWindow(msg->hwnd, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
        // The city list control tells the dialog from a message box. A message box is closed too,
        // or its modal loop would wait for a user, but it leaves g_shownAt alone.
        bool isDialog = ::GetDlgItem(msg->hwnd, IDC_CITY_LIST) != NULL;
        if (isDialog) g_shownAt = bench::Seconds();
        ::PostMessageW(msg->hwnd, WM_COMMAND, isDialog ? IDCANCEL : IDOK, 0);
    }
    return ::CallNextHookEx(NULL, code, wParam, lParam);
}

// The two parts of one run in milliseconds: from the start to the painted list, and from there
// until the window is gone or the command has returned.
struct Phases {
    double shownMs = 0;
    double closedMs = 0;
};

double MedianOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

Phases Median(const std::vector<Phases>& runs) {
    std::vector<double> shown, closed;
    for (const Phases& run : runs) {
        shown.push_back(run.shownMs);
        closed.push_back(run.closedMs);
    }
    Phases median;
    median.shownMs = MedianOf(shown);
    median.closedMs = MedianOf(closed);
    return median;
}

// The floors the dialog is held against, each a bare program that reads the same rows,
// already in the list's order, shows them in a list view of the dialog's size and destroys
// it: the columns sized to every row as the dialog's own columns are asked to be
// (LVSCW_AUTOSIZE), the columns of fixed widths, and an owner-data list (LVS_OWNERDATA),
// which keeps no rows of its own and asks its window for each text it draws.
enum class BareList { Autosized, FixedWidths, OwnerData };

struct BareRow {
    std::wstring name, country;
    int key;
};

const std::vector<BareRow>* g_ownerDataRows = nullptr;

LRESULT CALLBACK BareWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_GETDISPINFOW &&
        g_ownerDataRows != nullptr) {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        const BareRow& row = (*g_ownerDataRows)[static_cast<size_t>(item.iItem)];
        if ((item.mask & LVIF_TEXT) != 0 && item.cchTextMax > 0)
            lstrcpynW(item.pszText, (item.iSubItem == 0 ? row.name : row.country).c_str(), item.cchTextMax);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

const wchar_t kBareWindowClass[] = L"TarvixBenchBare";

Phases BareListFill(const std::string& rowsPath, HFONT font, BareList kind) {
    Phases phases;
    double start = bench::Seconds();
    std::vector<BareRow> rows;
    FILE* file = std::fopen(rowsPath.c_str(), "rt");
    char line[160];
    WCHAR wide[160];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        int length = ::MultiByteToWideChar(CP_ACP, 0, line, -1, wide, 160);
        std::wstring text(wide, length > 0 ? length - 1 : 0);
        size_t first = text.find(L'\t'), second = text.find(L'\t', first + 1);
        rows.push_back({text.substr(0, first), text.substr(first + 1, second - first - 1), _wtoi(&text[second + 1])});
    }
    std::fclose(file);

    HWND window = ::CreateWindowExW(0, kBareWindowClass, L"Bare", WS_POPUP | WS_CAPTION, 0, 0, 240, 320, NULL, NULL,
                                    NULL, NULL);
    DWORD ownerData = kind == BareList::OwnerData ? LVS_OWNERDATA : 0;
    HWND list = ::CreateWindowExW(0, WC_LISTVIEWW, L"",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | ownerData, 5, 20, 230,
                                  170, window, NULL, NULL, NULL);
    ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 110;
    column.pszText = const_cast<LPWSTR>(L"City");
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = const_cast<LPWSTR>(L"Country");
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    if (kind == BareList::OwnerData) {
        g_ownerDataRows = &rows;
        ::SendMessageW(list, LVM_SETITEMCOUNT, rows.size(), 0);
    } else {
        for (size_t i = 0; i < rows.size(); ++i) {
            LVITEMW item = {};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = static_cast<int>(i);
            item.pszText = &rows[i].name[0];
            item.lParam = rows[i].key;
            ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            item.mask = LVIF_TEXT;
            item.iSubItem = 1;
            item.pszText = &rows[i].country[0];
            ::SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    if (kind == BareList::Autosized) {
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::ShowWindow(window, SW_SHOW);
    ::RedrawWindow(window, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    double shown = bench::Seconds();
    ::DestroyWindow(window);
    double closed = bench::Seconds();
    g_ownerDataRows = nullptr;
    phases.shownMs = (shown - start) * 1e3;
    phases.closedMs = (closed - shown) * 1e3;
    return phases;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty()) sizes = {533, 5000, 50000, 200000};

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    ::CoInitialize(NULL);
    std::string bin = win32::ToUtf8(win32::ModuleFolder());
    std::vector<std::string> shipped = bench::ReadLines(bin + "\\citylist.txt");
    std::vector<std::string> zones = bench::ReadLines(bin + "\\timezones.txt");
    bench::Require(!shipped.empty() && !zones.empty(), "the shipped data files beside the benchmark");

    // The object-model stand-in, registered in this process as the host registers it.
    win32::Library standin(win32::FromUtf8(bin) + L"\\pimstore.dll");
    bench::Require(standin.Loaded(), "pimstore.dll beside the benchmark");
    auto setStore = standin.Find<HRESULT(WINAPI*)(LPCWSTR)>("PimStandinSetStore");
    auto getClassObject = standin.Find<HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*)>("DllGetClassObject");
    IClassFactory* factory = nullptr;
    DWORD cookie = 0;
    bench::Require(setStore && getClassObject &&
                       SUCCEEDED(getClassObject(CLSID_Application, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
                       SUCCEEDED(::CoRegisterClassObject(CLSID_Application, factory, CLSCTX_INPROC_SERVER,
                                                         REGCLS_MULTIPLEUSE, &cookie)),
                   "the stand-in's class object");

    // The add-in's copies, their lists and the calendar: removed with the folder at the end.
    win32::TempFolder work(L"tarvix-dialog-bench");
    std::string root = win32::ToUtf8(work.Path());
    std::wstring store = Wide(root) + L"\\calendar.json";
    {
        pim::AppointmentStore calendar(store);
        pim::Appointment call;
        call.subject = L"Call";
        call.location = L"Office";
        call.start = 46392.375;
        call.end = call.start + 1.0 / 24;
        call.patternStart = call.start;
        calendar.Add(call);
        pim::StoreError error;
        bench::Require(calendar.Save(error), "the benchmark's calendar");
    }
    setStore(store.c_str());

    LOGFONTW lf = {};
    lf.lfHeight = 13;
    lstrcpyW(lf.lfFaceName, L"Tahoma");
    HFONT font = ::CreateFontIndirectW(&lf);
    WNDCLASSW bareClass = {};
    bareClass.lpfnWndProc = BareWindowProc;
    bareClass.lpszClassName = kBareWindowClass;
    bench::Require(::RegisterClassW(&bareClass) != 0, "the bare program's window class");
    HWND calendar = ::CreateWindowExW(0, WC_STATICW, L"Calendar", WS_POPUP, 0, 0, 240, 320, NULL, NULL, NULL, NULL);
    g_cbtHook = ::SetWindowsHookExW(WH_CBT, CbtProc, NULL, ::GetCurrentThreadId());
    g_messageHook = ::SetWindowsHookExW(WH_GETMESSAGE, MessageProc, NULL, ::GetCurrentThreadId());

    for (long long size : sizes) {
        std::string folder = root + "\\" + std::to_string(size);
        ::CreateDirectoryA(folder.c_str(), NULL);
        bench::Require(::CopyFileA((bin + "\\Tarvix.dll").c_str(), (folder + "\\Tarvix.dll").c_str(), FALSE) &&
                           bench::WriteText(folder + "\\citylist.txt",
                                            bench::MakeCityList(shipped, bench::ZoneKeys(zones), size)) &&
                           ::CopyFileA((bin + "\\timezones.txt").c_str(), (folder + "\\timezones.txt").c_str(), FALSE),
                       "the add-in's folder");

        // The rows the dialog shows, in its order, for the bare program.
        CCityMap cities;
        g_strDataDirectory = Wide(folder).c_str();
        LoadCityList(cities);
        g_strDataDirectory.Empty();
        std::vector<const CCity*> table;
        std::vector<LPCWSTR> names;
        POSITION pos = cities.GetStartPosition();
        while (pos != NULL) {
            int key;
            CCity* city;
            cities.GetNextAssoc(pos, key, city);
            table.push_back(city);
            names.push_back(city->m_strName);
        }
        std::string rows;
        for (int index : ListSortOrder(names)) {
            char line[400];
            ::WideCharToMultiByte(CP_ACP, 0,
                                  (CString(table[index]->m_strName) + L"\t" + table[index]->m_strCountry).GetString(), -1,
                                  line, sizeof line, NULL, NULL);
            rows += std::string(line) + "\t" + std::to_string(table[index]->m_nKey) + "\n";
        }
        bench::WriteText(folder + "\\rows.txt", rows);
        size_t rowCount = table.size();
        cities.RemoveAll();

        win32::Library addin(win32::FromUtf8(folder) + L"\\Tarvix.dll");
        auto command = addin.Find<PFN_CePimCommand>("CePimCommand");
        bench::Require(command != nullptr, "CePimCommand of the add-in's copy");
        const BareList kFloors[] = {BareList::Autosized, BareList::FixedWidths, BareList::OwnerData};
        std::vector<Phases> dialogRuns, floorRuns[3];
        std::vector<double> dialogWholeMs, fixedWidthsWholeMs;
        int repeats = bench::RepeatsFor(size);
        for (int run = 0; run <= repeats; ++run) {  // run 0 warms up
            HANDLE oid = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(1));
            g_shownAt = 0;
            double start = bench::Seconds();
            command(calendar, 1, 1, &oid, NULL);
            double end = bench::Seconds();
            bench::Require(g_shownAt > 0, "the dialog to show");
            Phases floors[3];
            for (int floor = 0; floor < 3; ++floor)
                floors[floor] = BareListFill(folder + "\\rows.txt", font, kFloors[floor]);
            if (run == 0) continue;
            dialogRuns.push_back({(g_shownAt - start) * 1e3, (end - g_shownAt) * 1e3});
            dialogWholeMs.push_back((end - start) * 1e3);
            fixedWidthsWholeMs.push_back(floors[1].shownMs + floors[1].closedMs);
            for (int floor = 0; floor < 3; ++floor) floorRuns[floor].push_back(floors[floor]);
        }
        addin.Free();
        Phases dialog = Median(dialogRuns);
        Phases autosized = Median(floorRuns[0]), fixedWidths = Median(floorRuns[1]), ownerData = Median(floorRuns[2]);
        std::string what = bench::Thousands(size) + " lines, " + bench::Thousands(static_cast<long long>(rowCount)) + " rows";
        bench::PrintRow("dialog shown (command to painted list)", what, dialog.shownMs,
                        "bare list view, columns sized to every row: read, fill, paint", autosized.shownMs, 0);
        bench::PrintRow("dialog shown (command to painted list)", what, dialog.shownMs,
                        "bare list view, fixed column widths: read, fill, paint", fixedWidths.shownMs, 0);
        bench::PrintRow("dialog shown (command to painted list)", what, dialog.shownMs,
                        "owner-data list view: read, paint", ownerData.shownMs, 0);
        bench::PrintRow("dialog closed (Cancel to command's end)", what, dialog.closedMs, "bare list view destroyed",
                        fixedWidths.closedMs, 0);
        bench::PrintRow("dialog closed (Cancel to command's end)", what, dialog.closedMs,
                        "owner-data list view destroyed", ownerData.closedMs, 0);
        bench::PrintRow("dialog shown and closed (command to its end)", what, MedianOf(dialogWholeMs),
                        "bare list view, fixed column widths, shown and destroyed", MedianOf(fixedWidthsWholeMs),
                        size == 50000 ? 1.5 : 0);
    }

    ::UnhookWindowsHookEx(g_messageHook);
    ::UnhookWindowsHookEx(g_cbtHook);
    ::DestroyWindow(calendar);
    ::DeleteObject(font);
    ::CoRevokeClassObject(cookie);
    factory->Release();
    ::CoUninitialize();
    return 0;
}
