#include "host/cli/AddinModule.h"

#include "win32/Utf8.h"

PFN_CePimCommand AddinModule::Command(const std::wstring& path, std::string& why) {
    if (!m_library.Loaded() || path != m_path) {
        Free();
        if (!m_library.Load(path)) {
            why = "cannot load the add-in " + win32::ToUtf8(path) + " (error " +
                  std::to_string(m_library.LoadError()) + ")";
            return nullptr;
        }
        m_path = path;
    }
    auto command = m_library.Find<PFN_CePimCommand>("CePimCommand");
    if (command == nullptr) why = "the add-in " + win32::ToUtf8(path) + " has no export CePimCommand";
    return command;
}

void AddinModule::Free() {
    m_library.Free();
    m_path.clear();
}
