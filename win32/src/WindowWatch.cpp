#include "win32/WindowWatch.h"

#include "win32/Guard.h"

#include <algorithm>
#include <vector>

namespace win32 {

namespace {

// How often the thread's windows are looked over for one whose activation went unseen.
const UINT kLookOverMilliseconds = 250;

// The hook and timer procedures have no context argument: the watches live per thread.
struct ThreadWatches {
    HHOOK hook = NULL;
    UINT_PTR timer = 0;
    std::vector<WindowWatch::Listener*> listeners;  // the last made first
};
thread_local ThreadWatches t_watches;

// A listener may open or close windows, and so come back here: it is told from a copy.
template <class Tell>
void TellAll(Tell tell) {
    std::vector<WindowWatch::Listener*> listeners = t_watches.listeners;
    for (WindowWatch::Listener* listener : listeners)
        if (std::find(t_watches.listeners.begin(), t_watches.listeners.end(), listener) != t_watches.listeners.end())
            tell(*listener);
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    Guarded("the window watch", [&] {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_ACTIVATE) TellAll([&](WindowWatch::Listener& l) { l.Activated(hwnd); });
        else if (code == HCBT_DESTROYWND) TellAll([&](WindowWatch::Listener& l) { l.Destroying(hwnd); });
    });
    return CallNextHookEx(NULL, code, wParam, lParam);
}

BOOL CALLBACK LookAt(HWND hwnd, LPARAM) {
    if (IsWindowVisible(hwnd)) TellAll([&](WindowWatch::Listener& l) { l.Activated(hwnd); });
    return TRUE;
}

VOID CALLBACK LookOver(HWND, UINT, UINT_PTR, DWORD) {
    Guarded("the window watch", [] { EnumThreadWindows(GetCurrentThreadId(), LookAt, 0); });
}

}  // namespace

WindowWatch::WindowWatch(Listener& listener) : m_listener(listener) {
    ThreadWatches& watches = t_watches;
    watches.listeners.insert(watches.listeners.begin(), &m_listener);
    if (watches.hook == NULL) watches.hook = SetWindowsHookExW(WH_CBT, CbtProc, NULL, GetCurrentThreadId());
    if (watches.timer == 0) watches.timer = SetTimer(NULL, 0, kLookOverMilliseconds, LookOver);
}

WindowWatch::~WindowWatch() {
    ThreadWatches& watches = t_watches;
    watches.listeners.erase(std::remove(watches.listeners.begin(), watches.listeners.end(), &m_listener),
                            watches.listeners.end());
    if (!watches.listeners.empty()) return;
    if (watches.timer != 0) KillTimer(NULL, watches.timer);
    if (watches.hook != NULL) UnhookWindowsHookEx(watches.hook);
    watches.timer = 0;
    watches.hook = NULL;
}

}  // namespace win32
