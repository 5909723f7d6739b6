#include "win32/File.h"

#include "win32/Error.h"

namespace win32 {

namespace {

// How long a replacement waits out a program that holds the old file open.
const int kMoveAttempts = 10;
const DWORD kMovePause = 50;
// Names tried for the temporary before giving up on a folder full of look-alikes.
const int kTemporaryAttempts = 16;

// Unique among the threads and processes that may replace the same file at once.
std::wstring TemporaryPathFor(const std::wstring& path) {
    static LONG s_counter = 0;
    LONG serial = InterlockedIncrement(&s_counter);
    return path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial) + L".tmp";
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        size_t rest = bytes.size() - written;
        DWORD chunk = rest > 0x10000000u ? 0x10000000u : static_cast<DWORD>(rest);
        DWORD done = 0;
        if (!WriteFile(file, bytes.data() + written, chunk, &done, NULL) || done == 0) return false;
        written += done;
    }
    return true;
}

}  // namespace

bool FileHandle::Close() {
    if (!Valid()) return true;
    BOOL closed = CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    return closed != FALSE;
}

bool IsBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

ReadResult ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD& error, ULONGLONG maxBytes) {
    bytes.clear();
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.Valid()) {
        error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::missing
                                                                               : ReadResult::failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) {
        error = GetLastError();
        return ReadResult::failed;
    }
    if (static_cast<ULONGLONG>(size.QuadPart) > maxBytes) {
        error = ERROR_FILE_TOO_LARGE;
        return ReadResult::failed;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t read = 0;
    while (read < bytes.size()) {
        DWORD done = 0;
        if (!ReadFile(file.Get(), &bytes[read], static_cast<DWORD>(bytes.size() - read), &done, NULL)) {
            error = GetLastError();
            bytes.clear();
            return ReadResult::failed;
        }
        if (done == 0) break;  // shrank while being read; the reader sees what is there
        read += done;
    }
    bytes.resize(read);
    return ReadResult::read;
}

bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& error) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Replacing by a move would get past the read-only flag on some file systems.
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            error = L"the file is read-only";
            return false;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            error = L"it is a folder";
            return false;
        }
    }

    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD createError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kTemporaryAttempts && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = TemporaryPathFor(path);
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        createError = GetLastError();
        // Only a file that happens to have the name is worth another name.
        if (created == INVALID_HANDLE_VALUE && createError != ERROR_FILE_EXISTS && createError != ERROR_ALREADY_EXISTS)
            break;
    }
    FileHandle file(created);
    if (!file.Valid()) {
        error = SystemMessage(createError);
        return false;
    }
    bool written = WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get());
    DWORD writeError = GetLastError();
    if (!file.Close() && written) {
        written = false;
        writeError = GetLastError();
    }
    if (!written) {
        DeleteFileW(temporary.c_str());
        error = SystemMessage(writeError);
        return false;
    }

    DWORD moveError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        moveError = GetLastError();
        // Only a program holding the old file open is worth waiting for.
        if (!IsBusy(moveError) && moveError != ERROR_ACCESS_DENIED) break;
        Sleep(kMovePause);
    }
    DeleteFileW(temporary.c_str());
    error = SystemMessage(moveError);
    return false;
}

}  // namespace win32
