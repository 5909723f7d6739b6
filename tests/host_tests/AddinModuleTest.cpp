// The add-in's library as a session holds it: one load for every call on one path, the
// other file when the path changes, and why when there is nothing to call.
#include "HostHarness.h"

#include "host/cli/AddinModule.h"
#include "win32/Module.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(AddinModule, IsLoadedOnceForOnePathAndAgainForAnother) {
    TempFolder folder;
    std::wstring copy = folder.File(L"other_fixture.dll");
    ASSERT_TRUE(::CopyFileW(FixturePath().c_str(), copy.c_str(), FALSE));
    std::string why;
    {
        AddinModule addin;
        PFN_CePimCommand first = addin.Command(FixturePath(), why);
        ASSERT_NE(first, nullptr) << why;
        HMODULE held = addin.Handle();
        EXPECT_EQ(addin.Command(FixturePath(), why), first);
        EXPECT_EQ(addin.Handle(), held);
        EXPECT_EQ(::GetModuleHandleW(FixturePath().c_str()), held);

        ASSERT_NE(addin.Command(copy, why), nullptr) << why;
        // The first one is freed (the copy may come at its address).
        EXPECT_EQ(::GetModuleHandleW(FixturePath().c_str()), static_cast<HMODULE>(NULL));
        EXPECT_EQ(::GetModuleHandleW(copy.c_str()), addin.Handle());
        EXPECT_EQ(win32::ModuleAt(reinterpret_cast<const void*>(addin.Command(copy, why))), addin.Handle());
    }
    EXPECT_EQ(::GetModuleHandleW(copy.c_str()), static_cast<HMODULE>(NULL));
}

TEST(AddinModule, SaysWhyThereIsNothingToCall) {
    struct Case {
        std::wstring path;
        std::string why;
    } cases[] = {{L"C:\\nowhere\\Tarvix.dll", "cannot load the add-in C:\\nowhere\\Tarvix.dll (error "},
                 {win32::ModuleFolder() + L"\\aygshell.dll", "has no export CePimCommand"}};
    for (const Case& c : cases) {
        AddinModule addin;
        std::string why;
        EXPECT_EQ(addin.Command(c.path, why), nullptr);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}
