#include "Standin.h"

#include "pim/store/AppointmentStore.h"
#include <pimstandin.h>

#include "win32/Utf8.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>

namespace {

// Every operation that the fault plan and the call counts know.
const wchar_t* const kOperations[] = {
    L"CoCreateInstance", L"Logon", L"Logoff", L"get_Version", L"GetItemFromOid",
    L"GetTimeZoneInformationFromIndex", L"get_Oid", L"get_Subject", L"put_Subject", L"get_Location",
    L"put_Location", L"get_Start", L"put_Start", L"get_End", L"put_End", L"get_AllDayEvent",
    L"put_AllDayEvent", L"get_IsRecurring", L"GetRecurrencePattern", L"Save", L"get_StartTime",
    L"put_StartTime",
};

// The comparison is exact, case included: "save" is unknown where "Save" is known. NULL is no
// operation either.
bool IsOperation(const wchar_t* name) {
    return name && std::any_of(std::begin(kOperations), std::end(kOperations),
                               [name](const wchar_t* known) { return wcscmp(known, name) == 0; });
}

// The objects of the server may live on any thread of the host, so the state is locked.
struct State {
    std::mutex lock;
    std::wstring storePath;  // empty: the host's default
    const pim::AppointmentStore* served = nullptr;
    std::map<std::wstring, HRESULT> faults;
    std::map<std::wstring, LONG> calls;
    // Kept apart from the text because an empty version is still a string to hand out; only false
    // makes get_Version give NULL.
    bool hasVersion = true;
    std::wstring version = L"3.0";
    std::wstring lastError;
};

// Built on first use, which C++ makes safe against two threads arriving at once.
State& TheState() {
    static State state;
    return state;
}

// Outside State, so that constructors and destructors can count without taking the lock.
LONG g_liveObjects = 0;
LONG g_moduleReferences = 0;

}  // namespace

namespace standin {

// Counts the call before looking for a fault, so refused calls count too. A fault is not used up:
// with E_FAIL planned for "Save", two calls both get E_FAIL and the count is 2.
HRESULT Enter(const wchar_t* operation) {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    ++state.calls[operation];
    auto fault = state.faults.find(operation);
    return fault == state.faults.end() ? S_OK : fault->second;
}

std::wstring StorePath() {
    State& state = TheState();
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (!state.storePath.empty()) return state.storePath;
    }
    // Reached with the lock released, so finding the default path holds up no other thread.
    return pim::DefaultStorePath();
}

const pim::AppointmentStore* ServedStore() {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.served;
}

bool Version(std::wstring& text) {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    text = state.version;
    return state.hasVersion;
}

void SetLastError(const std::wstring& message) {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.lastError = message;
}

// Called when something was already thrown, so it must not throw itself; what may be null.
void NoteFailure(const char* what) noexcept {
    try {
        SetLastError(L"The object model failed: " + win32::FromUtf8(what ? what : "an unknown exception") + L".");
    } catch (...) {  // no memory even for the reason: the failed call says enough
    }
}

void ObjectCreated() { InterlockedIncrement(&g_liveObjects); }
void ObjectDestroyed() { InterlockedDecrement(&g_liveObjects); }
// Exchanging 0 for 0 changes nothing and gives an atomic read.
LONG LiveObjects() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }

void AddModuleReference() { InterlockedIncrement(&g_moduleReferences); }
void ReleaseModuleReference() { InterlockedDecrement(&g_moduleReferences); }
LONG ModuleReferences() { return InterlockedCompareExchange(&g_moduleReferences, 0, 0); }

}  // namespace standin

// Takes effect at the next use of the path. An appointment read earlier is saved to the store
// named at the time of Save, not the one it came from.
PIMSTANDINAPI HRESULT WINAPI PimStandinSetStore(LPCWSTR pszStorePath) {
    return standin::Boundary(E_FAIL, [&]() -> HRESULT {
        State& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        state.storePath = pszStorePath ? pszStorePath : L"";
        return S_OK;
    });
}

PIMSTANDINAPI void WINAPI PimStandinServeStore(const void* pStore) {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.served = static_cast<const pim::AppointmentStore*>(pStore);
}

PIMSTANDINAPI HRESULT WINAPI PimStandinSetFault(LPCWSTR pszOperation, HRESULT hrStatus) {
    return standin::Boundary(E_FAIL, [&]() -> HRESULT {
        // A misspelt name would otherwise plan nothing, silently.
        if (!IsOperation(pszOperation)) return E_INVALIDARG;
        State& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        // S_OK is never stored, so an operation without an entry is one without a fault.
        if (hrStatus == S_OK)
            state.faults.erase(pszOperation);
        else
            state.faults[pszOperation] = hrStatus;
        return S_OK;
    });
}

// The store path, the version and the call counts stay; PimStandinResetCounts clears the counts.
PIMSTANDINAPI void WINAPI PimStandinClearFaults() {
    standin::Boundary(false, [&] {
        State& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        state.faults.clear();
        // A run starts afresh: a failure of an earlier one is no failure of this one.
        state.lastError.clear();
        return true;
    });
}

PIMSTANDINAPI void WINAPI PimStandinSetVersion(LPCWSTR pszVersion) {
    standin::Boundary(false, [&] {
        State& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        state.hasVersion = pszVersion != NULL;
        state.version = pszVersion ? pszVersion : L"";
        return true;
    });
}

PIMSTANDINAPI LONG WINAPI PimStandinLiveObjects() { return standin::LiveObjects(); }

// A misspelt name gives 0, just like an operation not called yet.
PIMSTANDINAPI LONG WINAPI PimStandinCallCount(LPCWSTR pszOperation) {
    return standin::Boundary<LONG>(0, [&]() -> LONG {
        if (!pszOperation) return 0;
        State& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        auto count = state.calls.find(pszOperation);
        return count == state.calls.end() ? 0 : count->second;
    });
}

PIMSTANDINAPI void WINAPI PimStandinResetCounts() {
    standin::Boundary(false, [&] {
        State& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        state.calls.clear();
        return true;
    });
}

// The length leaves out the terminating zero, so a caller can ask with a NULL buffer and then
// provide one character more. A result of cchBuffer or above means the text was cut: 10 characters
// into a buffer of 5 copies 4 and returns 10.
PIMSTANDINAPI UINT WINAPI PimStandinLastError(LPWSTR pszBuffer, UINT cchBuffer) {
    return standin::Boundary<UINT>(0, [&]() -> UINT {
        State& state = TheState();
        std::lock_guard<std::mutex> hold(state.lock);
        UINT length = static_cast<UINT>(state.lastError.size());
        if (pszBuffer && cchBuffer > 0) {
            // The test for cchBuffer above 0 has to come first, as 0 - 1 would wrap to the largest
            // UINT.
            UINT copied = std::min(length, cchBuffer - 1);
            std::copy(state.lastError.begin(), state.lastError.begin() + copied, pszBuffer);
            pszBuffer[copied] = L'\0';
        }
        return length;
    });
}
