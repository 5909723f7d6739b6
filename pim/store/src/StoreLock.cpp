#include "StoreLock.h"

#include "win32/File.h"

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

// Counts the turns taken, in memory that every program waiting for the store shares.
class TurnCounter {
public:
    explicit TurnCounter(const std::wstring& name) {
        m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(LONG), name.c_str());
        if (m_mapping)
            m_count = static_cast<volatile LONG*>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    }
    ~TurnCounter() {
        if (m_count) UnmapViewOfFile(const_cast<LONG*>(m_count));
        if (m_mapping) CloseHandle(m_mapping);
    }
    TurnCounter(const TurnCounter&) = delete;
    TurnCounter& operator=(const TurnCounter&) = delete;

    LONG Now() const { return m_count ? InterlockedCompareExchange(m_count, 0, 0) : 0; }
    void Take() {
        if (m_count) InterlockedIncrement(m_count);
    }

private:
    HANDLE m_mapping = NULL;
    volatile LONG* m_count = nullptr;
};

}  // namespace

StoreLock::~StoreLock() {
    if (m_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_handle);
        // Tidy up; fails harmlessly when another program has taken the lock meanwhile.
        DeleteFileW(m_path.c_str());
    }
    if (m_hasTurn) ReleaseMutex(m_turn);
    if (m_turn) CloseHandle(m_turn);
}

bool StoreLock::WaitForTurn(const std::wstring& name, DWORD wait) {
    m_turn = CreateMutexW(NULL, FALSE, name.c_str());
    // Without the mutex the lock file alone keeps programs apart, only less fairly.
    if (!m_turn) return true;
    TurnCounter turns(name + L"-turns");
    LONG seen = turns.Now();
    ULONGLONG lastMove = GetTickCount64();
    for (;;) {
        DWORD waited = WaitForSingleObject(m_turn, kTurnCheck);
        // Abandoned: the holder died, and the store's content is whole all the same.
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            m_hasTurn = true;
            turns.Take();
            return true;
        }
        if (waited != WAIT_TIMEOUT) return true;
        LONG now = turns.Now();
        if (now != seen) {
            seen = now;
            lastMove = GetTickCount64();
        } else if (GetTickCount64() - lastMove >= wait) {
            return false;
        }
    }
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
    ULONGLONG start = GetTickCount64();
    for (;;) {
        m_handle = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
        if (m_handle != INVALID_HANDLE_VALUE) return true;
        DWORD error = GetLastError();
        bool busy = win32::IsBusy(error);
        if (error == ERROR_ACCESS_DENIED) {
            // A lock file that its holder is deleting can refuse access for a moment; a
            // folder of its name, a read-only one, or a folder that cannot be written to
            // (no lock file at all) refuse for good.
            attributes = GetFileAttributesW(lockPath.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                failure.kind = LockFailure::folder;
                return false;
            }
            busy = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
        }
        if (!busy) {
            failure.kind = LockFailure::system;
            failure.error = error;
            return false;
        }
        if (GetTickCount64() - start >= wait) {
            failure.kind = LockFailure::busy;
            return false;
        }
        Sleep(kFilePause);
    }
}

}  // namespace detail
}  // namespace pim
