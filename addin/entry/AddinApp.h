// The add-in's application object.
#pragma once

#include <afxwin.h>

// Adds nothing of its own: it exists so the module has an application object, whose
// name (the module file's base name) is the caption of the add-in's messages.
class CAddinApp : public CWinApp {
public:
    CAddinApp() : CWinApp(NULL) {}
};
