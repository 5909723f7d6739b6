// The export tables of Tarvix.dll and of the stand-ins of the device's modules.
#include "PeImage.h"

#include <AddinCopy.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(ExportTable, HasExactlyCePimCommand) {
    PeImage pe(BinFolder() + L"\\Tarvix.dll");
    ASSERT_TRUE(pe.Valid()) << "Tarvix.dll is no PE image";
    DWORD functions = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(pe.Exports(functions, names)) << "no export directory";
    EXPECT_EQ(functions, 1u) << "an export without a name, or more than one";
    // Undecorated on i686 too: Pocket Outlook asks for "CePimCommand", not "CePimCommand@20".
    EXPECT_EQ(names, std::vector<std::string>({"CePimCommand"}));
}

// The add-in reaches these by name, as it would reach the device's own modules: each
// name as the system spells it, once, without a __stdcall decoration.
TEST(ExportTable, StandInsExportTheDeviceNamesUndecorated) {
    struct Module {
        const wchar_t* file;
        std::vector<std::string> deviceNames;
    } modules[] = {
        {L"aygshell.dll", {"SHDoneButton", "SHSipPreference"}},
        {L"pimstore.dll", {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}},
    };
    for (const Module& m : modules) {
        SCOPED_TRACE(std::string(m.file, m.file + wcslen(m.file)));
        PeImage pe(BinFolder() + L"\\" + m.file);
        ASSERT_TRUE(pe.Valid());
        DWORD functions = 0;
        std::vector<std::string> names;
        ASSERT_TRUE(pe.Exports(functions, names));
        for (const std::string& name : m.deviceNames)
            EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
        for (const std::string& name : names) EXPECT_EQ(name.find('@'), std::string::npos) << name;
        EXPECT_EQ(functions, names.size()) << "an export without a name, or one under two names";
    }
}

}  // namespace
