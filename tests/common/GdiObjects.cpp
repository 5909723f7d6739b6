#include "GdiObjects.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

typedef HBRUSH(WINAPI* CreateSolidBrushFn)(COLORREF);
typedef HFONT(WINAPI* CreateFontIndirectWFn)(const LOGFONTW*);
typedef BOOL(WINAPI* DeleteObjectFn)(HGDIOBJ);

CreateSolidBrushFn g_pfnCreateSolidBrush = ::CreateSolidBrush;
CreateFontIndirectWFn g_pfnCreateFontIndirectW = ::CreateFontIndirectW;
DeleteObjectFn g_pfnDeleteObject = ::DeleteObject;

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
    return Made<HBRUSH>([&] { return g_pfnCreateSolidBrush(crColor); });
}

HFONT WINAPI CountedCreateFontIndirectW(const LOGFONTW* pLogFont) {
    return Made<HFONT>([&] { return g_pfnCreateFontIndirectW(pLogFont); });
}

BOOL WINAPI CountedDeleteObject(HGDIOBJ hObject) {
    std::lock_guard<std::mutex> guard(Lock());
    BOOL bDeleted = g_pfnDeleteObject(hObject);
    if (bDeleted) Live().erase(hObject);
    return bDeleted;
}

struct Redirect {
    const char* pszName;
    void** ppfnReal;
    void* pfnCounted;
};

// Points the executable's import entries of gdi32 named in the table at the counting
// functions, keeping what the loader put there as the real ones.
bool RedirectGdiImports() {
    const Redirect redirects[] = {
        {"CreateSolidBrush", reinterpret_cast<void**>(&g_pfnCreateSolidBrush),
         reinterpret_cast<void*>(&CountedCreateSolidBrush)},
        {"CreateFontIndirectW", reinterpret_cast<void**>(&g_pfnCreateFontIndirectW),
         reinterpret_cast<void*>(&CountedCreateFontIndirectW)},
        {"DeleteObject", reinterpret_cast<void**>(&g_pfnDeleteObject), reinterpret_cast<void*>(&CountedDeleteObject)},
    };
    BYTE* pBase = reinterpret_cast<BYTE*>(::GetModuleHandleW(NULL));
    const IMAGE_NT_HEADERS* pNt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return false;
    for (const IMAGE_IMPORT_DESCRIPTOR* pDll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + imports.VirtualAddress);
         pDll->Name != 0; pDll++) {
        if (_stricmp(reinterpret_cast<const char*>(pBase + pDll->Name), "gdi32.dll") != 0 || pDll->OriginalFirstThunk == 0)
            continue;
        const IMAGE_THUNK_DATA* pName = reinterpret_cast<const IMAGE_THUNK_DATA*>(pBase + pDll->OriginalFirstThunk);
        IMAGE_THUNK_DATA* pSlot = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pDll->FirstThunk);
        for (; pName->u1.AddressOfData != 0; pName++, pSlot++) {
            if (IMAGE_SNAP_BY_ORDINAL(pName->u1.Ordinal)) continue;
            const char* pszImport = reinterpret_cast<const char*>(
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(pBase + pName->u1.AddressOfData)->Name);
            for (const Redirect& redirect : redirects) {
                if (strcmp(pszImport, redirect.pszName) != 0) continue;
                DWORD dwProtect = 0;
                if (!::VirtualProtect(&pSlot->u1.Function, sizeof(pSlot->u1.Function), PAGE_READWRITE, &dwProtect))
                    return false;
                *redirect.ppfnReal = reinterpret_cast<void*>(pSlot->u1.Function);
                pSlot->u1.Function = reinterpret_cast<ULONG_PTR>(redirect.pfnCounted);
                ::VirtualProtect(&pSlot->u1.Function, sizeof(pSlot->u1.Function), dwProtect, &dwProtect);
            }
        }
    }
    return true;
}

// Before main: objects made before the count began would be missing from it.
const bool g_bCounting = RedirectGdiImports();

}  // namespace

LONG LiveGdiObjects() {
    std::lock_guard<std::mutex> guard(Lock());
    return g_bCounting ? static_cast<LONG>(Live().size()) : -1;
}
