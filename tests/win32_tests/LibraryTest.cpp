// The owner of a loaded DLL: what it loads it frees, on Free, on the next Load and when it
// goes; a load that fails keeps the system's reason.
#include "win32/Module.h"

#include <gtest/gtest.h>

namespace {

// A DLL of the build that this test program does not link.
std::wstring StandinPath() { return win32::ModuleFolder() + L"\\pimstore.dll"; }

bool IsLoaded(const std::wstring& path) { return ::GetModuleHandleW(path.c_str()) != NULL; }

TEST(Library, FreesWhatItLoadedWhenItGoes) {
    const std::wstring path = StandinPath();
    ASSERT_FALSE(IsLoaded(path));
    {
        win32::Library library(path);
        ASSERT_TRUE(library.Loaded());
        EXPECT_EQ(library.LoadError(), 0u);
        EXPECT_EQ(library.Get(), ::GetModuleHandleW(path.c_str()));
        EXPECT_NE(library.Find<HRESULT(WINAPI*)()>("DllCanUnloadNow"), nullptr);
        EXPECT_EQ(library.Find<HRESULT(WINAPI*)()>("NoSuchExport"), nullptr);
    }
    EXPECT_FALSE(IsLoaded(path));
}

TEST(Library, FreeAndAnotherLoadLetGoOfTheOneHeld) {
    const std::wstring path = StandinPath();
    win32::Library library(path);
    ASSERT_TRUE(library.Loaded());
    library.Free();
    EXPECT_FALSE(library.Loaded());
    EXPECT_FALSE(IsLoaded(path));
    library.Free();  // twice is harmless

    ASSERT_TRUE(library.Load(path));
    EXPECT_FALSE(library.Load(win32::ModuleFolder() + L"\\no-such-library.dll"));
    EXPECT_FALSE(IsLoaded(path));
    EXPECT_EQ(library.LoadError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(library.Find<HRESULT(WINAPI*)()>("DllCanUnloadNow"), nullptr);
}

TEST(Library, LoadsAsDataWithoutRunningIt) {
    win32::Library library(StandinPath(), LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(library.Loaded());
    EXPECT_FALSE(IsLoaded(StandinPath()));  // not a module of the process
}

}  // namespace
