// The test executable plays the add-in's module: its application object gives the
// caption, and its resources hold the dialog template.
#include <afxwin.h>

namespace {

CWinApp theApp(L"Tarvix");

struct ModuleInit {
    ModuleInit() { AfxWinInitModule(::GetModuleHandleW(NULL)); }
} moduleInit;

}  // namespace
