#include "Version.h"

#include "win32/Utf8.h"

#include <windows.h>

#include <vector>

const char* HostVersion() { return PIMHOST_VERSION; }

namespace {

std::wstring Value(const std::vector<BYTE>& block, const wchar_t* name) {
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                          &length) ||
        length < sizeof(Translation))
        return std::wstring();
    wchar_t path[64];
    swprintf(path, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage, name);
    wchar_t* text = nullptr;
    if (!::VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&text), &length) || length == 0) return {};
    return std::wstring(text, wcsnlen(text, length));
}

}  // namespace

ModuleVersion AddinVersion(const std::wstring& path) {
    ModuleVersion found;
    size_t slash = path.find_last_of(L"\\/");
    std::wstring file = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    found.name = win32::ToUtf8(file.substr(0, file.rfind(L'.')));
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size);
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return found;
    std::wstring name = Value(block, L"InternalName");
    if (!name.empty()) found.name = win32::ToUtf8(name);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && length >= sizeof *fixed)
        found.version = std::to_string(HIWORD(fixed->dwProductVersionMS)) + "." +
                        std::to_string(LOWORD(fixed->dwProductVersionMS)) + "." +
                        std::to_string(HIWORD(fixed->dwProductVersionLS)) + "." +
                        std::to_string(LOWORD(fixed->dwProductVersionLS));
    return found;
}
