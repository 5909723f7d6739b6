// Counts the GDI objects this executable makes with the class library's two makers,
// CreateSolidBrush and CreateFontIndirectW, and deletes with DeleteObject. From the
// executable's start on, its import entries for the three lead through the count, so
// that a test sees every object the wrappers, or anything else in it, failed to delete.
#pragma once

#include <windows.h>

// Objects made since the executable started and not deleted yet; -1 when the import
// entries could not be redirected, and nothing is counted.
LONG LiveGdiObjects();
