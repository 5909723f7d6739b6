// Whether this thread shows the wait cursor, as the user would see it: the class
// library's wait-cursor requests are seen by what they do to the cursor.
#pragma once

#include <windows.h>

inline bool WaitCursorShows() { return ::GetCursor() == ::LoadCursorW(NULL, MAKEINTRESOURCEW(32514)); }  // IDC_WAIT
