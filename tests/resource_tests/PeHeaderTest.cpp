// The PE headers of the build's modules: all for one processor, the one of this build.
#include "PeImage.h"

#include <AddinCopy.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PeHeader, EveryModuleIsForTheBuildsProcessor) {
    const bool wide = BuildMachine() == IMAGE_FILE_MACHINE_AMD64;
    struct Module {
        const wchar_t* file;
        bool dll;
    } modules[] = {{L"Tarvix.dll", true}, {L"aygshell.dll", true}, {L"pimstore.dll", true}, {L"pimhost.exe", false}};
    for (const Module& m : modules) {
        SCOPED_TRACE(std::string(m.file, m.file + wcslen(m.file)));
        PeImage pe(BinFolder() + L"\\" + m.file);
        ASSERT_TRUE(pe.Valid()) << "no PE image";
        EXPECT_EQ(pe.Machine(), BuildMachine());
        EXPECT_EQ(pe.OptionalMagic(), wide ? IMAGE_NT_OPTIONAL_HDR64_MAGIC : IMAGE_NT_OPTIONAL_HDR32_MAGIC);
        EXPECT_TRUE(pe.Characteristics() & IMAGE_FILE_EXECUTABLE_IMAGE);
        EXPECT_EQ((pe.Characteristics() & IMAGE_FILE_DLL) != 0, m.dll);
        // A 32-bit image says so; a 64-bit one needs no such flag.
        if (!wide) {
            EXPECT_TRUE(pe.Characteristics() & IMAGE_FILE_32BIT_MACHINE);
        }
    }
}

}  // namespace
