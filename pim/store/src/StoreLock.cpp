#include "StoreLock.h"

#include "win32/File.h"

namespace pim {
namespace detail {

namespace {

const DWORD kLockPause = 5;

}  // namespace

StoreLock::~StoreLock() {
    if (m_handle == INVALID_HANDLE_VALUE) return;
    CloseHandle(m_handle);
    // Tidy up; fails harmlessly when another program has taken the lock meanwhile.
    DeleteFileW(m_path.c_str());
}

bool StoreLock::Acquire(const std::wstring& lockPath, DWORD timeout, bool& busy, DWORD& error) {
    m_path = lockPath;
    ULONGLONG start = GetTickCount64();
    for (;;) {
        m_handle = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
        if (m_handle != INVALID_HANDLE_VALUE) return true;
        error = GetLastError();
        // A lock file that its holder is deleting can refuse access for a moment; in a
        // folder that cannot be written to there is no lock file to wait for.
        busy = win32::IsBusy(error) ||
               (error == ERROR_ACCESS_DENIED && GetFileAttributesW(lockPath.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!busy || GetTickCount64() - start >= timeout) return false;
        Sleep(kLockPause);
    }
}

}  // namespace detail
}  // namespace pim
