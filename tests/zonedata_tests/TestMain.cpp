// The test executable stands in for the add-in module: its application object gives the
// application title and the module directory.
#include <afxwin.h>
#include <gtest/gtest.h>

namespace {
CWinApp theTestApp;
}

int main(int argc, char** argv) {
    AfxWinInitModule(::GetModuleHandleW(NULL));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
