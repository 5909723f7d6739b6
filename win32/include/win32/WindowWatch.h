// Tells of the windows of this thread as they become active and as they go: one WH_CBT
// hook for the thread, and a thread timer that looks its visible windows over now and
// then, since a window that never becomes active (another program holds the foreground)
// sends the hook nothing. Every modal loop dispatches the timer.
#pragma once

#include <windows.h>

namespace win32 {

class WindowWatch {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A window became active, or the look-over found it visible: it may come again.
        virtual void Activated(HWND) {}
        // The window is about to be destroyed.
        virtual void Destroying(HWND) {}
    };

    // Watches for the listener until destroyed; watches of one thread share the hook and
    // the timer, the one made last hears first.
    explicit WindowWatch(Listener& listener);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

private:
    Listener& m_listener;
};

}  // namespace win32
