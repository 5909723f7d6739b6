// Windows CE details that the desktop headers lack. Include after <windows.h>.
#pragma once

#include <windows.h>

// CE marks system-colour indexes with this flag (COLOR_WINDOW is 5 | the flag there).
#define SYS_COLOR_INDEX_FLAG 0x40000000

// GetSysColor as CE has it: takes an index with or without the flag. The desktop's
// GetSysColor knows no flag and gives 0 for such an index, so the flag is stripped.
inline DWORD CeGetSysColor(int nIndex) { return ::GetSysColor(nIndex & ~SYS_COLOR_INDEX_FLAG); }

// Code written for CE calls GetSysColor with flagged indexes.
#define GetSysColor CeGetSysColor
