#include "host/ui/CommonControls.h"

#include "win32/Module.h"

#include <commctrl.h>

bool InitCommonControlClasses(DWORD classes) {
    static win32::Library commonControls(L"comctl32.dll");
    auto init = commonControls.Find<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>("InitCommonControlsEx");
    INITCOMMONCONTROLSEX controls = {sizeof controls, classes};
    return init != nullptr && init(&controls);
}
