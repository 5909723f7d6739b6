// The lock that serialises read-modify-write of the appointment store between programs.
#pragma once

#include <windows.h>

#include <string>

namespace pim {
namespace detail {

// Held while a program reads, changes and writes the store. The lock is a file beside the
// store opened without sharing, so it works between processes and between threads.
class StoreLock {
public:
    StoreLock() = default;
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Waits up to timeout for the lock; false when it stayed taken (busy) or the lock
    // file cannot be made at all (error holds the system's code).
    bool Acquire(const std::wstring& lockPath, DWORD timeout, bool& busy, DWORD& error);

private:
    std::wstring m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

}  // namespace detail
}  // namespace pim
