// The main of a test executable that stands in for a module of the class library: an
// application object named after the executable, and the module's instance recorded
// before any test runs, as a module's entry point does.
#include <afxwin.h>
#include <gtest/gtest.h>

CWinApp theTestApp;

int main(int argc, char** argv) {
    AfxWinInitModule(::GetModuleHandleW(NULL));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
