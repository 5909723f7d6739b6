// The common controls' window classes (list view, status bar, ...) for the host's windows.
#pragma once

#include <windows.h>

// Loads comctl32 the first time a window needs it and registers the classes asked for
// (ICC_* flags); false when it cannot. Never imported: its load costs every command under
// Wine about 20 ms, and most commands show no window. Kept to the process's end, as its
// classes serve every window made from them.
bool InitCommonControlClasses(DWORD classes);
