// The stand-in's own state, shared by its objects: the store it serves, the fault plan,
// the call counts and the count of live objects.
#pragma once

#include <windows.h>

#include <exception>
#include <new>
#include <string>

namespace pim {
class AppointmentStore;
}

namespace standin {

// Counts a call of the named operation and returns the status planned for it, S_OK when
// none. A failure status means: do no work and hand out nothing. A success status other
// than S_OK means: do the work and return that status instead of S_OK (Save, alone, then
// stores nothing, so that a caller that takes any status but S_OK as failure is right).
HRESULT Enter(const wchar_t* operation);

// The store file to serve now.
std::wstring StorePath();
// The host's own reading of a store, while it serves one (PimStandinServeStore); null
// otherwise. Read only, and copied before it is kept.
const pim::AppointmentStore* ServedStore();

// The text get_Version hands out; false when it hands out none.
bool Version(std::wstring& text);

// Why the last operation that failed on its own failed, for PimStandinLastError.
void SetLastError(const std::wstring& message);
// An operation failed on something it threw (what, when known): kept as its reason.
void NoteFailure(const char* what) noexcept;

// The boundary of an export: what body throws ends here, the call returns failed (or
// outOfMemory, for a lack of memory) and the reason is kept (NoteFailure).
template <class Result, class Body>
Result Boundary(Result failed, Body&& body, Result outOfMemory) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (const std::exception& failure) {
        NoteFailure(failure.what());
    } catch (...) {
        NoteFailure(nullptr);
    }
    return failed;
}
template <class Result, class Body>
Result Boundary(Result failed, Body&& body) noexcept {
    return Boundary(failed, body, failed);
}

void ObjectCreated();
void ObjectDestroyed();
LONG LiveObjects();

// Class factory references and LockServer calls, which keep the module loaded.
void AddModuleReference();
void ReleaseModuleReference();
LONG ModuleReferences();

}  // namespace standin
