// The one watch of a thread's windows: every listener hears, the one made last first, and
// the watch goes with the last of them.
#include "win32/WindowWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Recorder : public win32::WindowWatch::Listener {
public:
    Recorder(std::vector<std::string>& heard, const char* name) : m_heard(heard), m_name(name) {}
    void Destroying(HWND hwnd) override {
        if (hwnd == watched) m_heard.push_back(m_name);
    }
    HWND watched = NULL;

private:
    std::vector<std::string>& m_heard;
    const char* m_name;
};

HWND MakeWindow() {
    return ::CreateWindowExW(0, L"STATIC", L"watched", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                             ::GetModuleHandleW(NULL), NULL);
}

TEST(WindowWatch, EveryListenerHearsTheLastMadeFirst) {
    std::vector<std::string> heard;
    Recorder first(heard, "first"), second(heard, "second");
    HWND window = MakeWindow();
    ASSERT_NE(window, (HWND)NULL);
    first.watched = second.watched = window;
    {
        win32::WindowWatch watchFirst(first);
        win32::WindowWatch watchSecond(second);
        ::DestroyWindow(window);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"second", "first"}));

    // Nothing is heard once the watches are gone; a new one hears again.
    heard.clear();
    window = MakeWindow();
    first.watched = window;
    ::DestroyWindow(window);
    EXPECT_TRUE(heard.empty());
    window = MakeWindow();
    first.watched = window;
    {
        win32::WindowWatch again(first);
        ::DestroyWindow(window);
    }
    EXPECT_EQ(heard, std::vector<std::string>{"first"});
}

}  // namespace
