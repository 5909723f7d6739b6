// The lock that serialises read-modify-write of the appointment store between programs.
#pragma once

#include <windows.h>

#include <string>

namespace pim {
namespace detail {

// Why the lock could not be taken.
struct LockFailure {
    enum Kind { none, busy, folder, system } kind = none;
    DWORD error = ERROR_SUCCESS;  // the system's code, for system
};

// Held while a program reads, changes and writes the store. Programs take turns through
// a named mutex of the store (first come, first served), and then open the lock file
// beside the store without sharing, which also keeps out programs that do not share
// this one's named objects. A program whose holder dies loses nothing: the system lets
// go of both at once.
class StoreLock {
public:
    StoreLock() = default;
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Waits for the lock as long as the programs before this one keep taking their turns,
    // and gives up when no turn was taken for wait milliseconds, or when the lock file has
    // been held that long. Fails at once where there can be no lock file (a folder of its
    // name, a read-only file, a folder that cannot be written to).
    bool Acquire(const std::wstring& lockPath, DWORD wait, LockFailure& failure);

private:
    bool WaitForTurn(const std::wstring& name, DWORD wait);

    std::wstring m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    HANDLE m_turn = NULL;
    bool m_hasTurn = false;
};

}  // namespace detail
}  // namespace pim
