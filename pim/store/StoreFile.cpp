#include "StoreFile.h"

namespace pim {
namespace detail {

namespace {

// Larger files are not appointment stores; refusing them keeps memory use bounded.
const LONGLONG kLargestStore = 256LL * 1024 * 1024;

// How long a replacement waits out a program that holds the old file open.
const int kMoveAttempts = 10;
const DWORD kMovePause = 50;
const DWORD kLockPause = 5;

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    bool Close() {
        if (!Valid()) return true;
        BOOL closed = CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed != FALSE;
    }

private:
    HANDLE m_handle;
};

// Unique among the threads and processes that may save the same store at once.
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

bool IsBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

}  // namespace

std::wstring SystemMessage(DWORD error) {
    wchar_t* buffer = NULL;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  NULL, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, NULL);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    return text.empty() ? L"system error " + std::to_wstring(error) : text;
}

ReadResult ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD& error) {
    bytes.clear();
    // Full sharing: a reader never stops another program from replacing the store.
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
    if (size.QuadPart > kLargestStore) {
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
        if (done == 0) break;  // shrank while being read; the parser sees what is there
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

    std::wstring temporary = TemporaryPathFor(path);
    FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.Valid()) {
        error = SystemMessage(GetLastError());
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
        busy = IsBusy(error) ||
               (error == ERROR_ACCESS_DENIED && GetFileAttributesW(lockPath.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!busy || GetTickCount64() - start >= timeout) return false;
        Sleep(kLockPause);
    }
}

}  // namespace detail
}  // namespace pim
