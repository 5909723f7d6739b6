// The test executable as a module of the class library: an application object named
// after the executable, and the module's instance recorded as the add-in's DllMain does.
#include <afxwin.h>
#include <gtest/gtest.h>

CWinApp theTestApp;

namespace {

class ModuleInit : public testing::Environment {
public:
    void SetUp() override { AfxWinInitModule(::GetModuleHandleW(NULL)); }
};

testing::Environment* const g_pModuleInit = testing::AddGlobalTestEnvironment(new ModuleInit);

}  // namespace
