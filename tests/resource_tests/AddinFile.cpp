#include "AddinFile.h"

#include "AddinCopy.h"

AddinFile::AddinFile()
    : m_widePath(BinFolder() + L"\\Tarvix.dll"), m_path(m_widePath.begin(), m_widePath.end()),
      m_module(m_widePath, LOAD_LIBRARY_AS_DATAFILE) {}

namespace {

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
    auto* found = reinterpret_cast<std::vector<std::wstring>*>(names);
    found->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                          : std::wstring(name));
    return TRUE;
}

}  // namespace

std::vector<std::wstring> AddinFile::ResourceIds(LPCWSTR type) const {
    std::vector<std::wstring> names;
    ::EnumResourceNamesW(m_module.Get(), type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}
