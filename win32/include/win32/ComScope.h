// COM on this thread for the length of a scope.
#pragma once

#include <objbase.h>

namespace win32 {

class ComScope {
public:
    ComScope() : m_initialized(SUCCEEDED(CoInitialize(NULL))) {}
    ~ComScope() {
        if (m_initialized) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    // False when COM could not be started here (it is then not shut down either).
    bool Initialized() const { return m_initialized; }

private:
    bool m_initialized;
};

}  // namespace win32
