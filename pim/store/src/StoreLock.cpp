#include "StoreLock.h"

#include <cwchar>

namespace pim {
namespace detail {

namespace {

const DWORD kFilePause = 5;
// How often a program in the queue looks whether the queue still moves.
const DWORD kTurnCheck = 50;

// One name per store for the named objects: the lock file's full path, in any case.
std::wstring ObjectName(const std::wstring& lockPath) {
    std::wstring upper = lockPath;
    if (!upper.empty()) CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    unsigned long long hash = 14695981039346656037ULL;  // FNV-1a
    for (wchar_t c : upper) {
        hash ^= static_cast<unsigned long long>(c);
        hash *= 1099511628211ULL;
    }
    wchar_t digits[17];
    swprintf(digits, 17, L"%016llx", hash);
    return L"Local\\tarvix-store-" + std::wstring(digits);
}

HANDLE OpenLockFile(const std::wstring& path, DWORD creation) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       NULL, creation, FILE_ATTRIBUTE_NORMAL, NULL);
}

// The count of turns at the start of the lock file; 0 while it has none.
ULONGLONG ReadTurns(HANDLE file) {
    ULONGLONG turns = 0;
    OVERLAPPED at = {};
    DWORD read = 0;
    if (!ReadFile(file, &turns, sizeof turns, &read, &at) || read != sizeof turns) return 0;
    return turns;
}

void CountTurn(HANDLE file) {
    ULONGLONG turns = ReadTurns(file) + 1;
    OVERLAPPED at = {};
    DWORD written = 0;
    WriteFile(file, &turns, sizeof turns, &written, &at);
}

// Still the file of the path: one that its holder deleted (and that another program may
// have made anew) is no lock.
bool IsTheFileOf(HANDLE file, const std::wstring& path) {
    win32::FileIdentity held, named;
    return win32::ReadFileIdentity(file, held) && win32::ReadFileIdentity(path, named) && named.exists &&
           named.volume == held.volume && named.index == held.index;
}

}  // namespace

StoreLock::~StoreLock() {
    if (m_file.Valid()) {
        // Tidy up while still holding it. Moved out of the way first: a deleted file keeps
        // its name until the last handle of it closes, and a Wine server lets go of the
        // lock before it removes the name, so a program of another server that had the
        // file open could take the lock of a file that still seemed to be the lock file,
        // beside the next holder's new one. A name is moved at once. The file goes when
        // its last handle closes; what a holder killed here left is cleared by the next.
        const std::wstring retired = win32::TemporaryPathFor(m_path);
        DeleteFileW(MoveFileExW(m_path.c_str(), retired.c_str(), 0) ? retired.c_str() : m_path.c_str());
        m_file.Close();
    }
    if (m_hasTurn) ReleaseMutex(m_turn);
    if (m_turn) CloseHandle(m_turn);
    if (m_turns) UnmapViewOfFile(const_cast<LONG*>(m_turns));
    if (m_turnsMapping) CloseHandle(m_turnsMapping);
}

ULONGLONG StoreLock::TurnsNow() const {
    ULONGLONG turns = m_turns ? static_cast<ULONG>(InterlockedCompareExchange(m_turns, 0, 0)) : 0;
    win32::FileHandle file(OpenLockFile(m_path, OPEN_EXISTING));
    if (file.Valid()) turns += ReadTurns(file.Get());
    return turns;
}

bool StoreLock::WaitForTurn(const std::wstring& name, DWORD wait) {
    m_turnsMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(LONG),
                                        (name + L"-turns").c_str());
    if (m_turnsMapping)
        m_turns = static_cast<volatile LONG*>(MapViewOfFile(m_turnsMapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    m_turn = CreateMutexW(NULL, FALSE, name.c_str());
    // Without the mutex the lock file alone keeps programs apart, only less fairly.
    if (!m_turn) return true;
    ULONGLONG seen = TurnsNow();
    ULONGLONG lastMove = GetTickCount64();
    for (;;) {
        DWORD waited = WaitForSingleObject(m_turn, kTurnCheck);
        // Abandoned: the holder died, and the store's content is whole all the same.
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            m_hasTurn = true;
            if (m_turns) InterlockedIncrement(m_turns);
            return true;
        }
        if (waited != WAIT_TIMEOUT) return true;
        ULONGLONG now = TurnsNow();
        if (now != seen) {
            seen = now;
            lastMove = GetTickCount64();
        } else if (GetTickCount64() - lastMove >= wait) {
            return false;
        }
    }
}

StoreLock::Attempt StoreLock::TryTake(LockFailure& failure) {
    m_file.Reset(OpenLockFile(m_path, OPEN_ALWAYS));
    if (!m_file.Valid()) {
        DWORD error = GetLastError();
        bool busy = win32::IsBusy(error);
        if (error == ERROR_ACCESS_DENIED) {
            // A lock file that its holder is deleting refuses access for a moment; a folder
            // of its name, a read-only one, or a folder that cannot be written to (no lock
            // file at all) refuse for good.
            DWORD attributes = GetFileAttributesW(m_path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                failure.kind = LockFailure::folder;
                return Attempt::failed;
            }
            busy = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
        }
        if (busy) return Attempt::busy;
        failure.kind = LockFailure::system;
        failure.error = error;
        return Attempt::failed;
    }
    if (win32::TryLockFile(m_file.Get()) && IsTheFileOf(m_file.Get(), m_path)) {
        CountTurn(m_file.Get());
        return Attempt::taken;
    }
    m_file.Close();
    return Attempt::busy;
}

bool StoreLock::Acquire(const std::wstring& lockPath, DWORD wait, LockFailure& failure) {
    m_path = lockPath;
    failure = LockFailure();
    DWORD attributes = GetFileAttributesW(lockPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        failure.kind = LockFailure::folder;
        return false;
    }
    if (!WaitForTurn(ObjectName(lockPath), wait)) {
        failure.kind = LockFailure::busy;
        return false;
    }
    ULONGLONG seen = TurnsNow();
    ULONGLONG lastMove = GetTickCount64();
    for (;;) {
        switch (TryTake(failure)) {
        case Attempt::taken: return true;
        case Attempt::failed: return false;
        case Attempt::busy: break;
        }
        // Holders of other Wine servers count their turns in the file.
        ULONGLONG now = TurnsNow();
        if (now != seen) {
            seen = now;
            lastMove = GetTickCount64();
        } else if (GetTickCount64() - lastMove >= wait) {
            failure.kind = LockFailure::busy;
            return false;
        }
        Sleep(kFilePause);
    }
}

}  // namespace detail
}  // namespace pim
