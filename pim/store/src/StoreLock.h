// The lock that serialises read-modify-write of the appointment store between programs.
#pragma once

#include "win32/File.h"

#include <windows.h>

#include <string>

namespace pim {
namespace detail {

// Why the lock could not be taken.
struct LockFailure {
    enum Kind { none, busy, folder, system } kind = none;
    DWORD error = ERROR_SUCCESS;  // the system's code, for system
};

// Held while a program reads, changes and writes the store. The lock itself is a
// byte-range lock on the lock file beside the store, which every Wine server (every
// prefix, architecture and TMPDIR) passes on to the system, so that it holds whoever runs
// the program; the system lets go of it when its holder dies. Programs of one Wine server
// first take turns through a named mutex of the store (first come, first served). Each
// holder counts its turn in the lock file, so that a program waiting behind holders of
// other servers sees the queue move too.
class StoreLock {
public:
    StoreLock() = default;
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Waits for the lock as long as the programs before this one keep taking their turns,
    // and gives up when no turn was taken for wait milliseconds. Fails at once where there
    // can be no lock file (a folder of its name, a read-only file, a folder that cannot be
    // written to).
    bool Acquire(const std::wstring& lockPath, DWORD wait, LockFailure& failure);

private:
    enum class Attempt { taken, busy, failed };

    bool WaitForTurn(const std::wstring& name, DWORD wait);
    Attempt TryTake(LockFailure& failure);
    // Turns taken so far, in this server and in the lock file; any change is progress.
    ULONGLONG TurnsNow() const;

    std::wstring m_path;
    win32::FileHandle m_file{INVALID_HANDLE_VALUE};  // locked while valid
    HANDLE m_turn = NULL;
    HANDLE m_turnsMapping = NULL;
    volatile LONG* m_turns = nullptr;
    bool m_hasTurn = false;
};

}  // namespace detail
}  // namespace pim
