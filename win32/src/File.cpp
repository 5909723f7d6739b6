/*
 * Reads a whole file through one handle, and replaces a file by filling a randomly named temporary
 * beside it and moving that over the target. A writer runs Open, Write and Commit in that order;
 * m_file and m_temporary say how far it has come, and Abandon clears whatever is left after a
 * failure or at destruction. ReadWholeFile reports failures as Win32 codes, the writer as text for
 * the user. The naming of temporaries and the recognition of leftovers rest on the same constants,
 * so a changed name pattern no longer matches temporaries left under the old one.
 */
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

std::wstring TemporaryPathFor(const std::wstring& path) {
    return path + kTemporaryMark + RandomDigits() + kTemporaryEnd;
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

bool FileHandle::Close() {
    if (!Valid()) return true;
    BOOL closed = CloseHandle(m_handle);
    // Forgotten even when closing failed, so that the destructor does not close the same handle
    // value a second time.
    m_handle = INVALID_HANDLE_VALUE;
    return closed != FALSE;
}

bool IsBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

namespace {

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

HANDLE OpenToRead(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

bool IdentityOf(HANDLE file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return false;
    identity.exists = true;
    identity.volume = information.dwVolumeSerialNumber;
    // The system gives 64-bit values in two halves: high 1 and low 5 make 0x100000005.
    identity.index = (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.size = (static_cast<ULONGLONG>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    identity.lastWrite = (static_cast<ULONGLONG>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                         information.ftLastWriteTime.dwLowDateTime;
    return true;
}

}  // namespace

bool ReadFileIdentity(const std::wstring& path, FileIdentity& identity) {
    identity = FileIdentity();
    FileHandle file(OpenToRead(path));
    // A missing file is a definite answer: true, with exists still false. Other errors leave the
    // state unknown and return false.
    if (!file.Valid()) return IsMissing(GetLastError());
    return IdentityOf(file.Get(), identity);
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
    // Taken before the first byte is read, so a change made during the read can still show up as a
    // difference from a later ReadFileIdentity.
    if (identity && !IdentityOf(file.Get(), *identity)) {
        error = GetLastError();
        return ReadResult::failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) {
        error = GetLastError();
        return ReadResult::failed;
    }
    // Checked before the resize, so maxBytes also bounds the memory taken; a file of exactly
    // maxBytes is accepted.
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
    // Drops the zero bytes the first resize left when the file turned out shorter. An empty file
    // skips the loop and counts as read.
    bytes.resize(read);
    return ReadResult::read;
}

AtomicFileWriter::AtomicFileWriter(std::wstring path) : m_path(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

// Closes before deleting, because the temporary was opened without sharing and cannot be deleted
// while the handle is open. With nothing open and no name it does nothing, so it may be called
// repeatedly.
void AtomicFileWriter::Abandon() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    if (!m_temporary.empty()) DeleteFileW(m_temporary.c_str());
    m_temporary.clear();
}

bool AtomicFileWriter::Open(std::wstring& error) {
    // Opening again discards the temporary of an earlier, uncommitted round.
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
    DWORD createError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kTemporaryAttempts && m_file == INVALID_HANDLE_VALUE; ++attempt) {
        std::wstring name = TemporaryPathFor(m_path);
        // Share mode 0 is what makes RemoveLeftoverTemporaries fail to delete a temporary that is
        // still being written.
        m_file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        createError = GetLastError();
        if (m_file != INVALID_HANDLE_VALUE) m_temporary = name;
        // Only a file that happens to have the name is worth another name.
        else if (createError != ERROR_FILE_EXISTS && createError != ERROR_ALREADY_EXISTS)
            break;
    }
    if (m_file == INVALID_HANDLE_VALUE) {
        error = ReasonFor(createError, L"creating a temporary file beside it");
        return false;
    }
    return true;
}

bool AtomicFileWriter::Write(const char* data, size_t size, std::wstring& error) {
    if (m_file == INVALID_HANDLE_VALUE) {
        error = L"writing the temporary file failed: it is not open";
        return false;
    }
    // After a failure the temporary is gone, so later calls to Write or Commit report that it is
    // not open until Open succeeds again. A size of 0 succeeds without writing.
    if (WriteAll(m_file, data, size)) return true;
    error = ReasonFor(GetLastError(), L"writing the temporary file");
    Abandon();
    return false;
}

bool AtomicFileWriter::Commit(std::wstring& error) {
    if (m_file == INVALID_HANDLE_VALUE) {
        error = L"writing the temporary file failed: it is not open";
        return false;
    }
    // Flushed before the move, so that the target's name does not come to stand for data still
    // waiting in the cache.
    bool written = FlushFileBuffers(m_file) != FALSE;
    DWORD writeError = written ? ERROR_SUCCESS : GetLastError();
    // The handle is closed in either case, but a failed close is recorded only if the flush
    // succeeded: the first error is the one reported.
    if (!CloseHandle(m_file) && written) {
        written = false;
        writeError = GetLastError();
    }
    m_file = INVALID_HANDLE_VALUE;
    if (!written) {
        error = ReasonFor(writeError, L"writing the temporary file");
        Abandon();
        return false;
    }

    DWORD moveError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        if (MoveFileExW(m_temporary.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            // The temporary now bears the target's name; with this cleared, the destructor has
            // nothing to delete.
            m_temporary.clear();
            return true;
        }
        moveError = GetLastError();
        // Only a program holding the old file open is worth waiting for.
        if (!IsBusy(moveError) && moveError != ERROR_ACCESS_DENIED) break;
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
    size_t slash = path.find_last_of(L"\\/");
    // Keeps the trailing slash, since the search returns bare names: "d\a.txt" splits into "d\"
    // and "a.txt".
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    WIN32_FIND_DATAW found;
    // The pattern is only a coarse filter, as the asterisk matches text of any length;
    // IsTemporaryNameOf decides what is deleted.
    HANDLE search = FindFirstFileW((path + kTemporaryMark + L"*" + kTemporaryEnd).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // A temporary still open for writing cannot be deleted, and is not.
        if (IsTemporaryNameOf(found.cFileName, name)) DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace win32
