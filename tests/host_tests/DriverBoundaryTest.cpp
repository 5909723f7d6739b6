// What a responder throws stops at the driver: the window it was for still ends, as one
// without an answer does, and the run learns of it afterwards.
#include "HostHarness.h"

#include "host/ui/CalendarWindow.h"
#include "host/ui/UiDriver.h"
#include "win32/Guard.h"
#include "win32/Module.h"

#include <pimstore.h>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

class ThrowingResponder : public UiResponder {
public:
    int AnswerMessage(const win32::MessageBoxInfo&, bool&) override {
        ++boxes;
        throw std::runtime_error("no answer");
    }
    bool DriveDialog(HWND, UiDriver&) override {
        ++dialogs;
        throw std::runtime_error("no step");
    }
    int boxes = 0;
    int dialogs = 0;
};

TEST(DriverBoundary, AThrowingResponderEndsTheWindowAsUnansweredAndIsReported) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    win32::Library fixture(FixturePath());
    ASSERT_TRUE(fixture.Loaded());
    auto command = fixture.Find<PFN_CePimCommand>("CePimCommand");
    ASSERT_NE(command, nullptr);
    win32::TakeEscaped();
    int windowsBefore = ThreadWindows();

    std::ostringstream transcript;
    ThrowingResponder responder;
    {
        CalendarWindow calendar({L"(test)"});
        UiDriver driver(calendar.Handle(), responder, &transcript);
        // The city dialog (its end is told in a box), then a question.
        HANDLE items[] = {reinterpret_cast<HANDLE>(5), reinterpret_cast<HANDLE>(3)};
        command(calendar.Handle(), 1, 2, items, NULL);
        EXPECT_TRUE(driver.Unscripted());
    }
    fixture.Free();

    EXPECT_EQ(win32::TakeEscaped(), "in the dialog's responder: no step");
    EXPECT_EQ(responder.dialogs, 1);
    EXPECT_EQ(responder.boxes, 3);
    std::vector<nlohmann::json> events = JsonLines(transcript.str());
    ASSERT_EQ(events.size(), 5u) << transcript.str();
    EXPECT_EQ(events[0]["event"], "dialog-shown");
    EXPECT_EQ(events[1]["event"], "dialog-closed");
    EXPECT_EQ(events[1]["unscripted"], true);
    const char* texts[] = {"Result: cancel", "Go on?", "Answer was no"};  // each box took its safe choice
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[2 + i]["text"], texts[i]);
        EXPECT_EQ(events[2 + i]["unscripted"], true);
    }
    EXPECT_EQ(ThreadWindows(), windowsBefore);
}

}  // namespace
