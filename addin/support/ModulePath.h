// Where the add-in module lies: its data files and its log are kept beside it.
#pragma once

#include <afx.h>

// The full path of the module file of the add-in's application object; empty when the
// module state knows no module.
CString GetAddinModulePath();

// Everything before the path's last backslash; empty when it has none.
CString GetDirectoryPart(const CString& strPath);
