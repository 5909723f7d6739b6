#include "GdiObjects.h"

#include "ImportPatch.h"

#include <mutex>
#include <set>

namespace {

typedef HBRUSH(WINAPI* CreateSolidBrushFn)(COLORREF);
typedef HFONT(WINAPI* CreateFontIndirectWFn)(const LOGFONTW*);
typedef BOOL(WINAPI* DeleteObjectFn)(HGDIOBJ);

HBRUSH WINAPI CountedCreateSolidBrush(COLORREF crColor);
HFONT WINAPI CountedCreateFontIndirectW(const LOGFONTW* pLogFont);
BOOL WINAPI CountedDeleteObject(HGDIOBJ hObject);

// The executable's import entries of the three, led through the count from before main
// on: objects made before the count began would be missing from it.
struct GdiImports {
    ImportPatch brush{::GetModuleHandleW(NULL), "gdi32.dll", "CreateSolidBrush",
                      reinterpret_cast<void*>(&CountedCreateSolidBrush)};
    ImportPatch font{::GetModuleHandleW(NULL), "gdi32.dll", "CreateFontIndirectW",
                     reinterpret_cast<void*>(&CountedCreateFontIndirectW)};
    ImportPatch remove{::GetModuleHandleW(NULL), "gdi32.dll", "DeleteObject",
                       reinterpret_cast<void*>(&CountedDeleteObject)};

    bool Counting() const { return brush.Original() || font.Original() || remove.Original(); }
};
const GdiImports g_imports;

// What the loader put in the entry: the counting functions are reached only through a
// patched entry.
template <class TFn>
TFn Real(const ImportPatch& patch) {
    return reinterpret_cast<TFn>(patch.Original());
}

// The handles made and not yet deleted. Held while gdi32 is called, so that a handle
// value reused at once by another thread is never mistaken for the deleted one.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::set<HGDIOBJ>& Live() {
    static std::set<HGDIOBJ> live;
    return live;
}

template <class THandle, class TMake>
THandle Made(TMake make) {
    std::lock_guard<std::mutex> guard(Lock());
    THandle hObject = make();
    if (hObject != NULL) Live().insert(hObject);
    return hObject;
}

HBRUSH WINAPI CountedCreateSolidBrush(COLORREF crColor) {
    return Made<HBRUSH>([&] { return Real<CreateSolidBrushFn>(g_imports.brush)(crColor); });
}

HFONT WINAPI CountedCreateFontIndirectW(const LOGFONTW* pLogFont) {
    return Made<HFONT>([&] { return Real<CreateFontIndirectWFn>(g_imports.font)(pLogFont); });
}

BOOL WINAPI CountedDeleteObject(HGDIOBJ hObject) {
    std::lock_guard<std::mutex> guard(Lock());
    BOOL bDeleted = Real<DeleteObjectFn>(g_imports.remove)(hObject);
    if (bDeleted) Live().erase(hObject);
    return bDeleted;
}

}  // namespace

LONG LiveGdiObjects() {
    std::lock_guard<std::mutex> guard(Lock());
    return g_imports.Counting() ? static_cast<LONG>(Live().size()) : -1;
}
