// The progress line of long imports and exports: counts, a step without one, and the
// line taken away, or nothing at all where no person watches.
#include "host/ui/ProgressLine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <streambuf>
#include <string>

namespace {

// What the line wrote, read while the stage's thread may write more.
class SharedText : public std::streambuf {
public:
    SharedText() { ::InitializeCriticalSection(&m_lock); }
    ~SharedText() override { ::DeleteCriticalSection(&m_lock); }
    std::string str() {
        ::EnterCriticalSection(&m_lock);
        std::string text = m_text;
        ::LeaveCriticalSection(&m_lock);
        return text;
    }
    void str(const std::string& text) {
        ::EnterCriticalSection(&m_lock);
        m_text = text;
        ::LeaveCriticalSection(&m_lock);
    }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) xsputn(reinterpret_cast<const char*>(&c), 1);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        ::EnterCriticalSection(&m_lock);
        m_text.append(s, static_cast<size_t>(n));
        ::LeaveCriticalSection(&m_lock);
        return n;
    }

private:
    CRITICAL_SECTION m_lock;
    std::string m_text;
};

const ProgressTiming kAtOnce = {0, 0};
const ProgressTiming kNotYet = {60000, 0};

// Waits (a generous while) for the stage's own thread to have drawn the text.
bool DrawnSoon(SharedText& err, const std::string& text) {
    for (int i = 0; i < 500 && err.str().find(text) == std::string::npos; ++i) ::Sleep(10);
    return err.str().find(text) != std::string::npos;
}

}  // namespace

TEST(ProgressLine, CountsThenAStepThenNothingLeftOnTheLine) {
    SharedText err;
    std::ostream stream(&err);
    {
        ProgressLine line(stream, true, "importing", "components", kAtOnce);
        line.Show(1200, 5000);
        EXPECT_EQ(err.str(), "\rpimhost: importing: 1200 of 5000 components");
        line.Stage("saving 5000 events in the store");
        ASSERT_TRUE(DrawnSoon(err, "\rpimhost: importing: saving 5000 events in the store"));
        line.Clear();
        // Each drawing covers the one before and the clearing covers the longest.
        const std::string drawn = err.str();
        const size_t longest = std::string("pimhost: importing: saving 5000 events in the store").size();
        EXPECT_EQ(drawn.substr(drawn.size() - longest - 2), "\r" + std::string(longest, ' ') + "\r");
        err.str("");
        line.Clear();
    }
    EXPECT_EQ(err.str(), "");  // nothing drawn since the clearing, nothing to take away
}

TEST(ProgressLine, AStepTellsTheSecondsItHasTaken) {
    SharedText err;
    std::ostream stream(&err);
    ProgressLine line(stream, true, "exporting", "events", kAtOnce);
    line.Stage("reading the store");
    EXPECT_TRUE(DrawnSoon(err, "pimhost: exporting: reading the store (1 s)")) << err.str();
    // A count after the step ends it: no drawing of the step comes after it.
    line.Show(3, 10);
    const std::string after = err.str();
    EXPECT_EQ(after.substr(after.rfind('\r')).find("reading"), std::string::npos) << after;
    ::Sleep(50);
    EXPECT_EQ(err.str(), after);
}

TEST(ProgressLine, QuickWorkAndAPipeShowNothing) {
    for (bool shown : {false, true}) {
        SharedText err;
        std::ostream stream(&err);
        {
            ProgressLine line(stream, shown, "importing", "components", shown ? kNotYet : kAtOnce);
            line.Show(1, 2);
            line.Stage("saving 2 events in the store");
            ::Sleep(50);
            line.Show(2, 2);
            line.Stage("writing cal.ics");
        }
        EXPECT_EQ(err.str(), "") << shown;
    }
}
