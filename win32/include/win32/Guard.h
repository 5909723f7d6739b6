// The boundary where Win32 or COM calls back into this code (window, hook and timer
// procedures, COM methods, main): nothing thrown may cross it. What is caught is kept,
// for the code that started the calls to report once they are over.
#pragma once

#include <exception>
#include <string>

namespace win32 {

// Keeps what escaped at where ("the dialog driver"), for TakeEscaped. The first one of a
// thread is kept; later ones are usually its consequences.
void NoteEscaped(const char* where, const std::exception* caught) noexcept;
// What escaped on this thread since the last call ("in the dialog driver: bad_alloc"),
// or empty; forgets it.
std::string TakeEscaped();

// Runs body; true when it returned, false when it threw (and the throw was noted).
template <class Body>
bool Guarded(const char* where, Body&& body) noexcept {
    try {
        body();
        return true;
    } catch (const std::exception& caught) {
        NoteEscaped(where, &caught);
    } catch (...) {
        NoteEscaped(where, nullptr);
    }
    return false;
}

}  // namespace win32
