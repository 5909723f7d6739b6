// Puts a function of the test's own in place of one that a module imports from a DLL,
// for as long as the patch lives: every call the module makes through its import table
// (its own code and whatever it links statically) comes to the replacement.
#pragma once

#include <windows.h>

class ImportPatch {
public:
    // module: whose imports to patch; dll: as the import table names it, in any case.
    ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    // The function as the module imported it; null when the module does not import it.
    void* Original() const { return m_original; }

private:
    void** m_slot = nullptr;
    void* m_original = nullptr;
};
