// GDI object wrappers and their live count.
#include <afxwin.h>

namespace {
volatile LONG g_nLiveGdiObjects = 0;
}

LONG CGdiObject::GetLiveCount() { return g_nLiveGdiObjects; }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == NULL) return FALSE;
    // The object held before is deleted only after the null check, so a null handle leaves it in
    // place.
    DeleteObject();
    m_hObject = hObject;
    InterlockedIncrement(&g_nLiveGdiObjects);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ hObject = m_hObject;
    if (hObject != NULL) {
        m_hObject = NULL;
        InterlockedDecrement(&g_nLiveGdiObjects);
    }
    return hObject;
}

BOOL CGdiObject::DeleteObject() {
    // Detaching first clears the member and lowers the count, so a second call returns FALSE.
    HGDIOBJ hObject = Detach();
    return hObject != NULL && ::DeleteObject(hObject);
}
