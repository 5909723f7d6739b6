#include "win32/Guard.h"

namespace win32 {

namespace {

thread_local std::string t_escaped;

}  // namespace

void NoteEscaped(const char* where, const std::exception* caught) noexcept {
    if (!t_escaped.empty()) return;
    try {
        t_escaped = std::string("in ") + where + ": " + (caught ? caught->what() : "an unknown exception");
    } catch (...) {
        t_escaped.assign(1, '?');  // a short text needs no memory of its own
    }
}

std::string TakeEscaped() {
    std::string escaped;
    escaped.swap(t_escaped);
    return escaped;
}

}  // namespace win32
