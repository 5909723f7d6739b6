#include "win32/File.h"

#include "win32/Error.h"

#include <ntsecapi.h>

#include <cstring>
#include <cwctype>

namespace win32 {

namespace {

// How long a replacement waits out a program that holds the old file open.
const int kMoveAttempts = 10;
// In milliseconds: ten busy attempts sleep about 500 ms in all, the pause after the last one
// included.
const DWORD kMovePause = 50;
// Names tried for the temporary: with random names a second attempt is already a rarity.
const int kTemporaryAttempts = 16;
const wchar_t kTemporaryMark[] = L".~";
const wchar_t kTemporaryEnd[] = L".tmp";
const size_t kTemporaryDigits = 32;

// 128 random bits as hex digits; never the same twice in any process, even where the
// system's generator is missing (the counter, the time and the process then decide).
// The generator is advapi32's, which every program here loads already: bcrypt would be
// one more library to map at every start for a file name.
std::wstring RandomDigits() {
    unsigned char bits[kTemporaryDigits / 2] = {};
    if (!RtlGenRandom(bits, sizeof bits)) {
        static LONG s_counter = 0;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        ULONGLONG parts[2] = {static_cast<ULONGLONG>(now.QuadPart),
                              (static_cast<ULONGLONG>(GetCurrentProcessId()) << 32) |
                                  static_cast<ULONG>(InterlockedIncrement(&s_counter))};
        // Copies 16 bytes, exactly the two 64-bit parts; more digits in the name would need more
        // parts here.
        memcpy(bits, parts, sizeof bits);
    }
    const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    for (unsigned char bit : bits) {
        // High half first, so the byte 0x3f becomes "3f" and 16 bytes give the 32 digits that
        // IsTemporaryNameOf expects.
        text += digits[bit >> 4];
        text += digits[bit & 15];
    }
    return text;
}

bool IsTemporaryNameOf(const std::wstring& fileName, const std::wstring& name) {
    const std::wstring mark = name + kTemporaryMark;
    const std::wstring end = kTemporaryEnd;
    // For "a.txt" only names of 7 + 32 + 4 = 43 characters pass. The exact length also keeps the
    // indexing below within the name.
    if (fileName.size() != mark.size() + kTemporaryDigits + end.size()) return false;
    // The target's name is compared without regard to case, as the path may be spelled differently
    // from the name on disk; the ending must match exactly.
    if (CompareStringOrdinal(fileName.c_str(), static_cast<int>(mark.size()), mark.c_str(),
                             static_cast<int>(mark.size()), TRUE) != CSTR_EQUAL)
        return false;
    for (size_t i = mark.size(); i < mark.size() + kTemporaryDigits; ++i)
        if (!iswxdigit(fileName[i])) return false;
    return fileName.compare(fileName.size() - end.size(), end.size(), end) == 0;
}

// A write that the system accepted without taking a byte has run out of room.
bool WriteAll(HANDLE file, const char* bytes, size_t size) {
    size_t written = 0;
    while (written < size) {
        size_t rest = size - written;
        // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 256 MB: 600
        // MB needs three calls when each piece is taken whole.
        DWORD chunk = rest > 0x10000000u ? 0x10000000u : static_cast<DWORD>(rest);
        DWORD done = 0;
        if (!WriteFile(file, bytes + written, chunk, &done, NULL)) return false;
        if (done == 0) {
            // WriteFile reported success, so the last error has to be set here for the caller that
            // reads it with GetLastError.
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        written += done;
    }
    return true;
}

// The system's reason, or what was being done when it gave none.
std::wstring ReasonFor(DWORD error, const wchar_t* step) {
    if (error != ERROR_SUCCESS) return SystemMessage(error);
    return std::wstring(step) + L" failed and the system gave no reason";
}

}  // namespace

std::wstring TemporaryPathFor(const std::wstring& path) {
    return path + kTemporaryMark + RandomDigits() + kTemporaryEnd;
}

bool FileHandle::Close() {
    if (!Valid()) return true;
    BOOL closed = CloseHandle(m_handle);
    // Forgotten even when closing failed, so that the destructor does not close the same handle
    // value a second time.
    m_handle = INVALID_HANDLE_VALUE;
    return closed != FALSE;
}

bool IsBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

bool MayClearSoon(DWORD error) { return IsBusy(error) || error == ERROR_ACCESS_DENIED; }

bool TryLockFile(HANDLE file) {
    // A byte past any content, so that the lock never stands in the way of reading it.
    OVERLAPPED at = {};
    at.OffsetHigh = 1;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

namespace {

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

HANDLE OpenToRead(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

}  // namespace

bool ReadFileIdentity(HANDLE file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return false;
    identity.exists = true;
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.size = (static_cast<ULONGLONG>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    identity.lastWrite = (static_cast<ULONGLONG>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                         information.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool ReadFileIdentity(const std::wstring& path, FileIdentity& identity) {
    identity = FileIdentity();
    FileHandle file(OpenToRead(path));
    if (!file.Valid()) return IsMissing(GetLastError());
    return ReadFileIdentity(file.Get(), identity);
}

std::wstring FinalPath(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL));
    if (!file.Valid()) return path;
    std::wstring resolved(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length = GetFinalPathNameByHandleW(file.Get(), &resolved[0], static_cast<DWORD>(resolved.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return path;
        if (length < resolved.size()) {
            resolved.resize(length);
            return resolved;
        }
        resolved.resize(length + 1);  // the length asked for, with its terminator
    }
    return path;
}

ReadResult ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD& error, ULONGLONG maxBytes,
                         FileIdentity* identity) {
    bytes.clear();
    if (identity) *identity = FileIdentity();
    FileHandle file(OpenToRead(path));
    if (!file.Valid()) {
        error = GetLastError();
        return IsMissing(error) ? ReadResult::missing : ReadResult::failed;
    }
    if (identity && !ReadFileIdentity(file.Get(), *identity)) {
        error = GetLastError();
        return ReadResult::failed;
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

AtomicFileWriter::AtomicFileWriter(std::wstring path) : m_path(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

void AtomicFileWriter::Abandon() {
    // Deleted while still open and locked: no sweep can take it for a dead writer's meanwhile.
    if (!m_temporary.empty()) DeleteFileW(m_temporary.c_str());
    m_file.Close();
    m_temporary.clear();
}

bool AtomicFileWriter::Open(std::wstring& error) {
    Abandon();
    DWORD attributes = GetFileAttributesW(m_path.c_str());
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
    // A move over a symbolic link would put the new content in place of the link.
    m_target = FinalPath(m_path);
    DWORD createError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kTemporaryAttempts && !m_file.Valid(); ++attempt) {
        std::wstring name = TemporaryPathFor(m_target);
        // Readers of the file may open it once it has been moved over the file, before it
        // is closed; DELETE, to move it by its handle.
        m_file.Reset(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL));
        createError = GetLastError();
        if (m_file.Valid()) m_temporary = name;
        // Only a file that happens to have the name is worth another name.
        else if (createError != ERROR_FILE_EXISTS && createError != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!m_file.Valid()) {
        error = ReasonFor(createError, L"creating a temporary file beside it");
        return false;
    }
    // Where the file system keeps no locks, a sweep cannot tell it from a leftover; it runs
    // under the store's own lock all the same.
    TryLockFile(m_file.Get());
    return true;
}

bool AtomicFileWriter::Write(const char* data, size_t size, std::wstring& error) {
    if (!m_file.Valid()) {
        error = L"writing the temporary file failed: it is not open";
        return false;
    }
    if (WriteAll(m_file.Get(), data, size)) return true;
    error = ReasonFor(GetLastError(), L"writing the temporary file");
    Abandon();
    return false;
}

// Renamed by its own handle, still open and locked, so that it is never an unlocked file
// of a temporary's name.
bool AtomicFileWriter::MoveOverTarget(DWORD& error) {
    const size_t bytes = sizeof(FILE_RENAME_INFO) + m_target.size() * sizeof(wchar_t);
    std::string buffer(bytes, '\0');
    FILE_RENAME_INFO* rename = reinterpret_cast<FILE_RENAME_INFO*>(&buffer[0]);
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = NULL;
    rename->FileNameLength = static_cast<DWORD>(m_target.size() * sizeof(wchar_t));
    memcpy(rename->FileName, m_target.data(), m_target.size() * sizeof(wchar_t));
    if (SetFileInformationByHandle(m_file.Get(), FileRenameInfo, rename, static_cast<DWORD>(bytes))) return true;
    error = GetLastError();
    return false;
}

bool AtomicFileWriter::Commit(std::wstring& error) { return Commit(error, nullptr); }

bool AtomicFileWriter::Commit(std::wstring& error, const std::function<bool(std::wstring&)>& stillWanted) {
    if (!m_file.Valid()) {
        error = L"writing the temporary file failed: it is not open";
        return false;
    }
    if (!FlushFileBuffers(m_file.Get())) {
        error = ReasonFor(GetLastError(), L"writing the temporary file");
        Abandon();
        return false;
    }
    if (stillWanted && !stillWanted(error)) {
        Abandon();
        return false;
    }
    DWORD moveError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        if (MoveOverTarget(moveError)) {
            m_temporary.clear();
            // The content is flushed already; a failing close loses nothing of it.
            m_file.Close();
            return true;
        }
        // Only a program holding the old file open is worth waiting for.
        if (!MayClearSoon(moveError)) break;
        Sleep(kMovePause);
    }
    error = ReasonFor(moveError, L"moving the temporary file over it");
    Abandon();
    return false;
}

bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& error) {
    AtomicFileWriter file(path);
    // The first step that fails stops the chain and leaves its reason in error; the destructor
    // removes any temporary.
    return file.Open(error) && file.Write(bytes.data(), bytes.size(), error) && file.Commit(error);
}

void RemoveLeftoverTemporaries(const std::wstring& path) {
    const std::wstring target = FinalPath(path);
    size_t slash = target.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
    std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((target + kTemporaryMark + L"*" + kTemporaryEnd).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsTemporaryNameOf(found.cFileName, name))
            continue;
        const std::wstring leftover = folder + found.cFileName;
        // Its writer holds its lock for as long as it lives; in this Wine server its open
        // handle also refuses the sharing asked for here.
        FileHandle file(CreateFileW(leftover.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, NULL));
        if (!file.Valid() || !TryLockFile(file.Get())) continue;
        file.Close();
        DeleteFileW(leftover.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace win32
