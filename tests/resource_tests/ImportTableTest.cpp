// What Tarvix.dll and its neighbours take from other modules, read from their import tables.
#include "PeImage.h"

#include <AddinCopy.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Lower(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST(ImportTable, TakesTheShellCallsByTheNamesTheDeviceExports) {
    PeImage pe(BinFolder() + L"\\Tarvix.dll");
    ASSERT_TRUE(pe.Valid());
    std::map<std::string, std::vector<std::string>> imports;
    ASSERT_TRUE(pe.Imports(imports));
    // The map keeps DLL names as the file spells them, so entries differing only in case are
    // separate keys. Their names are gathered into one list here.
    std::vector<std::string> shell;
    for (const auto& dll : imports)
        if (Lower(dll.first) == "aygshell.dll") shell.insert(shell.end(), dll.second.begin(), dll.second.end());
    // Sorting makes the comparison independent of the order in which the linker wrote the imports.
    std::sort(shell.begin(), shell.end());
    EXPECT_EQ(shell, std::vector<std::string>({"SHDoneButton", "SHSipPreference"}));
    // This covers the imports from every DLL, not only the shell's.
    for (const auto& dll : imports)
        for (const std::string& name : dll.second) EXPECT_EQ(name.find('@'), std::string::npos) << dll.first << "!" << name;
}

// Linked statically: none of the modules needs a runtime DLL of the compiler, which no
// device has.
TEST(ImportTable, NoModuleNeedsTheCompilersRuntime) {
    for (const wchar_t* file : {L"Tarvix.dll", L"aygshell.dll", L"pimstore.dll", L"pimhost.exe"}) {
        SCOPED_TRACE(std::string(file, file + wcslen(file)));
        PeImage pe(BinFolder() + L"\\" + file);
        ASSERT_TRUE(pe.Valid());
        std::map<std::string, std::vector<std::string>> imports;
        ASSERT_TRUE(pe.Imports(imports));
        for (const auto& dll : imports) {
            std::string name = Lower(dll.first);
            // rfind with position 0 can match only at the start, so this is a prefix test: a name
            // such as libgcc_s_seh-1.dll gives 0 and fails, whatever suffix follows the prefix.
            for (const char* runtime : {"libgcc", "libstdc++", "libwinpthread"})
                EXPECT_NE(name.rfind(runtime, 0), 0u) << dll.first;
        }
    }
}

}  // namespace
