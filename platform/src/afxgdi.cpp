// GDI object wrappers.
#include <afxwin.h>

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == NULL) return FALSE;
    DeleteObject();
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ hObject = m_hObject;
    m_hObject = NULL;
    return hObject;
}

BOOL CGdiObject::DeleteObject() {
    // Detaching first clears the member and lowers the count, so a second call returns FALSE.
    HGDIOBJ hObject = Detach();
    return hObject != NULL && ::DeleteObject(hObject);
}
