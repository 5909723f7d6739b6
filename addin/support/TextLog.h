// Conversion of UTF-16 text to the ANSI code page, and the diagnostic log in which
// failed conversions are recorded.
#pragma once

#include <afx.h>

// True until this load of the module has written the log's separator.
extern BOOL g_bFirstLogWrite;

// Converts nLength characters of pszText into pBuffer (nCapacity bytes) with no
// terminating zero; bytes behind the converted ones are left as they were. Returns the
// byte count, or minus the platform's error code after logging the failure. Text that
// does not fit fails whole, it is never cut short.
int WideToAnsi(LPCWSTR pszText, int nLength, char* pBuffer, int nCapacity);

// Appends the text, converted, as one entry to <log directory>\<application title>.log.
// Failures are silent: the entry is then dropped.
void WriteLog(LPCWSTR pszText);

// The directory of the add-in module, without a trailing backslash; worked out at each call.
CString GetLogDirectory();
