// The file operations under the appointment store: whole-file read, all-or-nothing
// replacement and the lock that serialises read-modify-write between programs.
#pragma once

#include <windows.h>

#include <string>

namespace pim {
namespace detail {

// The system's text for an error code, without the trailing period and line break.
std::wstring SystemMessage(DWORD error);

enum class ReadResult { read, missing, failed };

// Reads the whole file; a file that does not exist is "missing", not a failure.
ReadResult ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD& error);

// Replaces the file with bytes in one step: a temporary file beside it, flushed to disk,
// then moved over the old one. On failure the old file is untouched and error says why.
bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& error);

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
