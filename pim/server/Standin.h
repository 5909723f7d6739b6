// The stand-in's own state, shared by its objects: the store it serves, the fault plan,
// the call counts and the count of live objects.
#pragma once

#include <windows.h>

#include <string>

namespace standin {

// Counts a call of the named operation and returns the status planned for it, S_OK when
// none. A failure status means: do no work and hand out nothing. A success status other
// than S_OK means: do the work and return that status instead of S_OK (Save, alone, then
// stores nothing, so that a caller that takes any status but S_OK as failure is right).
HRESULT Enter(const wchar_t* operation);

// The store file to serve now.
std::wstring StorePath();

// The text get_Version hands out; false when it hands out none.
bool Version(std::wstring& text);

// Why the last operation that failed on its own failed, for PimStandinLastError.
void SetLastError(const std::wstring& message);

void ObjectCreated();
void ObjectDestroyed();
LONG LiveObjects();

// Class factory references and LockServer calls, which keep the module loaded.
void AddModuleReference();
void ReleaseModuleReference();
LONG ModuleReferences();

}  // namespace standin
