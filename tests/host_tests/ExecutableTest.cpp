// pimhost.exe itself: its arguments, and its standard output and error as UTF-8 bytes.
#include "HostHarness.h"

#include <windows.h>

#include <gtest/gtest.h>

// Starts the program itself three times on one store: to add an appointment, show it, and show one
// that does not exist. The subject goes in as UTF-16 and must come out as UTF-8 bytes; the refusal
// goes to standard error with status 2.
TEST(Executable, WritesUtf8AndReturnsTheStatus) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    HostResult added = RunExe({L"--store", store, L"add", L"--subject", L"Z\u00FCrich \u6771\u4EAC", L"--start",
                               L"2024-03-05 09:00"},
                              folder.Path());
    EXPECT_EQ(added.status, 0);
    EXPECT_EQ(added.out, "1\n");
    HostResult shown = RunExe({L"--store", store, L"show", L"1"}, folder.Path());
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find(u8"\"subject\":\"Zürich 東京\""), std::string::npos) << shown.out;
    HostResult refused = RunExe({L"--store", store, L"show", L"2"}, folder.Path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("no appointment with identifier 2"), std::string::npos) << refused.err;
}
